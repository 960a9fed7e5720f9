// TEditController: what the editor control does with the mouse, without
// the window. Each drawing tool is an edit action (EditAction.h), made for
// the tool when it is first used after a change; the window sends the
// press, the moves and the releases to the current action, which traces a
// rubber band on the document's draw engine and ends in the document's
// operations. The grabbed selection or handle is traced while the window
// drags it and changed at the drop (SurfaceDrag.h). Coordinates are
// drawing units; the window converts and snaps before it calls.
//
// TEditorWindow is the window side: the tool chosen, the pointer read-out,
// the drag of the surface, the text box and file dialogs, zooming. The
// document's Refresh and SetSurfaceEngine reach the window through the
// document's listener, which repaints and gives the engine its canvas.
//
// What every editor of the process shares is the press and the drag it
// armed (TEditorState, ProcessEditorState): the press point, the skip of
// the press that follows a double click, and the grabbed selection or
// handle. Everything else an action needs is its own.
//
// The rubber bands are drawn in exclusive-or mode and drawn again after
// every repaint (Repainted), so erasing one always restores the page. The
// handle a drag grabbed is copied at the press (figure, block, kind,
// index); the drop checks that its block is still in the drawing before it
// changes anything.
//
// Ownership: the controller owns its actions and their rubber bands; the
// document, the window and the state are borrowed and must outlive it.
#pragma once

#include <memory>
#include <string>

#include "lintrova/drawing/Lvtypesutils.h"

class TFigure;
class TBlockObj;
class TLVDrawingDoc;
class TEditAction;
class TSurfaceDrag;

// The mouse button of a release (the polygon tools tell them apart).
enum TEditButton { ebLeft, ebRight, ebMiddle };

class TEditorWindow {
 public:
  virtual TLVTool EditTool() const = 0;
  // The copies of the rectangular-array tool along x and y, as the window
  // keeps them; the array tool turns a 0 into 1 at each of its releases.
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
  TPoint PressPoint;
  // The press that follows a double click is not a press of its own.
  bool Skip = false;
  bool DragArmed = false;
  const TEditController* DragOwner = nullptr;  // the editor the press armed
  bool DragHandle = false;
  TPoint DragStart;
  TPoint LastDrag;
  THitHandle HitModPoint;
  TRect SelectionRect;
  TRect GroupRect;  // Left, Top, Right, Bottom of the grabbed group
};

// The state every editor control of the process shares.
TEditorState& ProcessEditorState();

// What an action is given: the document, the window, the shared state and
// the editor it works for (the owner of a drag it arms).
struct TEditContext {
  TLVDrawingDoc& Doc;
  TEditorWindow& Window;
  TEditorState& Shared;
  const TEditController* Editor;
};

class TEditController {
 public:
  TEditController(TLVDrawingDoc& Doc, TEditorWindow& Window,
                  TEditorState& State);
  ~TEditController();
  TEditController(const TEditController&) = delete;
  TEditController& operator=(const TEditController&) = delete;

  // The action of the window's current tool, made when the tool was
  // changed since the last one; the press, the moves and the releases go
  // to it.
  TEditAction& Action();
  // The current action, or null when none was made since the last reset.
  const TEditAction* CurrentAction() const { return FAction.get(); }
  int ClickCount() const;
  // The rubber band of the drag under way, else of the action.
  TFigure* TraceFigure() const;
  // A rubber band is on the surface (drawn an odd number of times).
  bool TraceShown() const;
  TEditorState& State() const { return FContext.Shared; }

  // The drag of the surface: it starts (the selection's rectangle or the
  // handle's figure becomes the rubber band), moves over the surface, is
  // dropped on it, or ends elsewhere (the band goes).
  void StartDrag();
  void DragOver(int X, int Y);
  void Drop(int X, int Y);
  void DragEndedElsewhere();
  // Asks for the new text of each selected text under the last press.
  void DoubleClick();
  // The page was painted anew under the rubber bands: put them back on.
  void Repainted();
  // Ends any action under way without committing it.
  void ResetActions();

  // The current tool's commit of the points traced so far.
  void EndOfAction(int X, int Y, bool Shift);
  // The handle drag's rubber figure: made, traced, applied to the figure.
  void StartModification();
  void TraceModification(int X, int Y);
  void EndModification(int X, int Y);

 private:
  TEditContext FContext;
  std::unique_ptr<TEditAction> FAction;
  std::unique_ptr<TSurfaceDrag> FDrag;
};
