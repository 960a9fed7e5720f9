/*
 * Builds a dialog that asks for two counts and keeps them in the globals rows and cols. The
 * constructor places the controls and then binds their events; typed characters pass one filter
 * shared by both edits, and a change of either edit writes its global through ReadCount. The first
 * button reads both edits again and turns the counts into the modal result, which tells a caller
 * whether they were accepted.
 */
#include "lintrova/ui/ArrayForm.h"

#include "platform/vcl/core/SysUtils.h"

VCL_DEFINE_CLASS(TTableForm, TForm)

namespace ArrayForm {
int rows = 0;
int cols = 0;
TTableForm* TableForm = nullptr;
}  // namespace ArrayForm

namespace {

// Empty text is tested first because StrToInt raises EConvertError on it, and clearing an edit
// fires its change event.
int ReadCount(TEdit* Edit) {
  return Edit->Text().empty() ? 0 : StrToInt(Edit->Text());
}

}  // namespace

TTableForm::TTableForm(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Rectangular Object Array");
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu, biMinimize});
  SetFormStyle(fsStayOnTop);
  Font()->SetName("Tahoma");
  Font()->SetSize(8);
  HandleNeeded();
  SetClientSize(256, 120);

  auto place = [this](TControl* C, int L, int T, int W, int H) {
    C->SetBounds(L, T, W, H);
    C->SetParent(this);
  };
  Label1 = new TLabel(this);
  Label1->SetCaption("Number of Rows");
  place(Label1, 16, 12, 100, 13);
  Edit1 = new TEdit(this);
  place(Edit1, 16, 28, 100, 21);
  Label2 = new TLabel(this);
  Label2->SetCaption("Number of Columns");
  place(Label2, 140, 12, 100, 13);
  Edit2 = new TEdit(this);
  place(Edit2, 140, 28, 100, 21);
  Button1 = new TButton(this);
  Button1->SetCaption("&OK");
  place(Button1, 40, 80, 75, 25);
  Button2 = new TButton(this);
  Button2->SetCaption("&CANCEL");
  place(Button2, 140, 80, 75, 25);

  auto key = TKeyPressEvent::Bind<&TTableForm::Edit1KeyPress>(this);
  Edit1->OnKeyPress = key;
  Edit2->OnKeyPress = key;
  Edit1->OnChange = TNotifyEvent::Bind<&TTableForm::Edit1Change>(this);
  Edit2->OnChange = TNotifyEvent::Bind<&TTableForm::Edit2Change>(this);
  Button1->OnClick = TNotifyEvent::Bind<&TTableForm::Button1Click>(this);
  Button2->OnClick = TNotifyEvent::Bind<&TTableForm::Button2Click>(this);
}

void TTableForm::Edit1KeyPress(TObject*, char& Key) {
  const bool keep = (Key >= '0' && Key <= '9') || Key == '.' || Key == 13 ||
                    Key == 8 || Key == '(' || Key == '&' || Key == '%' ||
                    Key == '\'';
  // A key set to 0 is dropped before the edit sees it.
  if (!keep) Key = 0;
}

void TTableForm::Edit1Change(TObject*) {
  ArrayForm::rows = ReadCount(Edit1);
}

void TTableForm::Edit2Change(TObject*) {
  ArrayForm::cols = ReadCount(Edit2);
}

void TTableForm::Button1Click(TObject*) {
  // Both reads come before SetModalResult, so a conversion error leaves the modal result unset.
  // Rows "3" with empty columns gives 3 and 0, hence mrOk; two empty edits give mrCancel.
  ArrayForm::rows = ReadCount(Edit1);
  ArrayForm::cols = ReadCount(Edit2);
  SetModalResult(ArrayForm::rows != 0 || ArrayForm::cols != 0 ? mrOk
                                                              : mrCancel);
}

void TTableForm::Button2Click(TObject*) {
  // The globals are not restored here: they keep what the change handlers last wrote.
  SetModalResult(mrCancel);
}
