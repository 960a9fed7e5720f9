/*
 * Builds the transform form from small control factories and turns button clicks into calls of the
 * shared OnCommand event. Each click handler passes Send a command number and the edits of its
 * section, in the order the receiver gets their values. OnCommand and Roller are unit-wide and not
 * per form, so forms that exist together share them.
 */
#include "lintrova/ui/TransFormu.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TTransForm, TLVDialogForm)

TTransCommandEvent TransFormu::OnCommand;
TLVRoller* TransFormu::Roller = nullptr;

namespace {

// The columns meet the wide controls' edges: the first spans 4 to 64, the second 68 to 128, and a
// full-width button or separator 4 + 124 = 128.
constexpr int kColumn2 = 68;
constexpr int kEditWidth = 60;

void MakeLabel(TTransForm* F, int X, int Y, const char* Caption) {
  auto* l = F->Place(new TLabel(F), X, Y, kEditWidth, 13);
  l->SetCaption(Caption);
}

TEdit* MakeEdit(TTransForm* F, int X, int Y) {
  auto* e = F->Place(new TEdit(F), X, Y, kEditWidth, 21);
  e->OnKeyPress = TKeyPressEvent::Bind<&TTransForm::EditKeyPress>(F);
  return e;
}

// The handler is a template argument because Bind takes the member function at compile time, not
// as a run-time value.
template <void (TTransForm::*Handler)(TObject*)>
TLVCaptionButton* MakeButton(TTransForm* F, int X, int Y, int W,
                             const char* Caption) {
  auto* b = F->Place(new TLVCaptionButton(F), X, Y, W, 22);
  b->SetFlat(true);
  b->SetCaption(Caption);
  b->OnClick = TNotifyEvent::Bind<Handler>(F);
  return b;
}

// An etched line between two sections.
void MakeSeparator(TTransForm* F, int Y) {
  F->Place(new TBevel(F), 4, Y, 124, 2)->SetShape(bsTopLine);
}

}  // namespace

TTransForm::TTransForm(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Transform", 504) {
  // Scale.
  MakeLabel(this, 4, 4, "PointX");
  MakeLabel(this, kColumn2, 4, "PointY");
  // Edit numbers do not follow screen order. The click handlers rely on these assignments, so
  // swapping two edits here changes which value is sent.
  Edit12 = MakeEdit(this, 4, 18);
  Edit13 = MakeEdit(this, kColumn2, 18);
  MakeLabel(this, 4, 42, "Percent X");
  MakeLabel(this, kColumn2, 42, "Percent Y");
  Edit10 = MakeEdit(this, 4, 56);
  Edit11 = MakeEdit(this, kColumn2, 56);
  ScaleButton = MakeButton<&TTransForm::ScaleClick>(this, 4, 82, 124, "Scale");
  MakeSeparator(this, 109);
  // Move and duplicate.
  MakeLabel(this, 4, 116, "Offset X");
  MakeLabel(this, kColumn2, 116, "Offset Y");
  // This pair feeds both Move and Duplicate, just as Edit5 to Edit7 below feed both Rotate and
  // Polar Array.
  Edit1 = MakeEdit(this, 4, 130);
  Edit2 = MakeEdit(this, kColumn2, 130);
  MoveButton = MakeButton<&TTransForm::MoveClick>(this, 4, 156, 60, "Move");
  DuplicateButton = MakeButton<&TTransForm::DuplicateClick>(this, kColumn2, 156,
                                                            60, "Duplicate");
  MakeSeparator(this, 183);
  // Rectangular array.
  MakeLabel(this, 4, 190, "Offset X");
  MakeLabel(this, kColumn2, 190, "Offset Y");
  Edit8 = MakeEdit(this, 4, 204);
  Edit9 = MakeEdit(this, kColumn2, 204);
  MakeLabel(this, 4, 228, "Rows");
  MakeLabel(this, kColumn2, 228, "Columns");
  Edit3 = MakeEdit(this, 4, 242);
  Edit4 = MakeEdit(this, kColumn2, 242);
  RectArrayButton = MakeButton<&TTransForm::RectArrayClick>(
      this, 4, 268, 124, "Rectangular Array");
  MakeSeparator(this, 295);
  // Rotate and polar array.
  MakeLabel(this, 4, 302, "PointX");
  MakeLabel(this, kColumn2, 302, "PointY");
  Edit5 = MakeEdit(this, 4, 316);
  Edit6 = MakeEdit(this, kColumn2, 316);
  MakeLabel(this, 4, 340, "Angle ");
  Edit7 = MakeEdit(this, 4, 354);
  RotateButton =
      MakeButton<&TTransForm::RotateClick>(this, 4, 380, 50, "Rotate");
  PolarArrayButton = MakeButton<&TTransForm::PolarArrayClick>(this, 56, 380, 72,
                                                              "Polar Array");
  MakeSeparator(this, 407);
  FormCreate(this);
}

TTransForm::~TTransForm() {
  // Clear the shared pointer only if it is this form's own; when an older form goes first, the
  // newer form's button stays published.
  if (TransFormu::Roller == Roller()) TransFormu::Roller = nullptr;
}

void TTransForm::FormCreate(TObject*) {
  TransFormu::Roller = CreateRoller();
}

// Setting Key to '\0' drops the character. The test sees one key at a time and not the whole text,
// so "1-2" can be typed and is refused only by StrToInt in Send.
void TTransForm::EditKeyPress(TObject*, char& Key) {
  const bool accepted = (Key >= '0' && Key <= '9') || Key == '-' ||
                        Key == '.' || Key == '\r' || Key == '\b' ||
                        Key == '%' || Key == '&' || Key == '\'' || Key == '(';
  if (!accepted) Key = '\0';
}

// A null edit marks an unused value, which is sent as 0. With 100, 200 and 450 typed, Rotate sends
// (3, 100, 200, 450, 0).
void TTransForm::Send(int comId, TEdit* E1, TEdit* E2, TEdit* E3, TEdit* E4) {
  TEdit* section[] = {E1, E2, E3, E4};
  // Filling comes before the receiver check, so empty edits show "0" even when nothing is sent,
  // and before StrToInt, which raises an error on empty text.
  for (TEdit* e : section)
    if (e && e->Text().empty()) e->SetText("0");
  if (!TransFormu::OnCommand.Assigned()) return;
  int v[4] = {0, 0, 0, 0};
  // Convert the whole section before the call, so a bad last value cannot leave the receiver with
  // part of a command.
  for (int i = 0; i < 4; ++i)
    if (section[i]) v[i] = StrToInt(section[i]->Text());
  TransFormu::OnCommand(comId, v[0], v[1], v[2], v[3]);
}

void TTransForm::MoveClick(TObject*) {
  Send(0, Edit1, Edit2, nullptr, nullptr);
}

void TTransForm::DuplicateClick(TObject*) {
  Send(1, Edit1, Edit2, nullptr, nullptr);
}

void TTransForm::RectArrayClick(TObject*) {
  // Offsets go first, then rows and columns: 200, 100, 2 and 3 are sent as (2, 200, 100, 2, 3).
  Send(2, Edit8, Edit9, Edit3, Edit4);
}

void TTransForm::RotateClick(TObject*) {
  Send(3, Edit5, Edit6, Edit7, nullptr);
}

void TTransForm::PolarArrayClick(TObject*) {
  Send(4, Edit5, Edit6, Edit7, nullptr);
}

void TTransForm::ScaleClick(TObject*) {
  // The point goes before the percentages, although its edits have the higher numbers.
  Send(5, Edit12, Edit13, Edit10, Edit11);
}
