// A group box holds and frames its children; labels size to their caption.
#include "platform/vcl/ui/TGroupBox.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/StdCtrlsTestSupport.h"
#include "platform/vcl/ui/TLabel.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using ui_test::StdCtrlsTest;
using ui_test::WindowText;

// Checks the child area of a group box first, then a label's sizing, alignment style, clicks and
// background colour.
TEST_F(StdCtrlsTest, GroupBoxAndLabel) {
  auto* box = Make<TGroupBox>();
  box->SetBounds(10, 10, 200, 100);
  box->SetCaption("Frame");
  auto* inside = Make<TPanel>(box);
  // Client alignment fills what AdjustClientRect leaves, so the panel must start below the caption
  // line and end above the lower edge of the 100 pixel box.
  inside->SetAlign(alClient);
  EXPECT_GT(inside->Top(), 0);
  EXPECT_LT(inside->Top() + inside->Height(), 100);
  EXPECT_GT(inside->Left(), 0);

  auto* l = Make<TLabel>();
  l->SetCaption("A");
  int narrow = l->Width();
  l->SetCaption("A much longer caption");
  EXPECT_GT(l->Width(), narrow);
  EXPECT_GT(l->Height(), 0);
  // From here the width is the caller's, and a longer caption must leave it at 30.
  l->SetAutoSize(false);
  l->SetWidth(30);
  l->SetCaption("Another long caption");
  EXPECT_EQ(l->Width(), 30);
  l->SetAlignment(taRightJustify);
  EXPECT_TRUE(GetWindowLongA(l->Handle(), GWL_STYLE) & SS_RIGHT);
  EXPECT_EQ(WindowText(l->Handle()), "Another long caption");
  int clicks = 0;
  l->OnClick = TNotifyEvent::FromFunction([&](TObject*) { ++clicks; });
  // The press and release are posted, so the click is counted only once ProcessMessages has
  // dispatched them.
  PostMessageA(l->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(l->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  Application->ProcessMessages();
  EXPECT_EQ(clicks, 1);
  // The label paints on its parent's colour.
  form->SetColor(clRed);
  HDC dc = GetDC(l->Handle());
  // Sends the colour request a static control makes of its parent when painting, so the answer can
  // be examined without a repaint. The form must set the context's background colour and return a
  // brush of the same colour.
  LRESULT brush = SendMessageA(form->Handle(), WM_CTLCOLORSTATIC,
                               reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(l->Handle()));
  EXPECT_EQ(GetBkColor(dc), RGB(255, 0, 0));
  ReleaseDC(l->Handle(), dc);
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, RGB(255, 0, 0));
}

}  // namespace
