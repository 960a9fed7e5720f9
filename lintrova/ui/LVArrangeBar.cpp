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
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      ed->GroupSelection();
      break;
    case 2:
      ed->UngroupSelection();
      break;
    case 3:
      ed->OrderSelection(osFront);
      break;
    case 4:
      ed->OrderSelection(osBack);
      break;
    case 5:
      ed->OrderSelection(osFWard);
      break;
    case 6:
      ed->OrderSelection(osBward);
      break;
    case 7:
      ed->InvertArcsOfSelection();
      break;
    case 8:
    case 9:
    case 10:
      ed->ArrangeArcStyleOfSelection(static_cast<TComponent*>(Sender)->Tag() -
                                     8);
      break;
    case 11:
      ed->FlipImagesOfSelection(fmHorz);
      break;
    case 12:
      ed->FlipImagesOfSelection(fmVert);
      break;
  }
}
