// TLVModifyDlg: the dialog component that edits the attributes of its
// editor's selection and the defaults for new figures (pen, brush, line
// ends, font of text figures) through its form (TModifyForm).
//
// The component owns its form (freed with it). Constructing it makes its
// GetCommand the receiver of every modify form's commands (the unit's
// OnCommand); destroying it clears OnCommand when it is still its own.
#pragma once

#include "lintrova/ui/DlgBase.h"

class TModifyForm;

class TLVModifyDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVModifyDlg)
 public:
  explicit TLVModifyDlg(TComponent* AOwner);
  ~TLVModifyDlg() override;

  // The component's form; null once the form has been freed on its own.
  TModifyForm* Form() const { return FForm; }
  // Whether the form is on the screen.
  bool Visible() const;

  // Refills the form while it is visible.
  void Syncronize() override;
  void Show() override;
  // Refills the form from CadControl (nothing while it is nil): the font of
  // the one selected text (else the control's font), and the pen, line-end
  // and brush attributes that the selection shares (empty where mixed).
  void SyncronizeContext();
  // Performs one command of the form on CadControl (nothing while it is
  // nil): 1..6 set the default pen style, pen width, pen colour, brush
  // colour, brush style, line-end style (and the selection's); 7..11 set
  // the font name (Values), colour, style (the form's sample font's),
  // size and character set of the selected texts. Styles is not used.
  void GetCommand(int comId, const String& Values, int ValueI,
                  TFontStyles Styles);

  static void DescribeProps(TMetaClass& Class);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TModifyForm* FForm;  // owned as a component
};
