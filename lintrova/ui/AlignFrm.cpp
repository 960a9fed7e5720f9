/*
 * Builds the align dialog from controls at fixed positions, top to bottom, and turns the two list
 * choices into one number. The constructor ends with FormCreate, which needs both lists to exist
 * because it selects their first items. Apply then sends the number to the shared OnCommand, or
 * does nothing when no receiver is assigned.
 */
#include "lintrova/ui/AlignFrm.h"

#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TAlignDlgForm, TLVDialogForm)

namespace AlignFrm {
TCommandEvent OnCommand;
TLVRoller* Roller = nullptr;
}  // namespace AlignFrm

namespace {

TLabel* MakeLabel(TLVDialogForm* F, const char* Caption, int Top) {
  auto* l = F->Place(new TLabel(F), 8, Top, 115, 13);
  l->SetCaption(Caption);
  return l;
}

TComboBox* MakeList(TLVDialogForm* F, int Top,
                    std::initializer_list<const char*> Items) {
  auto* c = new TComboBox(F);
  c->SetStyle(csDropDownList);
  for (const char* item : Items) c->AddItem(item);
  return F->Place(c, 8, Top, 115, 21);
}

}  // namespace

TAlignDlgForm::TAlignDlgForm(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Align", 269) {
  PreviewBox = Place(new TScrollBox(this), 8, 6, 115, 115);
  PreviewBox->SetColor(clWhite);
  HorzLabel = MakeLabel(this, "Horizontal Align", 128);
  ComboBox1 = MakeList(this, 143,
                       {"No Change", "Align Tops", "Align Bottoms",
                        "Align Centers", "Distrubute Centers"});
  VertLabel = MakeLabel(this, "Vertical Align", 171);
  ComboBox2 = MakeList(this, 186,
                       {"No Change", "Align Lefts", "Align Rights",
                        "Align Centers", "Distrubute Centers"});
  ComboBox2->SetTag(1);
  Bevel1 = Place(new TBevel(this), 8, 216, 115, 2);
  Bevel1->SetShape(bsTopLine);
  ApplyButton = Place(new TLVCaptionButton(this), 8, 222, 115, 22);
  ApplyButton->SetCaption("Apply");
  ApplyButton->SetFlat(true);
  ApplyButton->OnClick = TNotifyEvent::Bind<&TAlignDlgForm::ApplyClick>(this);
  Bevel2 = Place(new TBevel(this), 8, 248, 115, 2);
  Bevel2->SetShape(bsTopLine);
  FormCreate(this);
}

TAlignDlgForm::~TAlignDlgForm() {
  // A form created later may have put its own button here, so only this form's button is cleared.
  if (AlignFrm::Roller == Roller()) AlignFrm::Roller = nullptr;
}

void TAlignDlgForm::FormCreate(TObject*) {
  AlignFrm::Roller = CreateRoller();
  ComboBox1->SetItemIndex(0);
  ComboBox2->SetItemIndex(0);
}

void TAlignDlgForm::ApplyClick(TObject*) {
  // "Align Centers" (3) with "Align Lefts" (1) gives 3 * 10 + 1 = 31. Each list has five items, so
  // the second index stays below 10 and both can be recovered from the number.
  if (AlignFrm::OnCommand.Assigned())
    AlignFrm::OnCommand(0, "",
                        ComboBox1->ItemIndex() * 10 + ComboBox2->ItemIndex());
}
