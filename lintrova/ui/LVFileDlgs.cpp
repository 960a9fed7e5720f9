/*
 * Runs the system's file dialogs with a drawing preview beside the file list. The preview controls
 * are built in the constructor and last as long as the dialog object, while the panel's window
 * exists only during a run: Execute picks the template, DoShow hangs the panel into the dialog's
 * window, and DoClose takes it out again. In between, a selection change or a click on the preview
 * button loads the current file. The save dialog inherits all of this and differs in the system
 * call it makes.
 */
#include "lintrova/ui/LVFileDlgs.h"

#include <dlgs.h>

#include <exception>

#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS(TLVPreviewPanel, TPanel)
VCL_DEFINE_CLASS(TLVOpenDialog, TOpenDialog)
VCL_DEFINE_CLASS(TLVSaveDialog, TLVOpenDialog)

namespace {

constexpr char kTemplateName[] = "DTEMPLATE";
constexpr char kGlyphName[] = "PGLYPH";
// The library's standard label of a preview.
constexpr char kPreviewLabel[] = "Preview";

}  // namespace

// ---- TLVPreviewPanel ----

void TLVPreviewPanel::SetParentWindow(HWND Value) {
  if (Value == FParentWindow) return;
  // The old window goes before the field changes; the next one is created through CreateParams,
  // which reads the new parent.
  DestroyHandle();
  FParentWindow = Value;
}

