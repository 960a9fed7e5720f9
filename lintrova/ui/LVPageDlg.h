// TLVPageDlg: the page dialog component. Its form sets the bound editor's
// page layout, orientation, work width and height and background; the
// editor's broadcast of each change refills the form while it is visible.
#pragma once

#include "lintrova/ui/DlgBase.h"
#include "lintrova/ui/PageFrm.h"

class TLVPageDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVPageDlg)
 public:
  explicit TLVPageDlg(TComponent* AOwner);
  ~TLVPageDlg() override;

  TPageDlgForm* Form() const { return FForm; }

  void Syncronize() override;
  void Show() override;
  void SyncronizeContext();
  // 0 PageLayout := valueI, 1 PageOrient := valueI (indices out of range do
  // nothing), 2 / 3 WorkWidth / WorkHeight := StrToInt(values) (raises
  // EConvertError for a text that is not an integer), 4 BackGround :=
  // valueI.
  void GetCommand(int comId, const String& values, int valueI);

 private:
  TPageDlgForm* FForm;
};
