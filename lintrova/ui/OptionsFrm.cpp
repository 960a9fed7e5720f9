/*
 * Builds the options form in code and turns what the user does into commands for one shared
 * receiver. Each control carries its command id as its tag, so a single handler can serve all
 * controls of a kind and pass the tag on to Send. Send is the one gate to the receiver, and drops
 * the command while the form is being filled or when nothing is assigned. The constructor finishes
 * by publishing the form's roll-up button in the namespace, and the destructor withdraws it.
 */
#include "lintrova/ui/OptionsFrm.h"

#include "lintrova/ui/NumEdit.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TStdCtrls.h"

VCL_DEFINE_CLASS(TOptionsDlg, TLVDialogForm)

namespace OptionsFrm {
TCommandEvent OnCommand;
TLVRoller* Roller = nullptr;
}  // namespace OptionsFrm

TOptionsDlg::TOptionsDlg(TComponent* AOwner)
    : TLVDialogForm(AOwner, "Options", 375) {
  auto label = [this](const char* caption, int top) {
    auto* l = Place(new TLabel(this), 8, top, 115, 13);
    l->SetCaption(caption);
    return l;
  };
  auto edit = [this](int tag, int top) {
    auto* e = Place(new TEdit(this), 8, top, 115, 21);
    e->SetTag(tag);
    e->OnKeyPress = TKeyPressEvent::Bind<&TOptionsDlg::EditKeyPress>(this);
    e->OnExit = TNotifyEvent::Bind<&TOptionsDlg::EditExit>(this);
    return e;
  };
  auto check = [this](const char* caption, int tag, int top) {
    auto* c = Place(new TCheckBox(this), 8, top, 115, 17);
    c->SetCaption(caption);
    c->SetTag(tag);
    c->SetAlignment(taLeftJustify);
    c->OnClick = TNotifyEvent::Bind<&TOptionsDlg::CheckClick>(this);
    return c;
  };
  auto panel = [this](const char* caption, int tag, TColor color, int top) {
    auto* p = Place(new TPanel(this), 8, top, 115, 21);
    p->SetCaption(caption);
    p->SetTag(tag);
    p->SetBevelOuter(bvLowered);
    p->SetColor(color);
    p->OnDblClick = TNotifyEvent::Bind<&TOptionsDlg::ColorDblClick>(this);
    return p;
  };
  Label1 = label("Grid Step", 6);
  Edit1 = edit(1, 21);
  GridsBox = check("Grids Visible", 0, 48);
  GridColorPanel = panel("Grid Color", 2, clSilver, 68);
  GuidesBox = check("Guides Visible", 3, 96);
  GuideColorPanel = panel("Guide Color", 4, clGreen, 116);
  Label2 = label("Trace Guide", 144);
  ComboBox1 = new TComboBox(this);
  ComboBox1->SetStyle(csDropDownList);
  // "º" in the system's ANSI code page.
  for (const char* item : {"90\xBA", "60\xBA", "45\xBA", "30\xBA", "None"})
    ComboBox1->AddItem(item);
  // TraceChange sends a literal 5 instead of reading this tag, so the two must be changed
  // together.
  ComboBox1->SetTag(5);
  ComboBox1->OnChange = TNotifyEvent::Bind<&TOptionsDlg::TraceChange>(this);
  Place(ComboBox1, 8, 159, 115, 21);
  RulerBox = check("Ruler Visible", 6, 188);
  SnapGuidesBox = check("Snap To Guides", 7, 208);
  SnapGridsBox = check("Snap To Grids", 8, 228);
  SnapObjectBox = check("Snap To Object", 9, 248);
  Label3 = label("View Scale", 274);
  Edit2 = edit(10, 289);
  Label4 = label("Map Scale", 316);
  Edit3 = edit(11, 331);
  ColorDialog1 = new TColorDialog(this);
  FormCreate(this);
}

TOptionsDlg::~TOptionsDlg() {
  // Cleared only if it still points to this form's button. When a second form has been created
  // since, the pointer is that form's and must survive.
  if (OptionsFrm::Roller == Roller()) OptionsFrm::Roller = nullptr;
}

void TOptionsDlg::FormCreate(TObject*) {
  OptionsFrm::Roller = CreateRoller();
}

void TOptionsDlg::Send(int comId, const String& values, int valueI) {
  if (!Filling && OptionsFrm::OnCommand.Assigned())
    OptionsFrm::OnCommand(comId, values, valueI);
}

void TOptionsDlg::CheckClick(TObject* Sender) {
  auto* c = static_cast<TCheckBox*>(Sender);
  Send(c->Tag(), "", c->Checked() ? 1 : 0);
}

void TOptionsDlg::ColorDblClick(TObject* Sender) {
  auto* p = static_cast<TPanel*>(Sender);
  ColorDialog1->SetColor(p->Color());
  // Cancelling leaves before the panel is recoloured, so neither the form nor the receiver sees a
  // change.
  if (!ColorDialog1->Execute()) return;
  p->SetColor(ColorDialog1->Color());
  Send(p->Tag(), "", static_cast<int>(p->Color()));
}

void TOptionsDlg::TraceChange(TObject*) {
  Send(5, "", ComboBox1->ItemIndex());
}

void TOptionsDlg::EditKeyPress(TObject* Sender, char& Key) {
  // Filtering comes first; Enter passes the filter and so still reaches the test below, while a
  // discarded key arrives there as 0.
  FilterNumericKey(Key);
  if (Key == '\r') {
    auto* e = static_cast<TEdit*>(Sender);
    if (!e->Text().empty()) Send(e->Tag(), e->Text(), 0);
  }
}

// The text is not compared with what was sent before, so pressing Enter and then leaving the edit
// sends it twice.
void TOptionsDlg::EditExit(TObject* Sender) {
  auto* e = static_cast<TEdit*>(Sender);
  if (!e->Text().empty()) Send(e->Tag(), e->Text(), 0);
}
