// TLVFileBar: six buttons for the host's file commands: new, open, save,
// print, printer set-up, print preview. The bar does no file work: a click
// raises the button's event with the bar as Sender, and only while an
// editor is bound. Button n has Tag n and glyph "FBn".
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"

class TLVFileBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVFileBar)
 public:
  static constexpr int ButtonCount = 6;
  static const char* const Hints[ButtonCount];

  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVFileBar(TComponent* AOwner);

  TSpeedButton* Buttons(int N) const { return FButtons.at(N); }
  bool Flat() const { return FFlat; }
  void setFlat(bool Value);
  TNotifyEvent OnNewClick, OnOpenClick, OnSaveClick, OnPrintClick,
      OnPrintSetupClick, OnPrintPrvClick;

  void whenclick(TObject* Sender);

  // Published: Flat and the six events.
  static void DescribeProps(TMetaClass& Class);

 private:
  std::array<TSpeedButton*, ButtonCount + 1> FButtons{};
  bool FFlat = false;
};
