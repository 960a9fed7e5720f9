// TPageDlgForm: the form of the page dialog: page layout and orientation,
// width and height, background colour. Commands: the lists (tag, "",
// index), the numeric edits on Enter or when focus leaves them and their
// text is not empty (tag, text, 0), the colour panel on a double click
// through the colour dialog (4, "", colour).
#pragma once

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TPanel.h"

namespace PageFrm {
extern TCommandEvent OnCommand;
extern TLVRoller* Roller;
}  // namespace PageFrm

class TLabel;
class TEdit;
class TColorDialog;

class TPageDlgForm : public TLVDialogForm {
  VCL_DECLARE_CLASS(TPageDlgForm)
 public:
  explicit TPageDlgForm(TComponent* AOwner);
  ~TPageDlgForm() override;

  TLabel* Label1;
  TComboBox* ComboBox1;    // layout, tag 0: "A0" ... "Letter", "Custom"
  TScrollBox* PreviewBox;  // an empty white box
  TLabel* Label2;
  TComboBox* ComboBox2;  // orientation, tag 1: "Landscape", "Portrait"
  TLabel* Label3;
  TEdit* Edit1;  // width, tag 2
  TLabel* Label4;
  TEdit* Edit2;       // height, tag 3
  TPanel* BackPanel;  // background colour, tag 4
  TColorDialog* ColorDialog1;

  // While set, the handlers send nothing: the component is filling the
  // form from the editor.
  bool Filling = false;

  void FormCreate(TObject* Sender);
  void ComboChange(TObject* Sender);
  void ColorDblClick(TObject* Sender);
  void EditKeyPress(TObject* Sender, char& Key);
  void EditExit(TObject* Sender);

 private:
  void Send(int comId, const String& values, int valueI);
};
