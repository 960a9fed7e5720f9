// TLVOptionsDlg: the options dialog component. Its form edits the bound
// editor's grid, guides, ruler, snaps, view scale and map scale; each
// setter it calls makes the editor broadcast the change (SyncEnv), which
// refills the form while it is visible.
#pragma once

#include "lintrova/ui/DlgBase.h"
#include "lintrova/ui/OptionsFrm.h"

class TLVOptionsDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVOptionsDlg)
 public:
  explicit TLVOptionsDlg(TComponent* AOwner);
  ~TLVOptionsDlg() override;

  TOptionsDlg* Form() const { return FForm; }

  // Refills the form while it is visible.
  void Syncronize() override;
  void Show() override;
  void SyncronizeContext();
  // Ids as the form's tags: 0 Grids, 1 GridStep, 2 GridColor, 3
  // GuidesVisible, 4 GuideColor, 5 GuideTrace (list index), 6 RulerVisible,
  // 7 SnapToGuides, 8 SnapToGrids, 9 SnapToNearPoint, 10 Scale, 11
  // MapScale. The numbers of 1, 10 and 11 are converted with StrToInt,
  // which raises EConvertError for a text that is not an integer (the
  // setting is then unchanged).
  void GetCommand(int comId, const String& values, int valueI);

 private:
  TOptionsDlg* FForm;
};
