// TLintrova: the editor control. A TLVDrawing that edits with the mouse:
// one state machine per drawing tool traces rubber bands on the surface
// and ends in the document operations; selections and handles are dragged
// with the class library's drag and drop; dropped block previews are
// inserted. Its button panel holds six toggle buttons (ruler, grid,
// guides, snap to grid, to guides, to the nearest point) and the pointer
// read-out.
//
// Dialog components and tool bars bound to the control register with it
// and are told to refresh (Syncronize) after every change they show, from
// SyncEnv, in registration order. The control neither owns nor frees them;
// a client that goes away unregisters first. Windows only.
#pragma once

#include "lintrova/drawing/Lvdrawing.h"

#include <vector>

class TFigure;
class TPanel;
class TSpeedButton;
class TOpenDialog;
class TOpenPictureDialog;

// What the editor calls on a registered dialog component or tool bar.
class TLVEditorClient {
 public:
  virtual void Syncronize() = 0;

 protected:
  ~TLVEditorClient() = default;
};

enum TTraceState {
  tsSelect,
  tsLine,
  tsRect,
  tsEllipse,
  tsCircle,
  tsElpArc,
  tsArc1,
  tsBezier,
  tsPolyLine,
  tsPolygon,
  tsText,
  tsKnife,
  tsRotate,
  tsZoom,
  tsNone
};

enum TTraceLineState { lsBoth, lsVert, lsHorz };

class TLintrova : public TLVDrawing {
  VCL_DECLARE_CLASS(TLintrova)
 public:
  explicit TLintrova(TComponent* AOwner);
  ~TLintrova() override;

  // Registration does not check for duplicates; unregistering removes the
  // first occurrence and ignores an absent client.
  void RegisterDlg(TLVEditorClient* Dialog);
  void UnRegisterDlg(TLVEditorClient* Dialog);
  void RegisterBar(TLVEditorClient* Bar);
  void UnRegisterBar(TLVEditorClient* Bar);
  const std::vector<TLVEditorClient*>& DialogList() const {
    return FDialogList;
  }
  const std::vector<TLVEditorClient*>& BarList() const { return FBarList; }

  // Copies of the rectangular-array tool along x and y; 0 counts as 1.
  int ArrayColumns = 0;
  int ArrayRows = 0;

  TTraceState TraceState() const { return FTraceState; }
  int ClickCount() const { return FClickCount; }
  TFigure* TraceFigure() const { return FTraceFigure.get(); }
  TSpeedButton* SnapButtons(int I) const { return FSnapButtons.at(I - 1); }
  TPanel* XReadout() const { return FXReadout; }
  TPanel* YReadout() const { return FYReadout; }

  // Buttons 1..6 take the view options' state, then every registered
  // dialog and bar refreshes.
  void SyncEnv() override;
  void MSPush(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
              int Y) override;
  void MSTrace(TObject* Sender, TShiftState Shift, int X, int Y) override;
  void MSPull(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
              int Y) override;
  void MSDropDrag(TObject* Sender, TObject* Source, int X, int Y) override;
  void MSDragOver(TObject* Sender, TObject* Source, int X, int Y,
                  TDragState State, bool& Accept) override;
  void MSEndDrag(TObject* Sender, TObject* Target, int X, int Y) override {}
  void MSStartDrag(TObject* Sender, TObject*& DragObject) override;
  void MSClick(TObject* Sender) override {}
  void MSDblClick(TObject* Sender) override;
  void MSLeave(TObject* Sender) override {}
  // Ends any action under way.
  void ResetActions() override;

  void EndOfAction(int X, int Y, TShiftState Shift);
  void StartModification();
  void TraceModification(int X, int Y);
  void EndModification(int X, int Y);
  void optionsclicked(TObject* Sender);

 protected:
  void FontChanged() override;

 private:
  std::vector<TSpeedButton*> FSnapButtons;  // owned as components
  TTraceState FTraceState = tsNone;
  std::unique_ptr<TFigure> FTraceFigure;
  int FClickCount = 0;
  TPoint FFirstPoint{0, 0};
  std::vector<TLVEditorClient*> FDialogList;
  std::vector<TLVEditorClient*> FBarList;
  TPanel* FStatusPanel = nullptr;
  TPanel* FXReadout = nullptr;
  TPanel* FYReadout = nullptr;
  TPanel* FThirdReadout = nullptr;
  TPanel* FFillPanel = nullptr;
};
