// TEditController: what the editor control does with the mouse, without
// the window. One state machine per drawing tool traces a rubber band on
// the document's draw engine and ends in the document's operations; the
// grabbed selection or handle is traced while the window drags it and
// changed at the drop. Coordinates are drawing units; the window converts
// and snaps before it calls.
//
// TEditorWindow is the window side: the tool chosen, the pointer read-out,
// the drag of the surface, the text box and file dialogs, zooming. The
// document's own hooks (Refresh, SetSurfaceEngine) repaint and give the
// engine its canvas.
//
// An action (the clicks of one tool) keeps part of its state in a
// TEditorState that every editor of the process shares (ProcessEditorState):
// only one editor of the process is in an action at a time. The controller
// keeps the rubber band, the click count and the first point of an area.
// The rubber band is drawn in exclusive-or mode and drawn again after every
// repaint (Repainted), so erasing it always restores the page. The handle a
// drag grabbed is copied at the press (figure, block, kind, index); the
// drop checks that its block is still in the drawing before it changes
// anything.
//
// Ownership: the controller owns its rubber band; the document, the window
// and the state are borrowed and must outlive it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lintrova/drawing/Lvtypesutils.h"

class TFigure;
class TBlockObj;
class TLVDrawingDoc;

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

// The mouse button of a release (the polygon tools tell them apart).
enum TEditButton { ebLeft, ebRight, ebMiddle };

class TEditorWindow {
 public:
  virtual TLVTool EditTool() const = 0;
  // The copies of the rectangular-array tool along x and y, as the window
  // keeps them; the controller turns a 0 into 1 at every release.
  virtual int& ArrayColumnCount() = 0;
  virtual int& ArrayRowCount() = 0;
  virtual void ShowPointer(int X, int Y) = 0;
  // A press armed a drag of the selection or of a handle (the drag
  // cursor); the first move away from the press begins it; CancelSurfaceDrag ends
  // a drag under way without a drop.
  virtual void ArmSurfaceDrag() = 0;
  virtual void BeginSurfaceDrag() = 0;
  virtual void CancelSurfaceDrag() = 0;
  // The text tool's box: false when the user cancels.
  virtual bool AskText(const std::string& Prompt, std::string& Text) = 0;
  virtual void InsertBlockDialog(int X, int Y) = 0;
  virtual void InsertPictureDialog(int X, int Y) = 0;
  virtual void ZoomToArea(const TRect& R) = 0;

 protected:
  ~TEditorWindow() = default;
};

// The grabbed handle, copied at the press: the layer rebuilds its handles
// at every paint, so the handle object itself may be gone by the drop.
struct THitHandle {
  TFigure* Figure = nullptr;
  TBlockObj* Block = nullptr;
  TModPointType Kind = ptUnDefined;
  int Index = 0;
};

class TEditController;

struct TEditorState {
  TTraceLineState TraceLineState = lsBoth;
  std::vector<TPoint> PolyPoints;
  TPoint PressPoint;
  // The press that follows a double click is not a press of its own.
  bool Skip = false;
  bool DragArmed = false;
  const TEditController* DragOwner = nullptr;  // the editor the press armed
  bool DragHandle = false;
  TPoint DragStart;
  TPoint LastDrag;
  THitHandle HitModPoint;
  // The second point of the rotate and array tools.
  TPoint Second;
  TPoint ScaleCentre;
  TPoint ScaleLast;
  int ScaleStepX = 0;
  int ScaleStepY = 0;
  TRect SelectionRect;
  TRect GroupRect;  // Left, Top, Right, Bottom of the grabbed group
};

// The state every editor control of the process shares.
TEditorState& ProcessEditorState();

class TEditController {
 public:
  TEditController(TLVDrawingDoc& Doc, TEditorWindow& Window,
                  TEditorState& State);
  ~TEditController();
  TEditController(const TEditController&) = delete;
  TEditController& operator=(const TEditController&) = delete;

  TTraceState TraceState() const { return FTraceState; }
  int ClickCount() const { return FClickCount; }
  TFigure* TraceFigure() const { return FTraceFigure.get(); }
  // The rubber band is on the surface (drawn an odd number of times).
  bool TraceShown() const { return FTraceShown; }
  TEditorState& State() const { return FState; }

  void Press(bool Shift, int X, int Y);
  void Move(int X, int Y);
  void Release(TEditButton Button, bool Shift, int X, int Y);
  // The drag of the surface: it starts (the selection's rectangle or the
  // handle's figure becomes the rubber band), moves over the surface, is
  // dropped on it, or ends elsewhere (the band goes).
  void StartDrag();
  void DragOver(int X, int Y);
  void Drop(int X, int Y);
  void DragEndedElsewhere();
  // Asks for the new text of each selected text under the last press.
  void DoubleClick();
  // The page was painted anew under the rubber band: put it back on.
  void Repainted();
  // Ends any action under way without committing it.
  void ResetActions();

  // The tool's commit: the document operation of the traced points.
  void EndOfAction(int X, int Y, bool Shift);
  void StartModification();
  void TraceModification(int X, int Y);
  void EndModification(int X, int Y);

 private:
  // The commit of each tool: a table of small handlers (EditController.cpp).
  struct TCommit;
  struct TToolCommit {
    TLVTool Tool;
    void (*Commit)(TEditController& Editor, const TCommit& Action);
  };
  static const TToolCommit kCommits[];

  // A new rubber band replaces (and frees) the old one and is drawn at
  // once; Show/HideTrace draw it when it is off or on the surface.
  void NewTrace(TFigure* Figure);
  void ShowTrace();
  void HideTrace();
  void DropTrace();
  void DeselectFor(bool Shift);
  void StartArea(int X, int Y);
  TPoint TracePointAt(int I) const;
  // The handle's block and figure are still in the drawing.
  bool HitHandleAlive() const;

  TLVDrawingDoc& FDoc;
  TEditorWindow& FWindow;
  TEditorState& FState;
  TTraceState FTraceState = tsNone;
  std::unique_ptr<TFigure> FTraceFigure;
  int FClickCount = 0;
  TPoint FFirstPoint{0, 0};
  bool FTraceShown = false;
};
