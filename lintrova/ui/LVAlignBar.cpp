/*
 * Builds eight numbered buttons and turns a click into an alignment of the editor's selection.
 * Hints and kAligns are both in button order, and the sender's Tag is what leads a click to its
 * pair, so reordering the buttons means reordering both tables.
 */
#include "lintrova/ui/LVAlignBar.h"

#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS_PROPS(TLVAlignBar, TBarBase, &TLVAlignBar::DescribeProps)

const char* const TLVAlignBar::Hints[ButtonCount] = {
    "Align Tops",  "Align Bottoms", "Align X centers", "Distrubute X Centers",
    "Align Lefts", "Align Rights",  "Align Y Centers", "Distrubute Y Centers"};

namespace {

// In each row one member is NoChange, so a button works in one direction only. Tops and bottoms
// are values of Horz, lefts and rights values of Vert.
struct TAlignPair {
  THorzAligns Horz;
  TVertAligns Vert;
};
// By button number - 1.
constexpr TAlignPair kAligns[TLVAlignBar::ButtonCount] = {
    {haTop, vaNoChange},      {haBottom, vaNoChange},  {haCenter, vaNoChange},
    {haDistHorz, vaNoChange}, {haNoChange, vaLeft},    {haNoChange, vaRight},
    {haNoChange, vaCenter},   {haNoChange, vaDistVert}};

}  // namespace

void TLVAlignBar::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TLVAlignBar>("Flat", tkEnumeration, "Boolean",
                                  &TLVAlignBar::Flat, &TLVAlignBar::setFlat));
}

TLVAlignBar::TLVAlignBar(TComponent* AOwner) : TBarBase(AOwner) {
  auto click = TNotifyEvent::Bind<&TLVAlignBar::whenclick>(this);
  for (int n = 1; n <= ButtonCount; ++n)
    FButtons[n] = MakeButton("AG", n, Hints[n - 1], n, true, click);
  AutoArrangeControls();
}

void TLVAlignBar::setFlat(bool Value) {
  FFlat = Value;
  SetButtonsFlat(FButtons, Value);
}

void TLVAlignBar::whenclick(TObject* Sender) {
  TLintrova* ed = CadControl();
  int n = static_cast<TComponent*>(Sender)->Tag();
  // The range check keeps a foreign Tag from indexing outside the table; Tag 5 reads kAligns[4],
  // which is vaLeft.
  if (!ed || n < 1 || n > ButtonCount) return;
  ed->Document().AlignSelection(ed->Document().ActiveLayer(),
                                kAligns[n - 1].Horz, kAligns[n - 1].Vert);
}
