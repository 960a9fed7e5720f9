// TLVAlignDlg: the align dialog component. Its form's "Apply" aligns the
// selection of the bound editor's active layer (AlignSelection). The form
// has nothing to refresh, so Syncronize does nothing.
#pragma once

#include "lintrova/ui/AlignFrm.h"
#include "lintrova/ui/DlgBase.h"

class TLVAlignDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVAlignDlg)
 public:
  // Makes the form (owned by the component, hidden) and takes the align
  // forms' commands.
  explicit TLVAlignDlg(TComponent* AOwner);
  ~TLVAlignDlg() override;

  TAlignDlgForm* Form() const { return FForm; }

  void Syncronize() override {}
  void Show() override;
  void SyncronizeContext() {}
  // comId 0: AlignSelection(active layer, valueI div 10, valueI mod 10);
  // other ids, or an alignment out of range, do nothing.
  void GetCommand(int comId, const String& values, int valueI);

 private:
  TAlignDlgForm* FForm;
};
