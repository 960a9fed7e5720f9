// The one drag of the UI thread, shared by the controls that start it, the
// window that holds the mouse for it and the controls it passes over.
#pragma once

#include "platform/vcl/ui/Types.h"

class TControl;

namespace vcl_detail {

struct DragInfo {
  TControl* Source = nullptr;
  HWND Capture = nullptr;  // the window holding the mouse for the drag
  bool Started = false;    // past the threshold, DoStartDrag done
  TPoint StartPos;         // screen position of the press
  int Threshold = 5;
  TControl* Target = nullptr;
  bool Accepted = false;
  TPoint Pos;  // last screen position
};
extern DragInfo gDrag;
extern bool gEndingDrag;      // our own ReleaseCapture is not a cancel
extern TPoint gLastMousePos;  // screen position of the last mouse message

void ShowDragCursor();
void DragTo(const TPoint& P);
void StartDrag();
// Ends the drag: drops when asked and a target accepted, then tells the
// source. The state is cleared first, so handlers may start a new drag.
void DragDone(bool Drop);
// A control going away leaves the drag; the drag ends when it is the source.
void ForgetDragControl(TControl* Control);

}  // namespace vcl_detail
