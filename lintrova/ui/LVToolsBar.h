// TLVToolsBar: the drawing tools of the bound editor as twelve buttons of
// one radio group that may all be up: select, line, rectangle, polygon,
// ellipse, circle, arc, elliptic arc, Bezier, polyline, point, text.
// Button n has Tag n - 1 and glyph "Bn"; button 8 (elliptic arc) is made
// but never placed on the bar. The button of the editor's tool is down;
// while a tool without a button is active (a transform tool, the two-line
// tool) all are up. The block and picture insertion tools show "Select".
#pragma once

#include <array>
#include <vector>

#include "lintrova/ui/BarBase.h"

class TLVToolsBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVToolsBar)
 public:
  static constexpr int ButtonCount = 12;
  static const char* const Hints[ButtonCount];

  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVToolsBar(TComponent* AOwner);

  TSpeedButton* Buttons(int N) const { return FButtons.at(N); }
  bool Flat() const { return FFlat; }
  void setFlat(bool Value);
  // The tool the buttons show; the editor's after each click and refresh.
  TLVTool ToolIndex = toSelect;
  TLVTool GetToolIndex() const { return ToolIndex; }
  void SetToolIndex(TLVTool Value) { ToolIndex = Value; }

  void whenclick(TObject* Sender);
  // Sets the editor's tool of the button with Tag N (0 .. 11).
  void buttonToTool(int N);
  // Presses the button of ToolIndex, if it has one.
  void toolToButton();
  void Syncronize() override;

  // Published: Flat, ToolIndex.
  static void DescribeProps(TMetaClass& Class);

 private:
  std::array<TSpeedButton*, ButtonCount + 1> FButtons{};
  bool FFlat = false;
};

// The names of TLVTool by ordinal, for published tool properties.
const std::vector<String>& ToolNames();
