/*
 * Lends a control a device context from GetDC: CreateHandle obtains one and enters the canvas in a
 * shared list, FreeHandle gives it back, and FreeDeviceContexts does so for the whole list.
 */
#include "platform/vcl/ui/TControlCanvas.h"

#include "platform/vcl/ui/TWinControl.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<TControlCanvas*>& HeldCanvases() {
  static std::vector<TControlCanvas*> list;
  return list;
}

}  // namespace

TControlCanvas::~TControlCanvas() {
  FreeHandle();
}

void TControlCanvas::CreateHandle() {
  TWinControl* window = dynamic_cast<TWinControl*>(FControl);
  if (!window) window = FControl->Parent();
  if (!window) return;
  HWND hwnd = window->Handle();
  if (!hwnd) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  FWindow = hwnd;
  if (window != FControl) {
    // A control without its own window draws on its parent's, shifted so that (0, 0) is its corner
    // and clipped to its size.
    SetViewportOrgEx(dc, FControl->Left(), FControl->Top(), nullptr);
    IntersectClipRect(dc, 0, 0, FControl->Width(), FControl->Height());
  }
  SetHandle(dc);
  HeldCanvases().push_back(this);
}

void TControlCanvas::FreeHandle() {
  if (!FWindow) return;
  HDC dc = HandleAllocated() ? TCanvas::Handle() : nullptr;
  SetHandle(nullptr);
  if (dc) ReleaseDC(FWindow, dc);
  FWindow = nullptr;
  auto& held = HeldCanvases();
  held.erase(std::remove(held.begin(), held.end(), this), held.end());
}

void TControlCanvas::FreeDeviceContexts() {
  // Works on a copy, because FreeHandle erases from the list.
  std::vector<TControlCanvas*> held = HeldCanvases();
  for (TControlCanvas* c : held) c->FreeHandle();
}
