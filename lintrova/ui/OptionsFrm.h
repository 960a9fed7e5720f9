// TOptionsDlg: the form of the options dialog: grid step, visibility and
// colour of grid and guides, the guide trace, the ruler, the three snaps,
// the view scale and the map scale. Every control reports its change as a
// command whose id is the control's tag: check boxes (tag, "", 0/1),
// colour panels on a double click through the colour dialog (tag, "",
// colour), the trace list (5, "", index), numeric edits on Enter or when
// focus leaves them and their text is not empty (tag, text, 0).
#pragma once

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TPanel.h"

namespace OptionsFrm {
extern TCommandEvent OnCommand;
extern TLVRoller* Roller;
}  // namespace OptionsFrm

class TLabel;
class TEdit;
class TCheckBox;
class TColorDialog;

class TOptionsDlg : public TLVDialogForm {
  VCL_DECLARE_CLASS(TOptionsDlg)
 public:
  explicit TOptionsDlg(TComponent* AOwner);
  ~TOptionsDlg() override;

  TLabel* Label1;
  TEdit* Edit1;             // grid step, tag 1
  TCheckBox* GridsBox;      // tag 0
  TPanel* GridColorPanel;   // tag 2
  TCheckBox* GuidesBox;     // tag 3
  TPanel* GuideColorPanel;  // tag 4
  TLabel* Label2;
  TComboBox* ComboBox1;      // trace, tag 5
  TCheckBox* RulerBox;       // tag 6
  TCheckBox* SnapGuidesBox;  // tag 7
  TCheckBox* SnapGridsBox;   // tag 8
  TCheckBox* SnapObjectBox;  // tag 9
  TLabel* Label3;
  TEdit* Edit2;  // view scale, tag 10
  TLabel* Label4;
  TEdit* Edit3;  // map scale, tag 11
  TColorDialog* ColorDialog1;

  // While set, the handlers send nothing: the component is filling the
  // form from the editor.
  bool Filling = false;

  void FormCreate(TObject* Sender);
  void CheckClick(TObject* Sender);
  void ColorDblClick(TObject* Sender);
  void TraceChange(TObject* Sender);
  void EditKeyPress(TObject* Sender, char& Key);
  void EditExit(TObject* Sender);

 private:
  void Send(int comId, const String& values, int valueI);
};
