/*
 * Builds the window that the dialog forms share and draws captions on speed buttons. The
 * constructor settles the frame, then the client size, then the strip and the box, so PlaceControl
 * can rely on FBox; the roller waits until CreateRoller is called.
 */
#include "lintrova/ui/DlgForm.h"

VCL_DEFINE_CLASS(TLVCaptionButton, TSpeedButton)
VCL_DEFINE_CLASS(TLVDialogForm, TForm)

void TLVCaptionButton::Paint() {
  TSpeedButton::Paint();
  if (Caption().empty()) return;
  TCanvas* c = Canvas();
  c->Font()->Assign(*Font());
  c->Font()->SetColor(Enabled() ? clBtnText : clGrayText);
  // A clear brush keeps the button face painted by the inherited Paint visible behind the letters.
  c->Brush()->SetStyle(bsClear);
  // A pressed button moves its caption one pixel right and down: a caption 20 wide on a button 60
  // wide starts at 20, or at 21 while down.
  const int shift = Down() ? 1 : 0;
  c->TextOut((Width() - c->TextWidth(Caption())) / 2 + shift,
             (Height() - c->TextHeight(Caption())) / 2 + shift, Caption());
}

TLVDialogForm::TLVDialogForm(TComponent* AOwner, const String& Caption,
                             int ClientHeight)
    : TForm(AOwner) {
  SetCaption(Caption);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
  SetFormStyle(fsStayOnTop);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  HandleNeeded();
  SetClientSize(kClientWidth, ClientHeight);

  FStrip = new TBevel(this);
  FStrip->SetParent(this);
  FStrip->SetWidth(kStripWidth);
  FStrip->SetAlign(alLeft);
  FStrip->SetShape(bsRightLine);
  FStrip->SetStyle(bsRaised);

  FBox = new TScrollBox(this);
  FBox->SetParent(this);
  FBox->SetAlign(alClient);
  FBox->Font()->SetName("Tahoma");
  FBox->Font()->SetSize(8);
}

TLVRoller* TLVDialogForm::CreateRoller() {
  FRoller = new TLVRoller(this);
  FRoller->SetEnabled(true);
  return FRoller;
}

void TLVDialogForm::PlaceControl(TControl* C, int Left, int Top, int Width,
                                 int Height) {
  C->Font()->Assign(*FBox->Font());
  C->SetParent(FBox);
  C->SetBounds(Left, Top, Width, Height);
}
