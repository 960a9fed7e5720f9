/*
 * Carries a drag from its start to the drop. DragTo() finds the control under the mouse and sends
 * it enter, move or leave events; DragDone() delivers the drop and informs the source. Both work
 * on gDrag, which the event handlers can change while they run, so state is cleared before some
 * calls and checked again after others.
 */
#include "platform/vcl/ui/ControlDrag.h"

#include "platform/vcl/ui/TScreen.h"
#include "platform/vcl/ui/TWinControl.h"

namespace vcl_detail {

DragInfo gDrag;
bool gEndingDrag = false;
TPoint gLastMousePos;

namespace {

// The innermost control of this library at screen point P, or null.
TControl* FindDragTarget(const TPoint& P) {
  TWinControl* window = FindControl(WindowFromPoint(ToPOINT(P)));
  if (!window) return nullptr;
  TControl* inner = window->ControlAtPos(window->ScreenToClient(P));
  // Only a control without a window of its own is taken from inside; WindowFromPoint() has already
  // found the windowed one.
  if (inner && !dynamic_cast<TWinControl*>(inner)) return inner;
  return window;
}

}  // namespace

void ShowDragCursor() {
  if (!Screen || !gDrag.Source) return;
  ::SetCursor(
      Screen->Cursors(gDrag.Accepted ? gDrag.Source->DragCursor() : crNoDrop));
}

void DragTo(const TPoint& P) {
  gDrag.Pos = P;
  TControl* target = FindDragTarget(P);
  TObject* source = gDrag.Source;
  if (target != gDrag.Target) {
    if (TControl* old = gDrag.Target) {
      bool ignored = false;
      TPoint q = old->ScreenToClient(P);
      // Cleared before the leave event, so a handler that looks at the drag no longer finds the
      // old target in it.
      gDrag.Target = nullptr;
      old->DragOver(source, q.X, q.Y, dsDragLeave, ignored);
    }
    gDrag.Target = target;
    gDrag.Accepted = false;
    if (target) {
      TPoint q = target->ScreenToClient(P);
      target->DragOver(source, q.X, q.Y, dsDragEnter, gDrag.Accepted);
    }
  } else if (target) {
    TPoint q = target->ScreenToClient(P);
    // Acceptance is asked for anew at each position; a yes from the previous move does not carry
    // over.
    gDrag.Accepted = false;
    target->DragOver(source, q.X, q.Y, dsDragMove, gDrag.Accepted);
  }
  if (gDrag.Target != target) gDrag.Accepted = false;  // target went away
  ShowDragCursor();
}

void StartDrag() {
  // Set before the handler runs, so a DragDone() called from inside it still reports the end to
  // the source.
  gDrag.Started = true;
  TObject* object = nullptr;
  gDrag.Source->DoStartDrag(object);
}

void DragDone(bool Drop) {
  DragInfo d = gDrag;
  gDrag = DragInfo{};
  gEndingDrag = true;
  if (d.Capture && GetCapture() == d.Capture) ReleaseCapture();
  gEndingDrag = false;
  // A press that never became a drag ends here, without any event.
  if (!d.Source || !d.Started) return;
  TControl* target = (Drop && d.Accepted) ? d.Target : nullptr;
  TPoint q = target ? target->ScreenToClient(d.Pos) : TPoint(0, 0);
  if (target) target->DragDrop(d.Source, q.X, q.Y);
  d.Source->DoEndDrag(target, q.X, q.Y);
}

void ForgetDragControl(TControl* Control) {
  if (gDrag.Target == Control) {
    gDrag.Target = nullptr;
    gDrag.Accepted = false;
  }
  if (gDrag.Source == Control) {
    // With the source cleared, DragDone() only resets the state and releases the mouse; it calls
    // nothing on the dying control.
    gDrag.Source = nullptr;
    DragDone(false);
  }
}

}  // namespace vcl_detail
