// TTableForm: the small modal form "Rectangular Object Array" in which the
// transform bar asks for the rows and columns of a rectangular array. Its
// two edits accept digits and a few other characters only and write the
// unit's rows and cols as they change; "&OK" accepts when either is not 0.
//
// A text that is no integer makes StrToInt raise EConvertError from the
// edit's change (reported by the application; rows or cols keep their
// previous value) and from "&OK" (the form stays open).
#pragma once

#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TStdCtrls.h"

class TTableForm : public TForm {
  VCL_DECLARE_CLASS(TTableForm)
 public:
  explicit TTableForm(TComponent* AOwner);

  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TEdit* Edit1 = nullptr;  // rows
  TEdit* Edit2 = nullptr;  // columns
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;

  // Both edits: discards every character but digits, '.', '(', '&', '%',
  // the single quote, carriage return and backspace.
  void Edit1KeyPress(TObject* Sender, char& Key);
  void Edit1Change(TObject* Sender);
  void Edit2Change(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
};

namespace ArrayForm {
// The last rows and columns the form's edits held (0 for an empty edit).
extern int rows;
extern int cols;
// Not used by the bars; for hosts that make a table form of their own.
extern TTableForm* TableForm;
}  // namespace ArrayForm
