// The file dialogs with preview, answered by messages from their OnShow:
// the test selects a file in the dialog's list as a user would (the list
// view's selection), reads what the preview shows, and ends the dialog.
#include "lintrova/ui/LVFileDlgs.h"

#include <commctrl.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "lintrova/control/Lvdrawing.h"
#include "lintrova/control/Lvscript.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace {

namespace fs = std::filesystem;

BOOL CALLBACK TakeListView(HWND w, LPARAM l) {
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "SysListView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(l) = w;
  return FALSE;
}

// Selects the entry Name in the dialog's file list (the dialog then tells
// its hook of the selection change).
bool SelectInDialog(HWND Dialog, const char* Name) {
  HWND list = nullptr;
  EnumChildWindows(Dialog, &TakeListView, reinterpret_cast<LPARAM>(&list));
  if (!list) return false;
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = Name;
  int i = static_cast<int>(
      SendMessageA(list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
  if (i < 0) return false;
  LVITEMA item{};
  item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
  return true;
}

// A left click on the preview button, as the panel's window receives it.
void ClickPreview(TLVOpenDialog& d) {
  TSpeedButton* b = d.PreviewButton();
  LPARAM at =
      MAKELPARAM(b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
  HWND panel = d.PicturePanel()->Handle();
  SendMessageA(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(panel, WM_LBUTTONUP, 0, at);
}

size_t BlockCount(TLVDrawing* d) {
  size_t n = 0;
  for (TLayer* l : d->Layers()) n += l->Blocks.size();
  return n;
}

class FileDlgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    dir =
        fs::temp_directory_path() /
        ("lvfiledlgs_" +
         std::string(
             ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    // A drawing of two rectangles, written by a document control.
    TForm* host = new TForm(Application);
    auto* author = new TLVDrawing(host);
    author->SetParent(host);
    author->Layers()[0]->Rectangle(100, 100, 1000, 600, 1, 0, 0, 0, 0);
    author->Layers()[0]->Rectangle(200, 200, 400, 400, 1, 0, 0, 0, 0);
    ASSERT_TRUE(author->SaveToFile(0, (dir / "plan.lvd").string()));
    delete host;
    std::ofstream(dir / "broken.lvd") << "this is no drawing\n";
  }
  void TearDown() override {
    FinalizeVclUi();
    // The dialogs make the folder they end in the current one.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
  }
  fs::path dir;
};

// The template's bytes: a DLGTEMPLATE, its empty menu, class and title,
// the font, then one DLGITEMTEMPLATE on a DWORD boundary.
TEST_F(FileDlgsTest, TemplateResourceBytes) {
  HRSRC r = FindResourceA(nullptr, "DTEMPLATE", RT_DIALOG);
  ASSERT_NE(r, nullptr);
  auto* p =
      static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, r)));
  DLGTEMPLATE t;
  std::memcpy(&t, p, sizeof t);
  EXPECT_EQ(t.style,
            static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS |
                               DS_3DLOOK | DS_CONTROL | DS_SETFONT));
  EXPECT_EQ(t.dwExtendedStyle, 0u);
  EXPECT_EQ(t.cdit, 1);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 316);
  EXPECT_EQ(t.cy, 76);
  auto* w = reinterpret_cast<const WORD*>(p + 18);
  EXPECT_EQ(w[0], 0);  // no menu
  EXPECT_EQ(w[1], 0);  // no class
  EXPECT_EQ(w[2], 0);  // no title
  EXPECT_EQ(w[3], 8);  // point size
  const WORD* face = w + 4;
  std::string name;
  while (*face) name += static_cast<char>(*face++);
  EXPECT_EQ(name, "MS Sans Serif");
  auto at = reinterpret_cast<std::uintptr_t>(face + 1);
  at = (at + 3) & ~std::uintptr_t{3};
  DLGITEMTEMPLATE item;
  std::memcpy(&item, reinterpret_cast<const void*>(at), sizeof item);
  EXPECT_EQ(item.style, static_cast<DWORD>(WS_CHILD | WS_GROUP));
  EXPECT_EQ(item.dwExtendedStyle, 0u);
  EXPECT_EQ(item.x, 0);
  EXPECT_EQ(item.y, 0);
  EXPECT_EQ(item.cx, 204);
  EXPECT_EQ(item.cy, 76);
  EXPECT_EQ(item.id, stc32);
  auto* cls = reinterpret_cast<const WORD*>(at + sizeof item);
  EXPECT_EQ(cls[0], 0xFFFF);
  EXPECT_EQ(cls[1], 0x0082);  // static
  EXPECT_EQ(cls[2], 0);       // no text
}

