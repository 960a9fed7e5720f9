// TTransForm: the form of the transform dialog. Numeric edits and one
// button per operation, in four sections: scale (centre, percentages),
// move and duplicate (offsets), rectangular array (offsets, rows,
// columns), rotate and polar array (centre, angle).
//
// A button first writes "0" into each empty edit of its section; then, only
// when the unit's OnCommand is assigned, it converts the section's texts to
// integers and sends (comId, value1..value4). A text that is no integer
// raises EConvertError from the conversion and nothing is sent. The edits
// take only digits, '-', '.', Enter, Backspace and the characters '%', '&',
// the apostrophe and '('.
#pragma once

#include "lintrova/ui/DlgForm.h"

class TEdit;

using TTransCommandEvent =
    TEvent<void(int comId, int value1, int value2, int value3, int value4)>;

namespace TransFormu {
// The receiver of every transform form's commands: the component
// constructed last (cleared by that component's destructor).
extern TTransCommandEvent OnCommand;
// The roll-up button of the form created last.
extern TLVRoller* Roller;
}  // namespace TransFormu

class TTransForm : public TLVDialogForm {
  VCL_DECLARE_CLASS(TTransForm)
 public:
  // Builds the controls and runs FormCreate (the roll-up button).
  explicit TTransForm(TComponent* AOwner);
  ~TTransForm() override;

  TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9,
      *Edit10, *Edit11, *Edit12, *Edit13;
  TLVCaptionButton *ScaleButton, *MoveButton, *DuplicateButton,
      *RectArrayButton, *RotateButton, *PolarArrayButton;

  void FormCreate(TObject* Sender);
  void EditKeyPress(TObject* Sender, char& Key);
  void MoveClick(TObject* Sender);
  void DuplicateClick(TObject* Sender);
  void RectArrayClick(TObject* Sender);
  void RotateClick(TObject* Sender);
  void PolarArrayClick(TObject* Sender);
  void ScaleClick(TObject* Sender);

 private:
  void Send(int comId, TEdit* E1, TEdit* E2, TEdit* E3, TEdit* E4);
};
