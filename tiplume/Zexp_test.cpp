/*
 * Shows the demo form, rests the mouse on its first button in real time and prints the hint
 * window's rectangle with pixels read from the screen and from the window, for comparison by eye.
 */
#include "tiplume/Utiplume.h"
#include <gtest/gtest.h>
#include <cstdio>
TEST(Zexp, Screen) {
  InitializeVclUi();
  Application->CreateForm(Form1);
  Form1->Show();
  TButton* b = Form1->Button1;
  Mouse->SetCursorPos(b->ClientToScreen(TPoint(30, 10)));
  DWORD start = GetTickCount();
  // Messages must keep flowing during the wait, or the program could not react to the mouse and
  // bring up the hint.
  while (GetTickCount() - start < 2500) { Application->ProcessMessages(); Sleep(20); }
  THintWindow* w = Application->HintWindow();
  RECT r; GetWindowRect(w->Handle(), &r);
  HDC sdc = GetDC(nullptr);
  HDC wdc = GetDC(w->Handle());
  fprintf(stderr, "rect %ld %ld %ld %ld screen %06lx %06lx window %06lx %06lx vis %d\n", r.left, r.top, r.right, r.bottom,
    GetPixel(sdc, r.left + 1, r.top + 1), GetPixel(sdc, r.left + 40, r.top + 5),
    GetPixel(wdc, 1, 1), GetPixel(wdc, 40, 5), IsWindowVisible(w->Handle()));
  ReleaseDC(nullptr, sdc); ReleaseDC(w->Handle(), wdc);
  system("/bin/sh -c \"xwd -root -silent -display :57 > /tmp/exp.xwd\"");
  FinalizeVclUi();
}
