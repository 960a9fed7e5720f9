// List box items and selection, kept across a re-created window, and
// owner-drawn items.
#include "platform/vcl/ui/TListBox.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/StdCtrlsTestSupport.h"

namespace {

using ui_test::StdCtrlsTest;

// Reads the text back from the native control, not from Items(), so a check proves that a change
// reached the window. LB_GETTEXT is told no buffer size, so the item must fit in 255 characters
// plus the NUL.
std::string ItemText(TListBox* l, int i) {
  char text[256] = {};
  SendMessageA(l->Handle(), LB_GETTEXT, static_cast<WPARAM>(i),
               reinterpret_cast<LPARAM>(text));
  return text;
}

TEST_F(StdCtrlsTest, ListBoxItemsAndSelection) {
  auto* l = new TListBox(form);
  TObject tag;
  l->SetSorted(true);
  TStrings* items = l->Items();
  items->Add("pear");
  items->AddObject("Apple", &tag);
  items->Add("fig");
  l->SetItemIndex(2);  // before the window
  l->SetParent(form);
  l->SetBounds(10, 10, 150, 120);
  ASSERT_EQ(items->Count(), 3);
  // Case is ignored in the order: pear, Apple, fig becomes Apple, fig, pear. Index 2, set before
  // there was a window, is therefore pear, and the object has moved with its string.
  EXPECT_EQ(items->Strings(0), "Apple");
  EXPECT_EQ(items->Objects(0), &tag);
  EXPECT_EQ(l->ItemIndex(), 2);
  EXPECT_EQ(SendMessageA(l->Handle(), LB_GETCOUNT, 0, 0), 3);

  int clicks = 0, doubles = 0;
  l->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  l->OnDblClick = TNotifyEvent::FromFunction([&](TObject*) { ++doubles; });
  l->SetItemIndex(0);
  EXPECT_EQ(clicks, 0);  // code selecting is no click
  TRect r = l->ItemRect(1);
  // Half way down item 1, so the click hits it whatever the item height is.
  LPARAM at = MAKELPARAM(r.Left + 5, (r.Top + r.Bottom) / 2);
  PostMessageA(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, at);
  // The posted clicks only wait in the queue; nothing has changed until they are dispatched here.
  Application->ProcessMessages();
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
  PostMessageA(l->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(l->ItemAtPos(TPoint(r.Left + 5, r.Top + 1), true), 1);
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 115), true), -1);
  EXPECT_EQ(l->ItemAtPos(TPoint(5, 115), false), 3);

  // Deleting before the selection moves it; deleting it clears it.
  items->Delete(0);
  // The click left fig selected at 1; with Apple gone, fig is item 0.
  EXPECT_EQ(l->ItemIndex(), 0);
  EXPECT_EQ(items->Strings(0), "fig");
  items->Insert(0, "zebra");  // where asked, even when sorted
  EXPECT_EQ(l->ItemIndex(), 1);
  // Replaces fig in place: the list is now zebra, date, pear, with no new sorting and the
  // selection kept.
  items->SetStrings(1, "date");
  EXPECT_EQ(l->ItemIndex(), 1);
  EXPECT_EQ(ItemText(l, 1), "date");
  items->Delete(1);
  EXPECT_EQ(l->ItemIndex(), -1);
  EXPECT_THROW(items->Strings(5), EStringListError);
  EXPECT_THROW(l->Selected(5), EListError);

  // Several selected, kept across a new window.
  items->SetText("a\nb\nc\nd");
  l->SetMultiSelect(true);
  l->SetSelected(1, true);
  l->SetSelected(3, true);
  EXPECT_EQ(l->SelCount(), 2);
  l->SetBorderStyle(bsNone);
  EXPECT_EQ(l->SelCount(), 2);
  EXPECT_TRUE(l->Selected(3));
  EXPECT_FALSE(l->Selected(2));
  l->Clear();
  EXPECT_EQ(l->Count(), 0);
  EXPECT_EQ(l->ItemIndex(), -1);
}

// Owner-drawn items are drawn by OnDrawItem with their state.
TEST_F(StdCtrlsTest, OwnerDrawListBox) {
  auto* l = Make<TListBox>();
  l->SetStyle(lbOwnerDrawFixed);
  // Differs from the default of 16, so the height checks show that the setting took effect.
  l->SetItemHeight(20);
  l->Items()->SetText("red\ngreen");
  l->SetItemIndex(1);
  std::vector<std::pair<int, bool>> drawn;
  l->OnDrawItem = TDrawItemEvent::FromFunction(
      [&](TWinControl*, int i, const TRect& r, TOwnerDrawState s) {
        EXPECT_EQ(r.Height(), 20);
        drawn.emplace_back(i, s.Contains(odSelected));
      });
  EXPECT_EQ(l->ItemRect(1).Height(), 20);
  UpdateWindow(l->Handle());
  // Forces a full repaint, so items are drawn even if nothing was waiting to be painted.
  InvalidateRect(l->Handle(), nullptr, TRUE);
  UpdateWindow(l->Handle());
  ASSERT_FALSE(drawn.empty());
  bool saw1 = false;
  for (auto [i, selected] : drawn) {
    // An item may be drawn several times; each drawing must carry the right state.
    EXPECT_EQ(selected, i == 1);
    saw1 = saw1 || i == 1;
  }
  // Without this the loop would also pass if item 1 had never been drawn.
  EXPECT_TRUE(saw1);
}

}  // namespace
