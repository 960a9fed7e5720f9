// The demo form in this process: the mouse rests on each button in turn and
// the hint window must appear with the measured size below the cursor. The
// mouse and the hint's pause are messages, not time.
#include "tiplume/Utiplume.h"

#include "platform/vcl/ui/UiTestSupport.h"
#include "tiplume/DrawMarkup.h"

#include <gtest/gtest.h>

namespace {

class DemoFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    ui_test::HintsOnMessagesOnly();
    Application->CreateForm(Form1);
    Form1->Show();
    Application->ProcessMessages();
  }
  void TearDown() override {
    FinalizeVclUi();
    Form1 = nullptr;
  }

  // The mouse comes to rest on the button until the hint's pause is over
  // (by messages: UiTestSupport.h); the shown hint window, or null.
  THintWindow* RestOn(TButton* b, TPoint& cursor) {
    cursor = b->ClientToScreen(TPoint(b->Width() / 2, b->Height() / 2));
    return ui_test::RestOn(b);
  }
  std::pair<int, int> Expected(const String& text) {
    TBitmap bmp;
    bmp.SetSize(10, 10);
    bmp.Canvas()->Font()->Assign(*Form1->HTMLHint1->Font());
    String anchor;
    int w, h;
    DrawMarkup(bmp.Canvas(), text, TRect(0, 0, Screen->Width() - 6, 0),
               Form1->ImageList1, 0, 0, true, true, false, 1.0, 0xFF0000,
               anchor, w, h);
    return {w, h};
  }
};

TEST_F(DemoFormTest, FormAsDesigned) {
  EXPECT_EQ(Form1->Caption(), "HTML Hint test");
  EXPECT_EQ(Form1->Width(), 270);
  EXPECT_EQ(Form1->Height(), 128);
  EXPECT_TRUE(Form1->ShowHint());
  TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
  const char* captions[] = {"Hint 1", "Hint 2", "Hint 3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->Caption(), captions[i]);
    EXPECT_EQ(buttons[i]->BoundsRect(), Bounds(88, 8 + 32 * i, 75, 25));
    char text[32] = {};
    GetWindowTextA(buttons[i]->Handle(), text, sizeof text);
    EXPECT_STREQ(text, captions[i]);
  }
  EXPECT_EQ(Form1->HTMLHint1->Images(), Form1->ImageList1);
  EXPECT_EQ(Form1->ImageList1->Count(), 2);
}

TEST_F(DemoFormTest, EachButtonShowsItsHintBelowTheCursor) {
  TButton* buttons[] = {Form1->Button1, Form1->Button2, Form1->Button3};
  for (TButton* b : buttons) {
    TPoint cursor;
    THintWindow* w = RestOn(b, cursor);
    ASSERT_NE(w, nullptr) << b->Name() << ": no hint after the pause";
    EXPECT_EQ(w->Caption(), GetShortHint(b->Hint())) << b->Name();
    EXPECT_EQ(w->ClassType(), THTMLHintWindow::StaticClass());
    EXPECT_EQ(ShownHintControl, b);
    auto size = Expected(b->Hint());
    RECT r;
    GetWindowRect(w->Handle(), &r);
    EXPECT_EQ(r.right - r.left, size.first + 6) << b->Name();
    EXPECT_EQ(r.bottom - r.top, size.second + 4) << b->Name();
    TCursorMask mask;
    int below = Mouse->CurrentCursorMask(mask) ? CursorShapeBottom(mask) : 32;
    EXPECT_EQ(r.left, cursor.X) << b->Name();
    EXPECT_EQ(r.top, cursor.Y + below) << b->Name();
    EXPECT_GT(below, 0) << "the cursor shape should reach below its hot spot";
  }
}

TEST_F(DemoFormTest, FirstHintShowsImageThenCentredRedWord) {
  TPoint cursor;
  THintWindow* w = RestOn(Form1->Button1, cursor);
  ASSERT_NE(w, nullptr);
  UpdateWindow(w->Handle());
  RECT r;
  GetWindowRect(w->Handle(), &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  HDC dc = GetDC(w->Handle());
  // Image 0 (the yellow warning sign) at the markup origin (3, 2).
  int yellow = 0;
  for (int y = 2; y < 18; ++y)
    for (int x = 3; x < 19; ++x)
      if (GetPixel(dc, x, y) == RGB(255, 255, 0)) ++yellow;
  EXPECT_GT(yellow, 20);
  // The red word lies below the first line and around the middle.
  int first = std::max(16, [] {
    TBitmap bmp;
    bmp.SetSize(1, 1);
    bmp.Canvas()->Font()->Assign(*Form1->HTMLHint1->Font());
    return bmp.Canvas()->TextHeight("gh");
  }());
  int left = width, right = -1, top = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
      }
    }
  ReleaseDC(w->Handle(), dc);
  ASSERT_GE(right, 0) << "no red pixels";
  EXPECT_GE(top, 2 + first);
  // Centred in the markup area (3 .. width), which is 3 wider than the text.
  EXPECT_NEAR((left + right) / 2.0, (3 + width) / 2.0, 4);
}

}  // namespace
