/*
 * Draws through a device context that is prepared lazily. Each drawing method asks Handle() for
 * the context; Handle() creates one if a subclass can, and RequireState selects whichever of font,
 * pen and brush is not selected at the moment. A null selected pointer means "select again on next
 * use", and the matching old pointer holds the object to put back. Attribute changes, SetHandle
 * and destruction all return the old objects to the context.
 */
#include "platform/vcl/ui/TCanvas.h"

#include "platform/vcl/ui/TBitmap.h"

TCanvas::TCanvas() {
  // A changing attribute must leave the context before its handle is freed.
  font_.OnChange = [this] {
    if (dc_ && selectedFont_) {
      SelectObject(dc_, oldFont_);
      selectedFont_ = nullptr;
    }
  };
  brush_.OnChange = [this] {
    if (dc_ && selectedBrush_) {
      SelectObject(dc_, oldBrush_);
      selectedBrush_ = nullptr;
    }
  };
  pen_.OnChange = [this] {
    if (dc_ && selectedPen_) {
      SelectObject(dc_, oldPen_);
      selectedPen_ = nullptr;
    }
  };
}

TCanvas::~TCanvas() {
  // Runs while the font, brush and pen members still exist; the handlers are then cleared so that
  // destroying those members cannot call back into the canvas.
  DeselectAll();
  font_.OnChange = nullptr;
  brush_.OnChange = nullptr;
  pen_.OnChange = nullptr;
}

void TCanvas::DeselectAll() {
  if (!dc_) return;
  if (selectedFont_) SelectObject(dc_, oldFont_);
  if (selectedBrush_) SelectObject(dc_, oldBrush_);
  if (selectedPen_) SelectObject(dc_, oldPen_);
  selectedFont_ = selectedBrush_ = selectedPen_ = nullptr;
}

void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  // Must come before dc_ changes, because the old objects belong to the previous context.
  DeselectAll();
  dc_ = dc;
}

void TCanvas::RequireState() {
  if (!selectedFont_) {
    selectedFont_ = font_.Handle();
    oldFont_ = SelectObject(dc_, selectedFont_);
  }
  if (!selectedPen_) {
    selectedPen_ = pen_.Handle();
    oldPen_ = SelectObject(dc_, selectedPen_);
    // Indexed by the pen's mode, so the entries must keep the order of that enum.
    static const int kRops[] = {R2_COPYPEN, R2_NOT, R2_XORPEN, R2_NOTXORPEN};
    SetROP2(dc_, kRops[pen_.Mode()]);
  }
  if (!selectedBrush_) {
    selectedBrush_ = brush_.Handle();
    oldBrush_ = SelectObject(dc_, selectedBrush_);
    // Background colour and mode are set only when the brush is selected anew. A mode set by the
    // caller afterwards therefore lasts until the brush changes or the context is replaced.
    SetBkColor(dc_, ColorToRGB(brush_.Color()));
    SetBkMode(dc_, brush_.Style() == bsSolid ? OPAQUE : TRANSPARENT);
  }
  // Set on each call, so a text colour put directly on the context is lost at the next Handle().
  SetTextColor(dc_, ColorToRGB(font_.Color()));
}

HDC TCanvas::Handle() {
  if (!dc_) CreateHandle();
  // A plain canvas without SetHandle gets here; drawing calls then do nothing and measurements
  // return zero.
  if (!dc_) return nullptr;
  RequireState();
  return dc_;
}

SIZE TCanvas::TextExtent(const std::string& text) {
  SIZE size{0, 0};
  HDC dc = Handle();
  if (dc)
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()),
                          &size);
  return size;
}

int TCanvas::TextWidth(const std::string& text) {
  return TextExtent(text).cx;
}

int TCanvas::TextHeight(const std::string& text) {
  return TextExtent(text).cy;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  HDC dc = Handle();
  if (dc) ::TextOutA(dc, x, y, text.data(), static_cast<int>(text.size()));
}

void TCanvas::FillRect(const TRect& r) {
  HDC dc = Handle();
  RECT rc = ToRECT(r);
  if (dc) ::FillRect(dc, &rc, brush_.Handle());
}

void TCanvas::FrameRect(const TRect& r) {
  HDC dc = Handle();
  RECT rc = ToRECT(r);
  if (dc) ::FrameRect(dc, &rc, brush_.Handle());
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  HDC dc = Handle();
  if (dc) ::Rectangle(dc, x1, y1, x2, y2);
}

void TCanvas::MoveTo(int x, int y) {
  HDC dc = Handle();
  if (dc) MoveToEx(dc, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
  HDC dc = Handle();
  if (dc) ::LineTo(dc, x, y);
}

TPoint TCanvas::PenPos() {
  POINT p{0, 0};
  HDC dc = Handle();
  if (dc) GetCurrentPositionEx(dc, &p);
  return TPoint(p);
}

COLORREF TCanvas::Pixel(int x, int y) {
  HDC dc = Handle();
  return dc ? GetPixel(dc, x, y) : CLR_INVALID;
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  HDC dc = Handle();
  if (dc) ::SetPixel(dc, x, y, ColorToRGB(color));
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  // The graphic draws itself at its natural size, with (x, y) as its top left corner.
  graphic->Draw(this, Bounds(x, y, graphic->Width(), graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(this, r);
}
