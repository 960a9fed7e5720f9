// TLVTransformDlg: the dialog component that applies numeric transforms to
// the selection of its editor: move, duplicate, rectangular array, rotate,
// polar array and scale. Its form (TTransForm) has no state to refill, so
// SyncronizeContext does nothing.
//
// The component owns its form (freed with it). Constructing it makes its
// GetCommand the receiver of every transform form's commands (the unit's
// OnCommand) and its form the application's dialog window, so the keyboard
// moves between the edits; destroying it hands both back when they are
// still its own.
#pragma once

#include "lintrova/ui/DlgBase.h"

class TTransForm;

class TLVTransformDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVTransformDlg)
 public:
  explicit TLVTransformDlg(TComponent* AOwner);
  ~TLVTransformDlg() override;

  // The component's form; null once the form has been freed on its own.
  TTransForm* Form() const { return FForm; }

  void Syncronize() override;
  void Show() override;
  void SyncronizeContext() {}
  // Performs one command of the form on CadControl (nothing while it is
  // nil), then repaints the control, whatever the id:
  // 0 move by (Value1, Value2); 1 duplicate at that offset; 2 rectangular
  // array with offsets Value1, Value2 of Value3 rows and Value4 columns;
  // 3 rotate by Value3 about (Value1, Value2); 4 polar array about
  // (Value1, Value2) with step Value3; 5 scale by Value3 and Value4
  // percent about (Value1, Value2). Angles in tenths of a degree.
  void GetCommand(int comId, int Value1, int Value2, int Value3, int Value4);

  static void DescribeProps(TMetaClass& Class);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The application's dialog window is no longer this form's.
  void ReleaseDialogHandle();
  TTransForm* FForm;             // owned as a component
  HWND FDialogWindow = nullptr;  // what this component made DialogHandle
};
