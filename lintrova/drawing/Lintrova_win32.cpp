#include "lintrova/drawing/Lintrova.h"

#include "lintrova/drawing/TFigure.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TSpeedButton.h"

#include <algorithm>
#include <string>

VCL_DEFINE_CLASS(TLintrova, TLVDrawing)

TLintrova::TLintrova(TComponent* AOwner) : TLVDrawing(AOwner) {
  for (int i = 1; i <= 6; ++i) {
    auto* b = new TSpeedButton(this);
    b->SetFlat(true);
    b->SetTag(i);
    b->SetAlign(alLeft);
    b->SetParent(ButtonPanel());
    b->Glyph()->LoadFromResourceName("SNP" + std::to_string(i));
    b->SetGroupIndex(i);
    b->SetAllowAllUp(true);
    b->OnClick = TNotifyEvent::Bind<&TLintrova::optionsclicked>(this);
    FSnapButtons.push_back(b);
  }
  FStatusPanel = new TPanel(this);
  FStatusPanel->SetAlign(alClient);
  FStatusPanel->SetBevelOuter(bvNone);
  FStatusPanel->SetParent(ButtonPanel());
  auto readout = [this](TAlign align) {
    auto* p = new TPanel(this);
    p->SetAlign(align);
    if (align == alLeft) p->SetWidth(100);
    p->SetBevelInner(bvLowered);
    p->SetBevelOuter(bvNone);
    p->Font()->SetName("Tahoma");
    p->Font()->SetSize(8);
    p->SetCaption("");
    p->SetParent(FStatusPanel);
    return p;
  };
  FXReadout = readout(alLeft);
  FYReadout = readout(alLeft);
  FThirdReadout = readout(alLeft);
  FFillPanel = readout(alClient);
  SyncEnv();
}

TLintrova::~TLintrova() = default;

void TLintrova::RegisterDlg(TLVEditorClient* Dialog) {
  FDialogList.push_back(Dialog);
}

void TLintrova::UnRegisterDlg(TLVEditorClient* Dialog) {
  auto it = std::find(FDialogList.begin(), FDialogList.end(), Dialog);
  if (it != FDialogList.end()) FDialogList.erase(it);
}

void TLintrova::RegisterBar(TLVEditorClient* Bar) {
  FBarList.push_back(Bar);
}

void TLintrova::UnRegisterBar(TLVEditorClient* Bar) {
  auto it = std::find(FBarList.begin(), FBarList.end(), Bar);
  if (it != FBarList.end()) FBarList.erase(it);
}

void TLintrova::SyncEnv() {
  if (FSnapButtons.size() == 6) {
    const bool state[6] = {RulerVisible(), Grids(),        GuidesVisible(),
                           SnapToGrids(),  SnapToGuides(), SnapToNearPoint()};
    for (int i = 0; i < 6; ++i) FSnapButtons[i]->SetDown(state[i]);
  }
  // A client may unregister (or register another) while it refreshes, so
  // walk copies of the lists.
  for (TLVEditorClient* d : std::vector<TLVEditorClient*>(FDialogList))
    d->Syncronize();
  for (TLVEditorClient* b : std::vector<TLVEditorClient*>(FBarList))
    b->Syncronize();
}

void TLintrova::optionsclicked(TObject* Sender) {
  switch (static_cast<TComponent*>(Sender)->Tag()) {
    case 1:
      setRulerVisible(!RulerVisible());
      break;
    case 2:
      setGrids(!Grids());
      break;
    case 3:
      setGuides(!GuidesVisible());
      break;
    case 4:
      setSnapToGrids(!SnapToGrids());
      break;
    case 5:
      setSnapToGuides(!SnapToGuides());
      break;
    case 6:
      setSnapToNPoint(!SnapToNearPoint());
      break;
  }
}

void TLintrova::ResetActions() {
  FTraceState = tsNone;
  FClickCount = 0;
}

void TLintrova::FontChanged() {
  TLVDrawing::FontChanged();
  SyncEnv();
}

void TLintrova::MSPush(TObject*, TMouseButton, TShiftState, int, int) {}
void TLintrova::MSTrace(TObject*, TShiftState, int, int) {}
void TLintrova::MSPull(TObject*, TMouseButton, TShiftState, int, int) {}
void TLintrova::MSDropDrag(TObject*, TObject*, int, int) {}
void TLintrova::MSDragOver(TObject*, TObject*, int, int, TDragState, bool&) {}
void TLintrova::MSStartDrag(TObject*, TObject*&) {}
void TLintrova::MSDblClick(TObject*) {}
void TLintrova::EndOfAction(int, int, TShiftState) {}
void TLintrova::StartModification() {}
void TLintrova::TraceModification(int, int) {}
void TLintrova::EndModification(int, int) {}
