/*
 * Builds the row of tool buttons and keeps the pressed one in step with the editor's tool. A click
 * enters whenclick, which turns the button's Tag into a tool through kTools, sets it on the
 * editor, reads the editor's tool back into ToolIndex and lets ToolToButton press the match.
 * Syncronize goes the other way, from editor to buttons. Hints and kTools are indexed by Tag - 1
 * but FButtons by Tag, so its slot 0 stays null.
 */
#include "lintrova/ui/LVTransformBar.h"

#include "lintrova/ui/ArrayForm.h"
#include "lintrova/ui/LVToolsBar.h"
#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVTransformBar, TBarBase,
                       &TLVTransformBar::DescribeProps)

const char* const TLVTransformBar::Hints[ButtonCount] = {"",
                                                         "Move Selection",
                                                         "Duplicate Selection",
                                                         "Offset",
                                                         "Rotate Selection",
                                                         "Mirror",
                                                         "Array Rectangular",
                                                         "Array Polar",
                                                         "Stretch",
                                                         "Trim",
                                                         "Extend",
                                                         "Knife",
                                                         "Hatch"};

namespace {

// By Tag (button number) - 1.
constexpr TLVTool kTools[TLVTransformBar::ButtonCount] = {
    toScale,  toMove,      toDuplicate, toOffset,  toRotate,
    toMirror, toArrayRect, toArrayPol,  toStretch, toTrim,
    toExtend, toKnife,     toHatch};
// A Tag, not an index: kTools[7 - 1] is toArrayRect.
constexpr int kArrayRectButton = 7;

bool Placed(int N) {
  return N == 2 || N == 3 || (N >= 5 && N <= 8);
}

}  // namespace

void TLVTransformBar::DescribeProps(TMetaClass& C) {
  using B = TLVTransformBar;
  C.AddProp(
      MakeProp<B>("Flat", tkEnumeration, "Boolean", &B::Flat, &B::setFlat));
  TPropInfo tool = MakeProp<B>("ToolIndex", tkEnumeration, "TLVTool",
                               &B::GetToolIndex, &B::SetToolIndex);
  tool.EnumNames = ToolNames();
  C.AddProp(tool);
}

TLVTransformBar::TLVTransformBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVTransformBar::whenclick>(this);
  for (int n = 1; n <= ButtonCount; ++n) {
    // The number n serves as glyph number and Tag alike, and whenclick finds the tool from that
    // Tag alone.
    TSpeedButton* b =
        MakeButton("TR", n, Hints[n - 1], n, Placed(n), click, true);
    b->SetGroupIndex(1);
    b->SetAllowAllUp(true);
    FButtons[n] = b;
  }
  FTableForm = new TTableForm(this);
  AutoArrangeControls();
}

void TLVTransformBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVTransformBar::whenclick(TObject* Sender) {
  TLintrova* ed = CadControl();
  int n = static_cast<TComponent*>(Sender)->Tag();
  if (ed && n >= 1 && n <= ButtonCount) {
    // Every other button sets its tool at once; this one waits for the form's answer.
    if (n != kArrayRectButton) {
      ed->setToolIdx(kTools[n - 1]);
    } else if (FTableForm->ShowModal() == mrOk && CadControl()) {
      // Read again: the form's loop may have let the editor go.
      ed = CadControl();
      ed->ArrayColumns = ArrayForm::cols;
      ed->ArrayRows = ArrayForm::rows;
      ed->setToolIdx(toArrayRect);
    }
    // Read back rather than assumed: with toMove set and the array form cancelled, ToolIndex
    // becomes toMove and button 2 goes down again in place of the clicked 7.
    if (CadControl()) ToolIndex = CadControl()->ToolIdx();
  }
  ToolToButton();
}

void TLVTransformBar::ToolToButton() {
  for (int i = 0; i < ButtonCount; ++i)
    if (kTools[i] == ToolIndex) FButtons[i + 1]->SetDown(true);
}

void TLVTransformBar::Syncronize() {
  // All go up first, since a tool without a button here must leave none pressed.
  for (int n = 1; n <= ButtonCount; ++n) FButtons[n]->SetDown(false);
  if (!CadControl()) return;
  ToolIndex = CadControl()->ToolIdx();
  if ((ToolIndex >= toScale && ToolIndex <= toExtend) || ToolIndex == toHatch)
    ToolToButton();
}
