// TLVTransformBar: the transform tools of the bound editor as thirteen
// buttons of one radio group that may all be up: scale, move, duplicate,
// offset, rotate, mirror, rectangular array, polar array, stretch, trim,
// extend, knife, hatch. Button n has Tag n and glyph "TRn"; only move,
// duplicate, rotate, mirror and the two arrays are placed on the bar. A
// glyph that cannot be loaded leaves its button without one.
//
// The rectangular array first asks for rows and columns in the bar's own
// TTableForm (modal); only an accepted form sets the tool, with the
// editor's ArrayColumns and ArrayRows taken from it.
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"

class TTableForm;

class TLVTransformBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVTransformBar)
 public:
  static constexpr int ButtonCount = 13;
  static const char* const Hints[ButtonCount];

  explicit TLVTransformBar(TComponent* AOwner);

  TSpeedButton* Buttons(int N) const { return FButtons.at(N); }
  bool Flat() const { return FFlat; }
  void setFlat(bool Value);
  TLVTool ToolIndex = toSelect;
  TLVTool GetToolIndex() const { return ToolIndex; }
  void SetToolIndex(TLVTool Value) { ToolIndex = Value; }
  // Owned by the bar.
  TTableForm* TableForm() const { return FTableForm; }

  void whenclick(TObject* Sender);
  // Presses the button of ToolIndex, if it has one.
  void ToolToButton();
  void Syncronize() override;

  // Published: Flat, ToolIndex.
  static void DescribeProps(TMetaClass& Class);

 private:
  std::array<TSpeedButton*, ButtonCount + 1> FButtons{};
  bool FFlat = false;
  TTableForm* FTableForm = nullptr;
};
