// The 32-bit scroll bar in a real window: clamping of position and page
// size, the scroll notifications the parent reflects, and its events.
#include "platform/vcl/ui/TLVScrollBar.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/vcl/ui/TApplication.h"

namespace {

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    bar = new TLVScrollBar(form);
    bar->SetParent(form);
    bar->OnChange = TNotifyEvent::FromFunction([this](TObject*) { ++changes; });
    bar->HandleNeeded();
  }
  void TearDown() override { FinalizeVclUi(); }
  void Send(WPARAM code) {
    SendMessageA(form->Handle(), WM_HSCROLL, code,
                 reinterpret_cast<LPARAM>(bar->Handle()));
  }
  SCROLLINFO Info() {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(bar->Handle(), SB_CTL, &si);
    return si;
  }

  TForm* form = nullptr;
  TLVScrollBar* bar = nullptr;
  int changes = 0;
};

TEST_F(ScrollBarTest, PositionStaysInsideRangeAndPage) {
  EXPECT_EQ(bar->Width(), 121);
  bar->SetPageSize(20);
  bar->SetPosition(500);
  EXPECT_EQ(bar->Position(), 81);  // Max 100 - 20 + 1
  EXPECT_EQ(Info().nPos, 81);
  EXPECT_EQ(Info().nPage, 20u);
  bar->SetPosition(-3);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetParams32(50, 0, 99, 500);  // page cut to the range
  EXPECT_EQ(bar->PageSize(), 100u);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPageSize(1);  // a page of 1 leaves the whole range
  bar->SetPosition(99);
  EXPECT_EQ(bar->Position(), 99);
  EXPECT_EQ(changes, 3);  // 81, 0, 99: the cut page left 0 alone
  bar->SetPosition(99);
  EXPECT_EQ(changes, 3);  // no change, no event
}

TEST_F(ScrollBarTest, MaxBelowMinRaisesAndChangesNothing) {
  bar->SetParams32(10, 0, 50, 5);
  EXPECT_THROW(bar->SetParams32(0, 20, 10, 0), EInvalidOperation);
  EXPECT_THROW(bar->SetMax(-1), EInvalidOperation);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 50);
  EXPECT_EQ(bar->Position(), 10);
  EXPECT_EQ(bar->PageSize(), 5u);
}

TEST_F(ScrollBarTest, ScrollCodesMoveByTheirStepAndStopAtTheEnds) {
  bar->SetParams32(50, 0, 100, 20);
  bar->SetSmallChange(3);
  bar->SetLargeChange(25);
  struct {
    WPARAM code;
    int expected;
  } cases[] = {{SB_LINEDOWN, 53}, {SB_LINEUP, 50},    {SB_PAGEDOWN, 75},
               {SB_PAGEDOWN, 81}, {SB_TOP, 0},        {SB_LINEUP, 0},
               {SB_BOTTOM, 81},   {SB_ENDSCROLL, 81}, {SB_PAGEUP, 56}};
  for (const auto& c : cases) {
    Send(c.code);
    EXPECT_EQ(bar->Position(), c.expected) << c.code;
  }
  // OnScroll sees the code and may change the new position.
  TScrollCode seen = scEndScroll;
  bar->OnScroll =
      TScrollEvent::FromFunction([&](TObject*, TScrollCode code, int& pos) {
        seen = code;
        pos = 7;
      });
  Send(SB_PAGEDOWN);
  EXPECT_EQ(seen, scPageDown);
  EXPECT_EQ(bar->Position(), 7);
}

TEST_F(ScrollBarTest, FullThirtyTwoBitRangeWithoutOverflow) {
  bar->SetParams32(INT_MAX, INT_MIN, INT_MAX, 0);
  EXPECT_EQ(bar->Position(), INT_MAX);
  bar->SetLargeChange(INT_MAX);
  Send(SB_PAGEDOWN);
  EXPECT_EQ(bar->Position(), INT_MAX);
  bar->SetPosition(INT_MIN);
  Send(SB_PAGEUP);
  EXPECT_EQ(bar->Position(), INT_MIN);
  // A page beyond a range of more than 2^31 values is cut to the range,
  // which leaves only Min as a position.
  bar->SetParams32(5, -10, INT_MAX, 4000000000u);
  EXPECT_EQ(bar->PageSize(), 2147483658u);
  EXPECT_EQ(bar->Position(), -10);
  Send(SB_PAGEDOWN);
  EXPECT_EQ(bar->Position(), -10);
}

TEST_F(ScrollBarTest, KindExchangesTheSidesAndRecreatesTheWindow) {
  int w = bar->Width(), h = bar->Height();
  bar->SetPosition(30);
  bar->SetKind(sbVertical);
  EXPECT_EQ(bar->Width(), h);
  EXPECT_EQ(bar->Height(), w);
  ASSERT_TRUE(bar->HandleAllocated());
  EXPECT_TRUE(GetWindowLongA(bar->Handle(), GWL_STYLE) & SBS_VERT);
  EXPECT_EQ(Info().nPos, 30);
  SendMessageA(form->Handle(), WM_VSCROLL, SB_LINEDOWN,
               reinterpret_cast<LPARAM>(bar->Handle()));
  EXPECT_EQ(bar->Position(), 31);
}

}  // namespace
