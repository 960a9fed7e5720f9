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
//
// The mouse work (press, move, release, commit, the drag of selections
// and handles) is the edit controller's (EditController.h) and the current
// tool's action (EditAction.h), over the document the drawing holds
// (Document()); the control gives them the window: the tool, the
// read-out, the surface's drag, the dialogs and zooming. Changing the tool
// ends the action under way without committing it. The controller is
// freed before the drawing's document. The document tells of its changes
// through the drawing's listener: a broadcast reaches SyncEnv here, a
// repaint reaches DoSurfacePaint, which draws the rubber band again.
#pragma once

#include "lintrova/drawing/EditAction.h"
#include "lintrova/drawing/EditController.h"
#include "lintrova/control/Lvdrawing.h"

#include <vector>

class TFigure;
class TBlockObj;
class TPanel;
class TSpeedButton;
class TOpenDialog;
class TOpenPictureDialog;

// The rubber band being traced, as the action under way shows it: the
// polygon tools trace as tsPolyLine, the select, zoom and scale tools as
// tsRect, the transforms as tsLine; the other states are never shown.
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

// What the editor calls on a registered dialog component or tool bar.
class TLVEditorClient {
 public:
  virtual void Syncronize() = 0;

 protected:
  ~TLVEditorClient() = default;
};

class TLintrova : public TLVDrawing, private TEditorWindow {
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

  TTraceState TraceState() const;
  int ClickCount() const { return FEditor.ClickCount(); }
  TFigure* TraceFigure() const { return FEditor.TraceFigure(); }
  TSpeedButton* SnapButtons(int I) const { return FSnapButtons.at(I - 1); }
  TPanel* XReadout() const { return FXReadout; }
  TPanel* YReadout() const { return FYReadout; }
  TOpenDialog* BlockOpenDialog() const { return FBlockOpenDialog; }
  TOpenPictureDialog* PictureOpenDialog() const { return FPictureOpenDialog; }
  // The rubber band is on the screen (drawn an odd number of times).
  bool TraceShown() const { return FEditor.TraceShown(); }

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
  // A drag of the surface that was not dropped on it (cancelled, or
  // dropped elsewhere) takes its rubber band away.
  void MSEndDrag(TObject* Sender, TObject* Target, int X, int Y) override;
  void MSStartDrag(TObject* Sender, TObject*& DragObject) override;
  void MSClick(TObject* Sender) override {}
  void MSDblClick(TObject* Sender) override;
  void MSLeave(TObject* Sender) override {}
  // Ends any action under way.
  void ResetActions() override;

  void EndOfAction(int X, int Y, TShiftState Shift) {
    FEditor.EndOfAction(X, Y, Shift.Contains(ssShift));
  }
  void StartModification() { FEditor.StartModification(); }
  void TraceModification(int X, int Y) { FEditor.TraceModification(X, Y); }
  void EndModification(int X, int Y) { FEditor.EndModification(X, Y); }
  void optionsclicked(TObject* Sender);

  // Repaints the page and then the rubber band of the action under way.
  void DoSurfacePaint(TObject* Sender) override;

 protected:
  void FontChanged() override;

 private:
  // ---- the window the controller edits in ----
  TLVTool EditTool() const override { return ToolIdx(); }
  int& ArrayColumnCount() override { return ArrayColumns; }
  int& ArrayRowCount() override { return ArrayRows; }
  void ShowPointer(int X, int Y) override;
  void ArmSurfaceDrag() override;
  void BeginSurfaceDrag() override;
  void CancelSurfaceDrag() override;
  bool AskText(const std::string& Prompt, std::string& Text) override;
  void InsertBlockDialog(int X, int Y) override;
  void InsertPictureDialog(int X, int Y) override;
  void ZoomToArea(const TRect& R) override { ZoomArea(R); }

  std::vector<TSpeedButton*> FSnapButtons;  // owned as components
  std::vector<TLVEditorClient*> FDialogList;
  std::vector<TLVEditorClient*> FBarList;
  TPanel* FStatusPanel = nullptr;
  TPanel* FXReadout = nullptr;
  TPanel* FYReadout = nullptr;
  TPanel* FThirdReadout = nullptr;
  TPanel* FFillPanel = nullptr;
  TOpenDialog* FBlockOpenDialog = nullptr;  // owned as components
  TOpenPictureDialog* FPictureOpenDialog = nullptr;
  TEditController FEditor{Document(), *this, ProcessEditorState()};
};
