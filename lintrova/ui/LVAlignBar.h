// TLVAlignBar: eight buttons that align the selection of the bound editor
// on its active layer: tops, bottoms, x centres, distributed x centres,
// lefts, rights, y centres, distributed y centres. Button n has Tag n and
// glyph "AGn". Without an editor a click does nothing.
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"

class TLVAlignBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVAlignBar)
 public:
  static constexpr int ButtonCount = 8;
  static const char* const Hints[ButtonCount];

  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVAlignBar(TComponent* AOwner);

  // Button 1 .. ButtonCount.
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
