/*
 * Makes the editing buttons and passes their clicks to the bound editor's document. One handler,
 * whenclick, picks the operation by the sender's Tag and does nothing while no editor is bound.
 * Paste and clear are given the document's active layer.
 */
#include "lintrova/ui/LVEditBar.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVEditBar, TBarBase, &TLVEditBar::DescribeProps)

const char* const TLVEditBar::Hints[ButtonCount] = {
    "Undo Action", "Redo Action", "Cut",      "Copy",
    "Paste",       "Delete",      "Clear All"};

namespace {
constexpr int kRedoButton = 2;
}

void TLVEditBar::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVEditBar>("Flat", tkEnumeration, "Boolean",
                                 &TLVEditBar::Flat, &TLVEditBar::setFlat));
}

TLVEditBar::TLVEditBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVEditBar::whenclick>(this);
  // Number 2 gets no button, yet the later ones keep their numbers: Cut is button 3, with Hints[2]
  // and case 3 in whenclick.
  for (int n = 1; n <= ButtonCount; ++n)
    if (n != kRedoButton)
      FButtons[n] = MakeButton("EB", n, Hints[n - 1], n, true, click);
  AutoArrangeControls();
}

void TLVEditBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVEditBar::whenclick(TObject* Sender) {
  TLintrova* ed = CadControl();
  if (!ed) return;
  TLVDrawingDoc& doc = ed->Document();
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      doc.UnDo();
      break;
    case 3:
      doc.CutToClipBoard();
      break;
    case 4:
      doc.CopyToClipBoard();
      break;
    case 5:
      doc.PasteFromClipBoard(doc.ActiveLayer());
      break;
    case 6:
      doc.RemoveSelection();
      break;
    case 7:
      doc.Clear(doc.ActiveLayer());
      break;
  }
}
