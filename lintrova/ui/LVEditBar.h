// TLVEditBar: undo, cut, copy, paste, delete and clear-all buttons acting
// on the bound editor. Button n has Tag n and glyph "EBn"; button 2
// (redo) is not made, so Buttons(2) is nil. Paste and clear act on the
// active layer (layer 0 clears every layer).
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"

class TLVEditBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVEditBar)
 public:
  static constexpr int ButtonCount = 7;
  static const char* const Hints[ButtonCount];

  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVEditBar(TComponent* AOwner);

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
