/*
 * Keeps a group of tool buttons and the editor's current tool in step. A click maps the button's
 * tag to a tool, hands it to the editor, then reads the tool back and presses the matching button.
 * Syncronize does the showing half alone, after raising all the buttons. ToolIndex is the tool
 * last read, and setting it does not touch the editor.
 */
#include "lintrova/ui/LVToolsBar.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVToolsBar, TBarBase, &TLVToolsBar::DescribeProps)

const char* const TLVToolsBar::Hints[ButtonCount] = {
    "Select", "Line",         "Rectangle", "Polygon",  "Ellipse", "Circle",
    "Arc",    "Elliptic Arc", "Bezier",    "PolyLine", "Point",   "Text"};

namespace {

// By Tag (button number - 1).
constexpr TLVTool kTools[TLVToolsBar::ButtonCount] = {
    toSelect, toLine,   toRect,   toPolygon,  toEllipse, toCircle,
    toArc,    toElpArc, toBezier, toPolyLine, toPoint,   toText};

// Elliptic arcs are drawn only by scripts: the bar keeps the button unplaced.
constexpr int kUnplacedButton = 8;

}  // namespace

const std::vector<String>& ToolNames() {
  // The position is the ordinal of the tool, so the names must stay in the order of TLVTool.
  static const std::vector<String> names = {
      "toSelect",  "toLine",    "toTwoLine",     "toRect",
      "toPolygon", "toEllipse", "toCircle",      "toArc",
      "toElpArc",  "toBezier",  "toPolyLine",    "toPoint",
      "toText",    "toScale",   "toMove",        "toDuplicate",
      "toRotate",  "toMirror",  "toArrayRect",   "toArrayPol",
      "toTrim",    "toKnife",   "toOffset",      "toStretch",
      "toExtend",  "toZoom",    "toInsertBlock", "toInsertBitmap",
      "toHatch"};
  return names;
}

void TLVToolsBar::DescribeProps(TMetaClass& C) {
  using B = TLVToolsBar;
  C.AddProp(
      MakeProp<B>("Flat", tkEnumeration, "Boolean", &B::Flat, &B::setFlat));
  TPropInfo tool = MakeProp<B>("ToolIndex", tkEnumeration, "TLVTool",
                               &B::GetToolIndex, &B::SetToolIndex);
  tool.EnumNames = ToolNames();
  C.AddProp(tool);
}

TLVToolsBar::TLVToolsBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVToolsBar::whenclick>(this);
  // Buttons count from 1 and slot 0 of FButtons stays null; tags and kTools count from 0.
  for (int n = 1; n <= ButtonCount; ++n) {
    TSpeedButton* b =
        MakeButton("B", n, Hints[n - 1], n - 1, n != kUnplacedButton, click);
    b->SetGroupIndex(1);
    // Without this the group would not let its last pressed button be raised, which Syncronize
    // needs for tools that have no button.
    b->SetAllowAllUp(true);
    FButtons[n] = b;
  }
  AutoArrangeControls();
}

void TLVToolsBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVToolsBar::whenclick(TObject* Sender) {
  buttonToTool(static_cast<TComponent*>(Sender)->Tag());
  // Without an editor ToolIndex stays as it was, so the next call presses the old button again.
  if (CadControl()) ToolIndex = CadControl()->ToolIdx();
  toolToButton();
}

void TLVToolsBar::buttonToTool(int N) {
  if (!CadControl() || N < 0 || N >= ButtonCount) return;
  CadControl()->setToolIdx(kTools[N]);
}

void TLVToolsBar::toolToButton() {
  int n = 0;
  switch (ToolIndex) {
    case toSelect:
    case toInsertBlock:
    case toInsertBitmap:
      n = 1;
      break;
    case toTwoLine:
      break;
    default:
      // Starts at 1 because toSelect is handled above; toText, at 11, gives button 12.
      for (int i = 1; i < ButtonCount; ++i)
        if (kTools[i] == ToolIndex) n = i + 1;
  }
  if (n) FButtons[n]->SetDown(true);
}

void TLVToolsBar::Syncronize() {
  for (int n = 1; n <= ButtonCount; ++n) FButtons[n]->SetDown(false);
  if (!CadControl()) return;
  ToolIndex = CadControl()->ToolIdx();
  // Relies on the order of TLVTool: the tools with buttons here come before toScale, and from
  // there on only the two insertion tools press one.
  if (ToolIndex < toScale || ToolIndex == toInsertBlock ||
      ToolIndex == toInsertBitmap)
    toolToButton();
}
