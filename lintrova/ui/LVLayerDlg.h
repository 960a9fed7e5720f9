// TLVLayerDlg: the layer dialog component. Its form adds, deletes, merges,
// shows, hides and flues the bound editor's layers and picks the active
// one; after a command the component refills the form itself (a click on
// the flue column of a hidden layer changes nothing and refills nothing).
#pragma once

#include "lintrova/ui/DlgBase.h"
#include "lintrova/ui/LayerFrm.h"

class TLVLayerDlg : public TDlgBase {
  VCL_DECLARE_CLASS(TLVLayerDlg)
 public:
  explicit TLVLayerDlg(TComponent* AOwner);
  ~TLVLayerDlg() override;

  TLayerD* Form() const { return FForm; }
  // Whether the form is on the screen.
  bool Visible() const { return FForm->Visible(); }

  void Syncronize() override;
  void Show() override;
  void SyncronizeContext();
  // 0 NewLayer(values), 1 DeleteLayerWithNbr(active), 2 MergeVisibleLayers,
  // 3 MergeAllLayers, 4 ExFlueLayer(active), 5 ExHideLayer(active), 6
  // active layer := valueI, 7 layer valueI hidden when visible else shown,
  // 8 layer valueI, when visible, shown when flued else flued, 9
  // ShowAllLayers.
  void GetCommand(int comId, const String& values, int valueI);

 private:
  TLayerD* FForm;
};
