#include "tiplume/THTMLHint.h"

#include "tiplume/DrawMarkup.h"

VCL_DEFINE_CLASS(THTMLHint, TComponent)
VCL_DEFINE_CLASS(THTMLHintWindow, THintWindow)

TControl* ShownHintControl = nullptr;
int ShownHintMaxWidth = 0;

namespace {
constexpr TColor kLinkColor = 0xFF0000;
}

// ---- THTMLHint ----

THTMLHint::THTMLHint(TComponent* AOwner) : TComponent(AOwner) {
  if (!dynamic_cast<TCustomForm*>(AOwner))
    throw EHTMLHintError("Control parent must be a form!");
  int count = 0;
  for (int i = 0; i < AOwner->ComponentCount(); ++i) {
    if (dynamic_cast<THTMLHint*>(AOwner->Components(i))) ++count;
  }
  if (count >= 2)
    throw EHTMLHintError("Only one instance of THTMLHint allowed on form");
  if (!ComponentState().Contains(csDesigning) && Application) {
    HintWindowClass = THTMLHintWindow::StaticClass();
    // Off and on again, so the application makes a window of the new class.
    Application->SetShowHint(!Application->ShowHint());
    Application->SetShowHint(!Application->ShowHint());
    Application->OnShowHint =
        TShowHintEvent::Bind<&THTMLHint::AppShowHint>(this);
  }
  FFont = std::make_unique<TFont>();
  FFont->SetColor(clInfoText);
  FFont->SetName("Tahoma");
}

THTMLHint::~THTMLHint() {
  FFont.reset();
  if (Application && Application->OnShowHint ==
                         TShowHintEvent::Bind<&THTMLHint::AppShowHint>(this)) {
    Application->OnShowHint = nullptr;
  }
  // The hint control remembered for this component's hints may not outlive
  // it; nothing refreshes it once the handler is gone.
  ShownHintControl = nullptr;
}

void THTMLHint::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = Value;
  if (FImages) FImages->FreeNotification(this);
}

void THTMLHint::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
  TComponent::Notification(AComponent, Operation);
}

void THTMLHint::AppShowHint(String& HintStr, bool& CanShow,
                            THintInfo& HintInfo) {
  if (OnShowHint.Assigned()) OnShowHint(HintStr, CanShow, HintInfo);
  ShownHintControl = HintInfo.HintControl;
  ShownHintMaxWidth = HintInfo.HintMaxWidth;
}

// ---- THTMLHintWindow ----

THTMLHintWindow::THTMLHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

void THTMLHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
}

THTMLHint* THTMLHintWindow::FindHTMLHint() {
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (!main) return nullptr;
  for (int i = 0; i < main->ComponentCount(); ++i) {
    if (auto* hint = dynamic_cast<THTMLHint*>(main->Components(i))) return hint;
  }
  return nullptr;
}

int CursorShapeBottom(const TCursorMask& Mask) {
  for (int row = 31; row >= 0; --row) {
    if (Mask.Rows[static_cast<size_t>(row)] != 0xFFFFFFFFu)
      return row - Mask.HotSpotY;
  }
  for (int row = 63; row >= 32; --row) {
    if (Mask.Rows[static_cast<size_t>(row)] != 0)
      return row - Mask.HotSpotY - 32;
  }
  return 32;
}

void THTMLHintWindow::ActivateHint(const TRect& Rect, const String& AHint) {
  SetCaption(AHint);
  FHTMLHint = FindHTMLHint();
  Canvas()->Font()->Assign(FHTMLHint ? *FHTMLHint->Font() : FFont);
  TCustomImageList* images = FHTMLHint ? FHTMLHint->Images() : nullptr;

  TRect measure = Rect;
  measure.Right = measure.Left + ShownHintMaxWidth - 6;
  String anchor;
  DrawMarkup(Canvas(), AHint, measure, images, 0, 0, true, true, false, 1.0,
             kLinkColor, anchor, FTextWidth, FTextHeight);

  int width = FTextWidth + 6;
  int height = FTextHeight + 4;
  TPoint cursor = Mouse->CursorPos();
  TCursorMask mask;
  if (!Mouse->CurrentCursorMask(mask)) {
    // No readable cursor: a mask without any pixel, so the shape's
    // fallback height applies.
    mask.Rows.fill(0);
    for (int row = 0; row < 32; ++row)
      mask.Rows[static_cast<size_t>(row)] = 0xFFFFFFFFu;
    mask.HotSpotY = 0;
  }
  TRect r = Bounds(cursor.X, cursor.Y + CursorShapeBottom(mask), width, height);
  int screenWidth = Screen->Width();
  int screenHeight = Screen->Height();
  if (r.Right > screenWidth)
    r = Bounds(screenWidth - width, r.Top, width, height);
  if (r.Bottom > screenHeight && dynamic_cast<TCustomForm*>(ShownHintControl)) {
    r.Bottom = cursor.Y - 2;
    r.Top = cursor.Y - FTextHeight - 4 - 2;
  }
  SetBoundsRect(r);
  SetWindowPos(Handle(), HWND_TOPMOST, r.Left, r.Top, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
  FVisible = true;
  Invalidate();
}

void THTMLHintWindow::DrawHintBorder(const TRect& R) {
  TCanvas* c = Canvas();
  c->Pen()->SetColor(static_cast<TColor>(ColorToRGB(cl3DLight)));
  c->MoveTo(R.Left, R.Bottom - 2);
  c->LineTo(R.Left, R.Top);
  c->LineTo(R.Right - 1, R.Top);
  c->Pen()->SetColor(static_cast<TColor>(ColorToRGB(cl3DDkShadow)));
  c->MoveTo(R.Left, R.Bottom - 1);
  c->LineTo(R.Right - 1, R.Bottom - 1);
  c->LineTo(R.Right - 1, R.Top - 1);
}

void THTMLHintWindow::Paint() {
  TRect client = ClientRect();
  TCanvas* c = Canvas();
  c->Brush()->SetColor(clInfoBk);
  c->FillRect(client);
  DrawHintBorder(client);

  // The component may have gone since ActivateHint: look it up again.
  FHTMLHint = FindHTMLHint();
  TCustomImageList* images = FHTMLHint ? FHTMLHint->Images() : nullptr;
  TRect r;
  r.Left = client.Left + (client.Width() - FTextWidth) / 2;
  r.Top = client.Top + (client.Height() - FTextHeight) / 2;
  r.Right = client.Right;
  r.Bottom = r.Top + FTextHeight + 8;
  c->Brush()->SetColor(clInfoBk);
  String anchor;
  int w = 0, h = 0;
  DrawMarkup(c, FCaption, r, images, 0, 0, false, false, false, 1.0, kLinkColor,
             anchor, w, h);
}
