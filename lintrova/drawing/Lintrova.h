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
// An action (the clicks of one tool, Algorithms of the editor) keeps its
// state once per process: only one editor control of the process is in an
// action at a time. Changing the tool ends the action under way without
// committing it. The rubber band is drawn in exclusive-or mode on the
// surface and drawn again after every repaint, so erasing it always
// restores the page. The handle a drag grabbed is copied at the press
// (figure, block, kind, index); the drop checks that its block is still in
// the drawing before it changes anything.
#pragma once

#include "lintrova/drawing/Lvdrawing.h"

#include <vector>

class TFigure;
class TBlockObj;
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
  TOpenDialog* BlockOpenDialog() const { return FBlockOpenDialog; }
  TOpenPictureDialog* PictureOpenDialog() const { return FPictureOpenDialog; }
  // The rubber band is on the screen (drawn an odd number of times).
  bool TraceShown() const { return FTraceShown; }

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

  void EndOfAction(int X, int Y, TShiftState Shift);
  void StartModification();
  void TraceModification(int X, int Y);
  void EndModification(int X, int Y);
  void optionsclicked(TObject* Sender);
  // Cleans up a drag of the surface that ended elsewhere or was cancelled.

  // Repaints the page and then the rubber band of the action under way.
  void DoSurfacePaint(TObject* Sender) override;

 protected:
  void FontChanged() override;

 private:
  // The rubber band: a new one replaces (and frees) the old one and is
  // drawn at once; Show/HideTrace draw it when it is off or on the screen.
  void NewTrace(TFigure* Figure);
  void ShowTrace();
  void HideTrace();
  void DropTrace();
  // Deselect before a drawing tool's first point, unless Shift holds.
  void DeselectFor(TShiftState Shift);
  void StartArea(int X, int Y);
  TPoint TracePointAt(int I) const;
  // The handle's block and figure are still in the drawing.
  bool HitHandleAlive() const;
  bool AskText(const String& Prompt, String& Text);
  void InsertBlockDialog(int X, int Y);
  void InsertPictureDialog(int X, int Y);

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
  TOpenDialog* FBlockOpenDialog = nullptr;  // owned as components
  TOpenPictureDialog* FPictureOpenDialog = nullptr;
  bool FTraceShown = false;
};