TEST_F(FileDlgsTest, ConstructedPreview) {
  TLVOpenDialog d(nullptr);
  EXPECT_EQ(d.Title(), "Open Lintrova Drawing");
  EXPECT_EQ(d.Filter(), "Lintrova Drawings|*.lvd");
  EXPECT_EQ(d.FilterIndex(), 1);
  TSpeedButton* b = d.PreviewButton();
  EXPECT_EQ(b->GroupIndex(), 1);
  EXPECT_TRUE(b->AllowAllUp());
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->Hint(), "Preview");
  EXPECT_TRUE(b->ShowHint());
  EXPECT_EQ(b->Glyph()->Width(), 16);
  EXPECT_EQ(b->Parent(), d.PicturePanel());
  TLVDrawing* p = d.PaintBox();
  EXPECT_EQ(p->Name(), "PaintBox");
  EXPECT_EQ(p->WorkHeight(), 450);
  EXPECT_EQ(p->WorkWidth(), 300);
  EXPECT_FALSE(p->RulerVisible());
  EXPECT_FALSE(p->PanelVisible());
  EXPECT_FALSE(p->ScrollBars());
  EXPECT_EQ(p->Parent(), d.PaintPanel());
  EXPECT_EQ(d.PaintPanel()->Parent(), d.PicturePanel());
  EXPECT_EQ(d.PictureLabel()->Parent(), d.PicturePanel());
  EXPECT_EQ(d.PicturePanel()->BevelOuter(), bvNone);
  EXPECT_EQ(d.PicturePanel()->BorderWidth(), 6);
  EXPECT_FALSE(d.PicturePanel()->HandleAllocated());
  // The preview drawing is the scripts' target from now on.
  EXPECT_EQ(::CadControl(), p);
}

// The preview sits right of the standard controls inside the dialog;
// with the button down a selected drawing is loaded, an unreadable one
// and a folder change nothing, and releasing the button empties it.
TEST_F(FileDlgsTest, PreviewFollowsSelectionWhileDown) {
  TLVOpenDialog d(nullptr);
  d.SetInitialDir(dir.string());
  bool placed = false;
  size_t afterUp = 99, afterPlan = 0, afterBroken = 0, afterFolder = 0,
         afterRelease = 99;
  d.OnShow = TNotifyEvent::FromFunction([&](TObject*) {
    TLVPreviewPanel* panel = d.PicturePanel();
    RECT stc, pr;
    GetWindowRect(GetDlgItem(d.Handle(), stc32), &stc);
    GetWindowRect(panel->Handle(), &pr);
    placed = GetParent(panel->Handle()) == d.Handle() &&
             // (the dialog itself is shown after this)
             (GetWindowLongA(panel->Handle(), GWL_STYLE) & WS_VISIBLE) &&
             pr.left >= stc.right && pr.right > pr.left;
    // Button up: a selection loads nothing.
    SelectInDialog(d.DialogHandle(), "plan.lvd");
    afterUp = BlockCount(d.PaintBox());
    // Pressing the button loads the selected drawing.
    ClickPreview(d);
    afterPlan = BlockCount(d.PaintBox());
    SelectInDialog(d.DialogHandle(), "broken.lvd");
    afterBroken = BlockCount(d.PaintBox());
    SelectInDialog(d.DialogHandle(), "sub");
    afterFolder = BlockCount(d.PaintBox());
    ClickPreview(d);  // up again
    afterRelease = BlockCount(d.PaintBox());
    ui_test::CancelFileDialog(d.DialogHandle());
  });
  EXPECT_FALSE(d.Execute());
  EXPECT_TRUE(placed);
  EXPECT_EQ(afterUp, 0u);
  EXPECT_EQ(afterPlan, 2u);
  EXPECT_EQ(afterBroken, 2u);  // no drawing: the preview stays
  EXPECT_EQ(afterFolder, 2u);  // a folder is no file
  EXPECT_EQ(afterRelease, 0u);
  // Gone with the dialog: no window left, the next run makes one again.
  EXPECT_FALSE(d.PicturePanel()->HandleAllocated());
  bool again = false;
  d.OnShow = TNotifyEvent::FromFunction([&](TObject*) {
    again = GetParent(d.PicturePanel()->Handle()) == d.Handle();
    ui_test::CancelFileDialog(d.DialogHandle());
  });
  EXPECT_FALSE(d.Execute());
  EXPECT_TRUE(again);
}

// The save dialog runs with the same template and preview.
TEST_F(FileDlgsTest, SaveDialogWithPreview) {
  TLVSaveDialog d(nullptr);
  d.SetInitialDir(dir.string());
  bool panel = false;
  d.OnShow = TNotifyEvent::FromFunction([&](TObject*) {
    panel = GetParent(d.PicturePanel()->Handle()) == d.Handle();
    ui_test::ConfirmFileDialog(d.DialogHandle(), "fresh.lvd");
  });
  ASSERT_TRUE(d.Execute());
  EXPECT_TRUE(panel);
  EXPECT_EQ(d.FileName(), (dir / "fresh.lvd").string());
}

HWND gOldStyle = nullptr;

LRESULT CALLBACK CancelOnActivate(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && !gOldStyle) {
    gOldStyle = reinterpret_cast<HWND>(w);
    ui_test::CancelFileDialog(gOldStyle);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

// Old-style dialogs: no template, no preview.
TEST_F(FileDlgsTest, OldStyleShowsNoPreview) {
  TLVOpenDialog d(nullptr);
  d.SetInitialDir(dir.string());
  d.SetOptions(TOpenOptions{ofOldStyleDialog});
  bool shown = false;
  d.OnShow = TNotifyEvent::FromFunction([&](TObject*) { shown = true; });
  gOldStyle = nullptr;
  HHOOK hook = SetWindowsHookExA(WH_CBT, &CancelOnActivate, nullptr,
                                 GetCurrentThreadId());
  EXPECT_FALSE(d.Execute());
  UnhookWindowsHookEx(hook);
  EXPECT_NE(gOldStyle, nullptr);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(d.Template().empty());
  EXPECT_FALSE(d.PicturePanel()->HandleAllocated());
}

}  // namespace
