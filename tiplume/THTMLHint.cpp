#include "tiplume/THTMLHint.h"

#include "tiplume/DrawMarkup.h"

#include <cstdint>

VCL_DEFINE_CLASS(THTMLHint, TComponent)
VCL_DEFINE_CLASS(THTMLHintWindow, THintWindow)

TControl* ShownHintControl = nullptr;
int ShownHintMaxWidth = 0;

namespace {

constexpr TColor kLinkColor = 0xFF0000;
// From the window's edge to the text, on either side: the border and two
// pixels.
constexpr int kMargin = 3;

// The markup's area in a window whose text begins at Left: one pixel wider
// than the widest line, as a line exactly as wide as its area would wrap.
TRect MarkupArea(int Left, int Top, int TextWidth, int TextHeight) {
  return TRect(Left, Top, Left + TextWidth + 1, Top + TextHeight + 8);
}

// How far the markup's pixels reach from the area's left edge when drawn as
// the window draws it: at least TextWidth, more where the last letter of a
// line leans past its advance (italics) or a right-aligned line ends at the
// area's right edge.
int InkWidth(const TFont& Font, const String& Text, TCustomImageList* Images,
             int TextWidth, int TextHeight) {
  const int room = TextWidth + 1 + TextHeight;  // an overhang is far smaller
  TBitmap bmp;
  bmp.SetSize(room, TextHeight + 8);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clInfoBk);
  c->FillRect(TRect(0, 0, room, TextHeight + 8));
  c->Font()->Assign(Font);
  String anchor;
  int w = 0, h = 0;
  DrawMarkup(c, Text, MarkupArea(0, 0, TextWidth, TextHeight), Images, 0, 0,
             false, false, false, 1.0, kLinkColor, anchor, w, h);
  GdiFlush();
  // Bits are 0x00RRGGBB, colours 0x00BBGGRR.
  const COLORREF back = ColorToRGB(clInfoBk);
  const std::uint32_t blank =
      ((back & 0xFF) << 16) | (back & 0xFF00) | ((back >> 16) & 0xFF);
  const std::uint32_t* bits = bmp.Bits();
  for (int x = room - 1; x >= TextWidth; --x) {
    for (int y = 0; y < TextHeight + 8; ++y) {
      if ((bits[y * room + x] & 0xFFFFFF) != blank) return x + 1;
    }
  }
  return TextWidth;
}

}  // namespace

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

  FInkWidth =
      InkWidth(*Canvas()->Font(), AHint, images, FTextWidth, FTextHeight);
  int width = FInkWidth + 2 * kMargin;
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
  // The margin on the right is the one on the left: the window is as wide
  // as the markup's pixels reach, so a right-aligned line or an italic
  // last letter keeps clear of the border.
  TRect r = MarkupArea(client.Left + (client.Width() - FInkWidth) / 2,
                       client.Top + (client.Height() - FTextHeight) / 2,
                       FTextWidth, FTextHeight);
  c->Brush()->SetColor(clInfoBk);
  String anchor;
  int w = 0, h = 0;
  DrawMarkup(c, FCaption, r, images, 0, 0, false, false, false, 1.0, kLinkColor,
             anchor, w, h);
}