void TLVPreviewPanel::SetBorderWidth(int Value) {
  if (Value < 0 || Value == FBorderWidth) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

void TLVPreviewPanel::SetTopStrip(int Value) {
  if (Value < 0 || Value == FTopStrip) return;
  FTopStrip = Value;
  Realign();
}

void TLVPreviewPanel::CreateParams(TCreateParams& Params) {
  TPanel::CreateParams(Params);
  // A library parent wins; the foreign window is used only for a panel without one.
  if (!Parent() && FParentWindow) Params.WndParent = FParentWindow;
}

void TLVPreviewPanel::AdjustClientRect(TRect& Rect) {
  TPanel::AdjustClientRect(Rect);
  // With border 6 and strip 23, a rectangle of 0, 0, 169, 200 becomes 6, 29, 163, 194, so aligned
  // children start below the label and the button.
  Rect = TRect(Rect.Left + FBorderWidth, Rect.Top + FBorderWidth + FTopStrip,
               Rect.Right - FBorderWidth, Rect.Bottom - FBorderWidth);
}

// ---- TLVOpenDialog ----

TLVOpenDialog::TLVOpenDialog(TComponent* AOwner) : TOpenDialog(AOwner) {
  // None of the preview controls gets an owner, so the destructor has to free them.
  FPicturePanel = new TLVPreviewPanel(nullptr);
  FPicturePanel->SetName("PicturePanel");
  FPicturePanel->SetCaption("");
  FPicturePanel->SetBevelOuter(bvNone);
  FPicturePanel->SetBorderWidth(6);
  FPicturePanel->SetBounds(204, 5, 169, 200);

  // The label and the button share a strip of 23 pixels above the drawing:
  // the label is a window of its own, so it ends where the button begins
  // instead of lying over it.
  FPictureLabel = new TLabel(nullptr);
  FPictureLabel->SetName("PictureLabel");
  FPictureLabel->SetAutoSize(false);
  FPictureLabel->SetCaption("");
  FPictureLabel->SetBounds(6, 6, 132, 23);
  FPictureLabel->SetParent(FPicturePanel);
  FPicturePanel->SetTopStrip(23);

  FPreviewButton = new TSpeedButton(nullptr);
  FPreviewButton->SetName("PreviewButton");
  FPreviewButton->SetBounds(138, 1, 23, 22);
  // A group of one with AllowAllUp makes the button a toggle that stays down until it is clicked
  // again.
  FPreviewButton->SetGroupIndex(1);
  FPreviewButton->SetAllowAllUp(true);
  FPreviewButton->SetHint(kPreviewLabel);
  FPreviewButton->SetShowHint(true);
  FPreviewButton->Glyph()->LoadFromResourceName(kGlyphName);
  FPreviewButton->OnClick =
      TNotifyEvent::Bind<&TLVOpenDialog::PreviewClick>(this);
  FPreviewButton->SetParent(FPicturePanel);

  FPaintPanel = new TPanel(nullptr);
  FPaintPanel->SetName("PaintPanel");
  FPaintPanel->SetCaption("");
  FPaintPanel->SetBounds(6, 29, 157, 145);
  FPaintPanel->SetAlign(alClient);
  FPaintPanel->SetBevelInner(bvRaised);
  FPaintPanel->SetBevelOuter(bvLowered);
  FPaintPanel->SetParent(FPicturePanel);

  FPaintBox = new TLVDrawing(nullptr);
  FPaintBox->SetName("PaintBox");
  FPaintBox->SetBounds(0, 0, 153, 141);
  FPaintBox->SetAlign(alClient);
  FPaintBox->setwHeight(450);
  FPaintBox->setwWidth(300);
  FPaintBox->setRulerVisible(false);
  FPaintBox->setPanelVisible(false);
  FPaintBox->SetScrollBars(false);
  FPaintBox->SetParent(FPaintPanel);

  SetTitle("Open Lintrova Drawing");
  SetFilter("Lintrova Drawings|*.lvd");
  SetFilterIndex(1);
}

TLVOpenDialog::~TLVOpenDialog() {
  // Children go before the panels that hold them.
  delete FPaintBox;
  delete FPreviewButton;
  delete FPictureLabel;
  delete FPaintPanel;
  delete FPicturePanel;
}

void TLVOpenDialog::ChooseTemplate() {
  bool newStyle = NewStyleControls && !Options().Contains(ofOldStyleDialog);
  SetTemplate(newStyle ? kTemplateName : "");
}

bool TLVOpenDialog::Execute() {
  ChooseTemplate();
  return TOpenDialog::Execute();
}

void TLVOpenDialog::DoShow() {
  HWND child = Handle();
  // The template's placeholder marks where the standard controls end; without it the panel gets no
  // window.
  HWND placeholder = GetDlgItem(child, stc32);
  if (placeholder) {
    RECT area;
    GetClientRect(child, &area);
    RECT r;
    GetWindowRect(placeholder, &r);
    // A RECT is two points, converted here from screen to the child dialog's coordinates.
    MapWindowPoints(nullptr, child, reinterpret_cast<POINT*>(&r), 2);
    area.left = r.right;
    area.top += 4;
    FPicturePanel->SetParentWindow(child);
    FPicturePanel->SetBoundsRect(TRect(area));
    // The window has to exist before the inherited call, whose OnShow handlers may already use it.
    FPicturePanel->HandleNeeded();
  }
  TOpenDialog::DoShow();
}

void TLVOpenDialog::DoClose() {
  TOpenDialog::DoClose();
  Application->HideHint();
  // The panel's window is a child of the dialog, which is going away.
  FPicturePanel->SetParentWindow(nullptr);
}

void TLVOpenDialog::DoSelectionChange() {
  // Loading comes first, so a selection handler already sees the new preview.
  if (FPreviewButton->Down()) LoadDrawing();
  TOpenDialog::DoSelectionChange();
}

void TLVOpenDialog::PreviewClick(TObject*) {
  if (FPreviewButton->Down())
    LoadDrawing();
  else
    FPaintBox->Document().Clear(0);
}

void TLVOpenDialog::LoadDrawing() {
  String name = FileName();
  if (name.empty()) return;
  // A folder, or a name with no file behind it, leaves the previous preview in place.
  DWORD attributes = GetFileAttributesA(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return;
  try {
    FPaintBox->Document().LoadFromFile(name);
    FPaintBox->FitToWindow();
  } catch (const std::exception&) {
    // A file that is no drawing previews as far as it was read.
  }
}

// ---- TLVSaveDialog ----

bool TLVSaveDialog::Execute() {
  // DoExecute is called directly, past TLVOpenDialog::Execute, so the template has to be chosen
  // here too.
  ChooseTemplate();
  return DoExecute(GetSaveFileNameA);
}
