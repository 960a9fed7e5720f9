// TLVArrangeBar: twelve buttons that arrange the bound editor's selection:
// group, ungroup, bring to front, send to back, bring forward, send
// backwards, invert arcs, arc styles open, pie and chord, flip pictures
// horizontally and vertically. Button n has Tag n and glyph "ABn".
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"

class TLVArrangeBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVArrangeBar)
 public:
  static constexpr int ButtonCount = 12;
  static const char* const Hints[ButtonCount];

  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVArrangeBar(TComponent* AOwner);

  TSpeedButton* Buttons(int N) const { return FButtons.at(N); }
  bool Flat() const { return FFlat; }
  void setFlat(bool Value);
  void whenclick(TObject* Sender);

  // Published: Flat.
  static void DescribeProps(TMetaClass& Class);

 private:
  std::array<TSpeedButton*, ButtonCount + 1> FButtons{};
  bool FFlat = false;
};
