// What the Windows demo programs share: screenshots saved as bitmap files,
// letting queued paints reach the screen, the restart inside a Wine desktop
// window, tool bars docked to an editor and block files written. Only the demos include it (every demo/*.cpp is a program
// of its own, so the shared code lives here, inline).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lintrova/control/Lintrova.h"
#include "lintrova/drawing/PixelImage.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"

namespace demo {

// The screen's pixels of r (screen coordinates), rows from the top, each
// 0xRRGGBB. ok, when given, tells whether the copy from the screen worked.
inline std::vector<std::uint32_t> GrabScreen(const RECT& r,
                                             bool* ok = nullptr) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  TBitmap shot;
  shot.SetSize(w, h);
  HDC screen = GetDC(nullptr);
  const bool copied = BitBlt(shot.Canvas()->Handle(), 0, 0, w, h, screen,
                             r.left, r.top, SRCCOPY) != FALSE;
  ReleaseDC(nullptr, screen);
  GdiFlush();
  if (ok) *ok = copied;
  std::vector<std::uint32_t> pixels(shot.Bits(), shot.Bits() + w * h);
  for (std::uint32_t& c : pixels) c &= 0xFFFFFF;
  return pixels;
}

// w x h pixels as GrabScreen gives them, saved as a bitmap file.
inline void SavePixels(const std::vector<std::uint32_t>& pixels, int w, int h,
                       const std::string& path) {
  TPixelImage out;
  out.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.SetPixel(x, y, pixels[y * w + x]);
  out.SaveToFile(path);
}

// The screen's pixels of r saved as a bitmap file; false when they could
// not be copied from the screen (the file is written all the same).
inline bool SaveScreen(const RECT& r, const std::string& path) {
  bool ok = false;
  const std::vector<std::uint32_t> pixels = GrabScreen(r, &ok);
  SavePixels(pixels, r.right - r.left, r.bottom - r.top, path);
  return ok;
}

// A window with its frame as the screen shows it.
inline bool SaveWindow(HWND window, const std::string& path) {
  RECT r;
  GetWindowRect(window, &r);
  return SaveScreen(r, path);
}

// Lets the queued messages (paints, timers, posted input) run: each round
// handles what is waiting, and handling it may queue more.
inline void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) Application->ProcessMessages();
}

// Paints the window now, frame and child windows included.
inline void RedrawAll(HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Paints the window now and, once ten rounds of messages have passed,
// saves it with its frame.
inline bool RepaintAndSaveWindow(HWND window, const std::string& path) {
  RedrawAll(window);
  Pump(10);
  return SaveWindow(window, path);
}

// Top-level windows have frames (and the screen its full size) only inside
// a Wine desktop window. Starts this program again with "--inside" in a
// 1024 x 768 desktop named desktop, waits for it and gives back in text
// what that run wrote to the file log (deleted first, so a run that wrote
// nothing gives ""); args, when given, follow "--inside" on the command
// line. False, said on stdout, when the desktop did not start.
// The desktop takes the whole screen: Wine keeps its size as the screen's
// for the programs started after this one.
inline bool RunInDesktop(const char* desktop, const char* log,
                         std::string& text, const std::string& args = "") {
  DeleteFileA(log);
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string cmd = std::string("explorer.exe /desktop=") + desktop +
                    ",1024x768 \"" + self + "\" --inside" + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi)) {
    std::printf("could not start the desktop: error %lu\n", GetLastError());
    return false;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::ifstream in(log);
  text.assign(std::istreambuf_iterator<char>(in),
              std::istreambuf_iterator<char>());
  return true;
}

// The docks of a form with tool bars: "TopDock" along its top edge and
// "LeftDock" along its left edge, both owned by the form.
struct Docks {
  TLVDock* top;
  TLVDock* left;
};

inline Docks AddDocks(TForm* form) {
  auto* top = new TLVDock(form);
  top->SetName("TopDock");
  top->SetParent(form);
  auto* left = new TLVDock(form);
  left->SetName("LeftDock");
  left->SetPosition(dpLeft);
  left->SetParent(form);
  return {top, left};
}

// A tool bar of type Bar owned by form, named and captioned name, shown
// docked to dock in row and bound to control.
template <class Bar>
Bar* DockBar(TForm* form, TLintrova* control, const char* name, TLVDock* dock,
             int row) {
  auto* bar = new Bar(form);
  bar->SetName(name);
  bar->SetCaption(name);
  bar->SetNotOnScreen(false);
  bar->SetDockRow(row);
  bar->SetDockedTo(dock);
  bar->SetControl(control);
  return bar;
}

// A block file in the block text format: make(layer) draws figures as a
// block on a scratch layer, and the last block made is written to path.
template <class F>
void WriteBlock(const std::string& path, F make) {
  TLayer layer("make");
  make(layer);
  TStringList lines;
  layer.Blocks.back()->GetSourceText(lines);
  lines.SaveToFile(path);
}

}  // namespace demo
