// A form with an editor for the tool-bar tests, and helpers that press a
// bar's buttons the way the user does (mouse messages to the bar's window)
// and compare glyphs with their resources.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lintrova/control/Lintrova.h"
#include "lintrova/ui/BarBase.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TForm.h"
#include "lintrova/drawing/PixelImage.h"

namespace bars_test {

class BarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 640, 480);
    ed = new TLintrova(form);
    ed->SetBounds(0, 0, 620, 440);
    ed->SetParent(form);
    form->Show();
    Pump();
  }
  void TearDown() override { FinalizeVclUi(); }
  static void Pump() { Application->ProcessMessages(); }

  template <class Bar>
  Bar* MakeBar(TLintrova* Editor) {
    auto* bar = new Bar(form);
    bar->SetNotOnScreen(false);
    if (Editor) bar->SetControl(Editor);
    Pump();
    return bar;
  }

  TForm* form = nullptr;
  TLintrova* ed = nullptr;
};

// A left press and release in the middle of a button placed on a bar,
// posted to the bar's window; PostMouseClick leaves them queued (behind
// them a test may queue the answers to a modal window the click opens).
inline void PostMouseClick(TSpeedButton* B) {
  HWND h = B->Parent()->Handle();
  LPARAM at =
      MAKELPARAM(B->Left() + B->Width() / 2, B->Top() + B->Height() / 2);
  PostMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(h, WM_LBUTTONUP, 0, at);
}

inline void ClickByMouse(TSpeedButton* B) {
  ASSERT_NE(B->Parent(), nullptr);
  PostMouseClick(B);
  Application->ProcessMessages();
}

// The user's way for a placed button; Click() for one the bar keeps off.
inline void Press(TSpeedButton* B) {
  if (B->Parent())
    ClickByMouse(B);
  else
    B->Click();
}

inline bool SamePixels(TBitmap& A, TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.Empty())
    return false;
  for (int i = 0; i < A.Width() * A.Height(); ++i)
    if ((A.Bits()[i] & 0xFFFFFF) != (B.Bits()[i] & 0xFFFFFF)) return false;
  return true;
}

// The button's glyph is the picture of resource Name.
inline bool HasGlyph(TSpeedButton* B, const std::string& Name) {
  TBitmap want;
  want.LoadFromResourceName(Name);
  return want.Width() == 16 && want.Height() == 16 &&
         SamePixels(*B->Glyph(), want);
}

// The same drawing in any editor: on the base layer two rectangles, an arc
// and a picture; on a second layer "Second" one rectangle. Nothing is
// selected and the base layer is active.
inline void BuildScene(TLintrova* E) {
  const char* picture = "bars_test_picture.bmp";
  TPixelImage img;
  img.SetSize(8, 4, 0xFFFFFF);
  img.SetPixel(0, 0, 0xFF0000);  // one corner marked, so flips show
  img.SaveToFile(picture);
  E->Rectangle(0, 100, 100, 600, 400, 1, psSolid, clBlack, bsClear, clWhite);
  E->Rectangle(0, 1000, 800, 1300, 1500, 2, psSolid, clRed, bsClear, clWhite);
  E->Arc(0, 2000, 2000, 300, 2300, 2000, 2000, 2300, 1, psSolid, clBlue,
         bsClear, clWhite, 0);
  E->InsertBitmap(0, 2500, 500, picture);
  int second = E->NewLayer("Second");
  E->Rectangle(second, 300, 2500, 700, 2900, 1, psSolid, clGreen, bsClear,
               clWhite);
  E->DeselectAll(0);
  E->setActiveLayer(0);
}

// The first rectangle of the scene alone.
inline void SelectFirst(TLintrova* E) {
  E->SelectWithInArea(0, TRect(50, 450, 650, 50), false);
}

inline std::string Source(TLintrova* E) {
  TStringList lines;
  E->GetSourceText(lines);
  return lines.Text();
}

// "" for equal texts, else the first line that differs in each.
inline std::string Diff(const std::string& A, const std::string& B) {
  if (A == B) return "";
  TStringList a, b;
  a.SetText(A);
  b.SetText(B);
  for (int i = 0;; ++i) {
    String x = i < a.Count() ? a[i] : "<end>";
    String y = i < b.Count() ? b[i] : "<end>";
    if (x != y) return "line " + std::to_string(i + 1) + ": " + x + " | " + y;
  }
}

}  // namespace bars_test
