/*
 * Pens and brushes hold plain attributes and make the matching GDI handle when Handle is first
 * called. A setter that changes nothing returns early; otherwise it stores the value and calls
 * Changed, so that a later Handle call builds from the new attributes. Assign copies the
 * attributes but not the handle, which leaves each object with its own.
 */
#include "platform/vcl/ui/TPenBrush.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TBrush, TGraphicsObject, &TBrush::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TPen, TGraphicsObject, &TPen::DescribeProps)

void TBrush::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TBrush>("Color", tkInteger, "TColor", &TBrush::Color,
                             &TBrush::SetColor));
  C.AddProp(MakeEnumProp<TBrush>(
      "Style", tkEnumeration, "TBrushStyle",
      {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
       "bsBDiagonal", "bsCross", "bsDiagCross"},
      &TBrush::Style, &TBrush::SetStyle));
}

void TPen::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TPen>("Color", tkInteger, "TColor", &TPen::Color,
                           &TPen::SetColor));
  C.AddProp(MakeEnumProp<TPen>("Mode", tkEnumeration, "TPenMode",
                               {"pmCopy", "pmNot", "pmXor", "pmNotXor"},
                               &TPen::Mode, &TPen::SetMode));
  C.AddProp(MakeEnumProp<TPen>("Style", tkEnumeration, "TPenStyle",
                               {"psSolid", "psDash", "psDot", "psDashDot",
                                "psDashDotDot", "psClear", "psInsideFrame"},
                               &TPen::Style, &TPen::SetStyle));
  C.AddProp(MakeProp<TPen>("Width", tkInteger, "Integer", &TPen::Width,
                           &TPen::SetWidth));
}

// ---- TBrush ----

TBrush::~TBrush() {
  // The listener is told while the handle still exists, as a device context may have it selected.
  // Both steps belong in this destructor: once the base destructor runs, this class's FreeHandle
  // override is out of reach.
  if (OnChange) OnChange();
  FreeHandle();
}

void TBrush::Assign(TPersistent* Source) {
  // The cast fails for null or another class, and the base class then deals with the source.
  if (auto* other = dynamic_cast<TBrush*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::Assign(const TBrush& other) {
  if (&other == this) return;
  color_ = other.color_;
  style_ = other.style_;
  Changed();
}

void TBrush::SetColor(TColor color) {
  // The style is part of the test because setting a clear brush to the colour it already has must
  // still make it solid.
  if (color == color_ && style_ == bsSolid) return;
  color_ = color;
  // Choosing a colour makes a cleared brush solid again.
  style_ = bsSolid;
  Changed();
}

void TBrush::SetStyle(TBrushStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

HBRUSH TBrush::Handle() {
  if (!handle_) {
    // Recorded with each new handle, because FreeHandle runs after style_ may have changed and
    // cannot tell from the style what it holds.
    stock_ = style_ == bsClear;
    if (stock_) {
      handle_ = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    } else if (style_ == bsSolid) {
      handle_ = CreateSolidBrush(ColorToRGB(color_));
    } else {
      // Indexed by distance from bsHorizontal, which gives 0 and HS_HORIZONTAL, so the entries
      // must keep the order of the enum.
      static const int kHatches[] = {HS_HORIZONTAL, HS_VERTICAL, HS_FDIAGONAL,
                                     HS_BDIAGONAL,  HS_CROSS,    HS_DIAGCROSS};
      handle_ =
          CreateHatchBrush(kHatches[style_ - bsHorizontal], ColorToRGB(color_));
    }
  }
  return handle_;
}

void TBrush::FreeHandle() {
  // The stock brush belongs to the system and is not deleted. Clearing handle_ makes the next
  // Handle call build a new brush.
  if (handle_ && !stock_) DeleteObject(handle_);
  handle_ = nullptr;
}

// ---- TPen ----

TPen::~TPen() {
  if (OnChange) OnChange();
  FreeHandle();
}

void TPen::Assign(TPersistent* Source) {
  if (auto* other = dynamic_cast<TPen*>(Source)) {
    Assign(*other);
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::Assign(const TPen& other) {
  if (&other == this) return;
  color_ = other.color_;
  width_ = other.width_;
  style_ = other.style_;
  mode_ = other.mode_;
  // One notification covers all four attributes.
  Changed();
}

void TPen::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TPen::SetWidth(int width) {
  if (width == width_) return;
  width_ = width;
  Changed();
}

void TPen::SetStyle(TPenStyle style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TPen::SetMode(TPenMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  Changed();
}

HPEN TPen::Handle() {
  if (!handle_) {
    // Indexed directly by TPenStyle, so a style added to the enum needs its entry at the same
    // position here.
    static const int kStyles[] = {PS_SOLID,      PS_DASH,       PS_DOT,
                                  PS_DASHDOT,    PS_DASHDOTDOT, PS_NULL,
                                  PS_INSIDEFRAME};
    // The mode is not part of a GDI pen and has to be set on the device context. GDI draws the
    // dashed and dotted styles only at width 1; wider ones come out solid.
    handle_ = CreatePen(kStyles[style_], width_, ColorToRGB(color_));
  }
  return handle_;
}

void TPen::FreeHandle() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
}
