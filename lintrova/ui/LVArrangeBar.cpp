/*
 * Builds a row of speed buttons and turns a click on one of them into an operation on the bound
 * editor's document. The constructor gives the buttons one shared handler, whenclick, which tells
 * them apart by Tag alone, so the order of Hints, the button numbers and the switch cases must
 * stay in step. Clicks do nothing while no editor is bound.
 */
#include "lintrova/ui/LVArrangeBar.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVArrangeBar, TBarBase, &TLVArrangeBar::DescribeProps)

const char* const TLVArrangeBar::Hints[ButtonCount] = {
    "Group Selection", "UnGroup Selection",     "Bring To Front",
    "Send To Back",    "Bring Forward",         "Send Backwards",
    "Invert Arc",      "Arc Style Open",        "Arc Style Pie",
    "Arc Style Chord", "Flip Image Horizontal", "Flip Image Vertical"};

void TLVArrangeBar::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVArrangeBar>("Flat", tkEnumeration, "Boolean",
                                    &TLVArrangeBar::Flat,
                                    &TLVArrangeBar::setFlat));
}

TLVArrangeBar::TLVArrangeBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVArrangeBar::whenclick>(this);
  // Buttons count from 1 like their Tags, Hints from 0: button 12 takes Hints[11]. Slot 0 of
  // FButtons stays null.
  for (int n = 1; n <= ButtonCount; ++n)
    FButtons[n] = MakeButton("AB", n, Hints[n - 1], n, true, click);
  AutoArrangeControls();
}

void TLVArrangeBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVArrangeBar::whenclick(TObject* Sender) {
  TLintrova* ed = CadControl();
  if (!ed) return;
  TLVDrawingDoc& doc = ed->Document();
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      doc.GroupSelection();
      break;
    case 2:
      doc.UngroupSelection();
      break;
    case 3:
      doc.OrderSelection(osFront);
      break;
    case 4:
      doc.OrderSelection(osBack);
      break;
    case 5:
      doc.OrderSelection(osFWard);
      break;
    case 6:
      doc.OrderSelection(osBward);
      break;
    case 7:
      doc.InvertArcsOfSelection();
      break;
    case 8:
    case 9:
    case 10:
      // Tags 8, 9 and 10 become the styles 0, 1 and 2.
      doc.ArrangeArcStyleOfSelection(static_cast<TComponent*>(Sender)->Tag() -
                                     8);
      break;
    case 11:
      doc.FlipImagesOfSelection(fmHorz);
      break;
    case 12:
      doc.FlipImagesOfSelection(fmVert);
      break;
  }
}
