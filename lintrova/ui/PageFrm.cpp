/*
 * Builds the page setup form and reports its lists, edits and background panel as commands to the
 * receiver held in the namespace. The handlers for lists and edits take the command id from the
 * sender's tag, and everything passes through Send, which stays silent during filling or without a
 * receiver. The namespace also holds the roll-up button of the form created last, set at the end
 * of construction.
 */
#include "lintrova/ui/PageFrm.h"

#include "lintrova/ui/NumEdit.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TPageDlgForm, TLVDialogForm)

namespace PageFrm {
TCommandEvent OnCommand;
TLVRoller* Roller = nullptr;
}  // namespace PageFrm

TPageDlgForm::TPageDlgForm(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Page Setup", 313) {
  auto label = [this](const char* caption, int top) {
    auto* l = Place(new TLabel(this), 8, top, 115, 13);
    l->SetCaption(caption);
    return l;
  };
  // Items are added in the order given, and ComboChange sends only the index, so reordering a list
  // changes the meaning of its command. In the layout list "A4" sends 4, "Letter" 10 and "Custom"
  // 11.
  auto list = [this](int tag, int top,
                     std::initializer_list<const char*> items) {
    auto* c = new TComboBox(this);
    c->SetStyle(csDropDownList);
    for (const char* item : items) c->AddItem(item);
    c->SetTag(tag);
    c->OnChange = TNotifyEvent::Bind<&TPageDlgForm::ComboChange>(this);
    return Place(c, 8, top, 115, 21);
  };
  auto edit = [this](int tag, int top) {
    auto* e = Place(new TEdit(this), 8, top, 115, 21);
    e->SetTag(tag);
    e->SetText("100");
    e->OnKeyPress = TKeyPressEvent::Bind<&TPageDlgForm::EditKeyPress>(this);
    e->OnExit = TNotifyEvent::Bind<&TPageDlgForm::EditExit>(this);
    return e;
  };
  Label1 = label("Page Layout", 6);
  ComboBox1 = list(0, 21,
                   {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "B4", "B5",
                    "Tabloid", "Letter", "Custom"});
  PreviewBox = Place(new TScrollBox(this), 8, 50, 115, 100);
  PreviewBox->SetColor(clWhite);
  Label2 = label("Orientation", 158);
  ComboBox2 = list(1, 173, {"Landscape", "Portrait"});
  Label3 = label("Width", 200);
  Edit1 = edit(2, 215);
  Label4 = label("Height", 242);
  Edit2 = edit(3, 257);
  BackPanel = Place(new TPanel(this), 8, 286, 115, 21);
  BackPanel->SetCaption("Background Color");
  // ColorDblClick sends a literal 4, which has to stay equal to this tag.
  BackPanel->SetTag(4);
  BackPanel->SetBevelOuter(bvLowered);
  // A lowered edge alone is white at the bottom and right, lost against a
  // white (or any light) colour; the raised inner edge frames those sides.
  BackPanel->SetBevelInner(bvRaised);
  BackPanel->SetColor(clWhite);
  BackPanel->OnDblClick =
      TNotifyEvent::Bind<&TPageDlgForm::ColorDblClick>(this);
  ColorDialog1 = new TColorDialog(this);
  FormCreate(this);
}

TPageDlgForm::~TPageDlgForm() {
  // An older form being destroyed must not clear the button of a newer one, hence the comparison.
  if (PageFrm::Roller == Roller()) PageFrm::Roller = nullptr;
}

void TPageDlgForm::FormCreate(TObject*) {
  PageFrm::Roller = CreateRoller();
}

void TPageDlgForm::Send(int comId, const String& values, int valueI) {
  if (!Filling && PageFrm::OnCommand.Assigned())
    PageFrm::OnCommand(comId, values, valueI);
}

void TPageDlgForm::ComboChange(TObject* Sender) {
  auto* c = static_cast<TComboBox*>(Sender);
  Send(c->Tag(), "", c->ItemIndex());
}

void TPageDlgForm::ColorDblClick(TObject*) {
  // The dialog opens on the panel's present colour. The panel itself holds the chosen colour, and
  // is changed only after the dialog is confirmed.
  ColorDialog1->SetColor(BackPanel->Color());
  if (!ColorDialog1->Execute()) return;
  BackPanel->SetColor(ColorDialog1->Color());
  Send(4, "", static_cast<int>(BackPanel->Color()));
}

// Enter sends the text at once without waiting for the focus to leave. An empty edit sends
// nothing, here or in EditExit.
void TPageDlgForm::EditKeyPress(TObject* Sender, char& Key) {
  FilterNumericKey(Key);
  if (Key == '\r') {
    auto* e = static_cast<TEdit*>(Sender);
    if (!e->Text().empty()) Send(e->Tag(), e->Text(), 0);
  }
}

void TPageDlgForm::EditExit(TObject* Sender) {
  auto* e = static_cast<TEdit*>(Sender);
  // The text goes out as typed, with 0 as the integer, so turning it into a number is left to the
  // receiver.
  if (!e->Text().empty()) Send(e->Tag(), e->Text(), 0);
}
