// TAlignDlgForm: the form of the align dialog. Two lists choose the
// horizontal and the vertical alignment; "Apply" reports them as one
// command (0, "", horizontal index × 10 + vertical index).
#pragma once

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TComboBox.h"

namespace AlignFrm {
// The receiver of every align form's commands (the align component
// constructed last), and the roll-up button of the form created last.
extern TCommandEvent OnCommand;
extern TLVRoller* Roller;
}  // namespace AlignFrm

class TLabel;

class TAlignDlgForm : public TLVDialogForm {
  VCL_DECLARE_CLASS(TAlignDlgForm)
 public:
  explicit TAlignDlgForm(TComponent* AOwner);
  ~TAlignDlgForm() override;

  TScrollBox* PreviewBox;  // an empty white box
  TLabel* HorzLabel;
  TComboBox* ComboBox1;  // horizontal: "No Change" ... "Distrubute Centers"
  TLabel* VertLabel;
  TComboBox* ComboBox2;  // vertical, tag 1
  TBevel* Bevel1;
  TLVCaptionButton* ApplyButton;
  TBevel* Bevel2;

  void FormCreate(TObject* Sender);
  void ApplyClick(TObject* Sender);
};
