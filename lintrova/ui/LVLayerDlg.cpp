/*
 * Keeps a layer form and the bound editor's document in step. Commands come in through
 * LayerFrm::OnCommand, which the constructor binds to GetCommand; that changes the document and
 * then refills the form through SyncronizeContext. Rows are rebuilt from the document each time,
 * so grid row r stands for layer r and a row number can serve as a layer index. Without a bound
 * control, commands and refills return early.
 */
#include "lintrova/ui/LVLayerDlg.h"

#include "platform/vcl/core/TypInfo.h"

#include "platform/vcl/ui/TGrids.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

void DescribeLayerDlg(TMetaClass& C) {
  PublishCadControl(C);
  C.AddProp(MakeProp<TLVLayerDlg>("Visible", tkEnumeration, "Boolean",
                                  &TLVLayerDlg::Visible));
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TLVLayerDlg, TDlgBase, &DescribeLayerDlg)

TLVLayerDlg::TLVLayerDlg(TComponent* AOwner)
    : TDlgBase(AOwner), FForm(new TLayerD(this)) {
  LayerFrm::OnCommand = TCommandEvent::Bind<&TLVLayerDlg::GetCommand>(this);
}

// OnCommand is not a member of this object and can outlive it, so the binding is given up here.
TLVLayerDlg::~TLVLayerDlg() {
  ReleaseCommand(LayerFrm::OnCommand, this);
}

// A hidden form is left stale, since Show refills it before it appears.
void TLVLayerDlg::Syncronize() {
  if (FForm->Visible()) SyncronizeContext();
}

void TLVLayerDlg::Show() {
  SyncronizeContext();
  FForm->Show();
}

void TLVLayerDlg::SyncronizeContext() {
  TLintrova* c = CadControl();
  if (!c) return;
  TLVDrawingDoc& doc = c->Document();
  TLayerD* f = FForm;
  // The former value is restored at the end, so a refill started while Filling was already set
  // leaves it set.
  const bool filling = f->Filling;
  f->Filling = true;
  const int count = doc.GetLayerCount();
  f->Grid->SetRowCount(count);
  f->ActiveLabel->SetCaption(doc.GetLayerInfo(doc.ActiveLayer()).Name);
  for (int r = 0; r < count; ++r) {
    const TLayerInfo info = doc.GetLayerInfo(r);
    f->Grid->SetCell(0, r, " " + info.Name);
    f->Grid->SetCell(1, r, info.Visible ? " V" : "");
    f->Grid->SetCell(2, r, info.Flued ? " F" : "");
  }
  f->Filling = filling;
}

void TLVLayerDlg::GetCommand(int comId, const String& values, int valueI) {
  TLintrova* c = CadControl();
  if (!c) return;
  TLVDrawingDoc& doc = c->Document();
  // Read before the switch, because deleting or merging can change which layer is active.
  const int active = doc.ActiveLayer();
  switch (comId) {
    case 0:
      doc.NewLayer(values);
      break;
    case 1:
      doc.DeleteLayerWithNbr(active);
      break;
    case 2:
      doc.MergeVisibleLayers();
      break;
    case 3:
      doc.MergeAllLayers();
      break;
    case 4:
      doc.ExFlueLayer(active);
      break;
    case 5:
      doc.ExHideLayer(active);
      break;
    case 6:
      doc.setActiveLayer(valueI);
      break;
    case 7:
      if (doc.GetLayerInfo(valueI).Visible)
        doc.HideLayer(valueI);
      else
        doc.ShowLayer(valueI);
      break;
    case 8: {
      const TLayerInfo info = doc.GetLayerInfo(valueI);
      if (!info.Visible) return;
      // ShowLayer also ends the flued state, so it serves as the way back from FlueLayer.
      if (info.Flued)
        doc.ShowLayer(valueI);
      else
        doc.FlueLayer(valueI);
      break;
    }
    case 9:
      doc.ShowAllLayers();
      break;
    default:
      break;
  }
  SyncronizeContext();
}
