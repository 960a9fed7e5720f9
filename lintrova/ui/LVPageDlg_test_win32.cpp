// The page dialog on an editor: the lists and the size edits driven by
// messages and their effect on the page; the form following the editor.
#include "lintrova/ui/LVPageDlg.h"

#include "lintrova/ui/DialogTestSupport.h"
#include "platform/vcl/ui/TDialogs.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using dlg_test::CommandSpy;
using dlg_test::PickItem;
using dlg_test::TypeChars;

class PageTest : public dlg_test::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = new TLVPageDlg(host);
    f = dlg->Form();
  }
  TLVPageDlg* dlg = nullptr;
  TPageDlgForm* f = nullptr;
};

TEST_F(PageTest, FormLayout) {
  EXPECT_EQ(f->Caption(), "Page Setup");
  EXPECT_EQ(f->ClientHeight(), 313);
  EXPECT_EQ(f->ComboBox1->ItemCount(), 12);
  EXPECT_EQ(f->ComboBox1->Item(9), "Tabloid");
  EXPECT_EQ(f->ComboBox2->Item(1), "Portrait");
  EXPECT_EQ(f->Edit1->Text(), "100");  // not bound yet: as made
  EXPECT_EQ(f->Edit2->Tag(), 3);
  EXPECT_EQ(f->BackPanel->Color(), clWhite);
  EXPECT_EQ(f->BackPanel->Tag(), 4);
  // The colour panel's edge shows on all four sides against its white:
  // each side has a line, within its outer two pixels, of another colour.
  f->Show();
  HWND panel = f->BackPanel->Handle();
  RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Application->ProcessMessages();
  const int w = f->BackPanel->Width(), h = f->BackPanel->Height();
  HDC dc = GetDC(panel);
  auto framed = [&](bool across, int at) {
    const int n = across ? w : h;
    for (int i = 2; i < n - 2; ++i) {
      COLORREF c = across ? GetPixel(dc, i, at) : GetPixel(dc, at, i);
      if (c == RGB(255, 255, 255)) return false;
    }
    return true;
  };
  EXPECT_TRUE(framed(true, 0) || framed(true, 1)) << "top";
  EXPECT_TRUE(framed(true, h - 1) || framed(true, h - 2)) << "bottom";
  EXPECT_TRUE(framed(false, 0) || framed(false, 1)) << "left";
  EXPECT_TRUE(framed(false, w - 1) || framed(false, w - 2)) << "right";
  ReleaseDC(panel, dc);
}

TEST_F(PageTest, ListsAndEditsSetThePage) {
  dlg->SetControl(ed);
  dlg->Show();
  EXPECT_EQ(f->Edit1->Text(), IntToStr(ed->WorkWidth()));
  CommandSpy spy(PageFrm::OnCommand);
  PickItem(f->ComboBox2, 0);  // "Landscape"
  EXPECT_EQ(ed->PageOrient(), poLandscape);
  PickItem(f->ComboBox1, 4);  // "A4"
  EXPECT_EQ(ed->PageLayout(), plA4);
  // The layout set the size, and the broadcast shows it.
  EXPECT_EQ(f->Edit1->Text(), IntToStr(ed->WorkWidth()));
  EXPECT_EQ(f->Edit2->Text(), IntToStr(ed->WorkHeight()));
  ASSERT_GE(spy.sent.size(), 2u);
  EXPECT_EQ(spy.sent[0], CommandSpy::Sent(1, "", 0));
  EXPECT_EQ(spy.sent[1], CommandSpy::Sent(0, "", 4));

  dlg_test::TypeText(f->Edit1->Handle(), "");
  TypeChars(f->Edit1->Handle(), "1500\r");
  EXPECT_EQ(ed->WorkWidth(), 1500);
  dlg_test::TypeText(f->Edit2->Handle(), "800");
  TypeChars(f->Edit2->Handle(), "\r");
  EXPECT_EQ(ed->WorkHeight(), 800);
  EXPECT_EQ(f->ComboBox1->ItemIndex(), plCustom);

  dlg->GetCommand(4, "", 0x00FFFF);
  EXPECT_EQ(ed->BackGround(), static_cast<TColor>(0x00FFFF));
  EXPECT_EQ(f->BackPanel->Color(), static_cast<TColor>(0x00FFFF));
  dlg->GetCommand(0, "", 12);  // no such layout
  EXPECT_EQ(ed->PageLayout(), plCustom);
  EXPECT_THROW(dlg->GetCommand(2, "", 0), EConvertError);
}

TEST_F(PageTest, BackgroundPanelAsksTheColourDialog) {
  dlg->SetControl(ed);
  dlg->Show();
  ed->setBg(0x0080FF);
  ASSERT_EQ(f->BackPanel->Color(), static_cast<TColor>(0x0080FF));
  CommandSpy spy(PageFrm::OnCommand);
  ui_test::AnswerNextWindow ok(
      [](HWND w) { ui_test::PressDialogButton(w, IDOK); });
  dlg_test::DoubleClickControl(f->BackPanel);
  EXPECT_TRUE(ok.Answered());
  EXPECT_EQ(f->ColorDialog1->Color(), static_cast<TColor>(0x0080FF));
  EXPECT_EQ(spy.sent, (std::vector<CommandSpy::Sent>{{4, "", 0x0080FF}}));
}

}  // namespace
