// The system file dialogs are answered by messages from the dialog's own
// DoShow: the test types a name into the file name box and presses OK or
// Cancel, as a user would.
#include "platform/vcl/ui/TOpenDialog.h"

#include <dlgs.h>
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/ui/FileDialogTestSupport.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

// Answers the dialog when it is shown and records what it was told.
template <class Base>
class TAnswered : public Base {
 public:
  TAnswered() : Base(nullptr) {}
  std::function<void(TAnswered*)> Answer;
  int Shows = 0, Closes = 0, FolderChanges = 0;
  HWND ShownHandle = nullptr, ShownDialog = nullptr;
  HWND ShownTemplateItem = nullptr;
  bool HandleWhileClosing = false;

  void Confirm(const String& Name) {
    ui_test::ConfirmFileDialog(this->DialogHandle(), Name);
  }
  void Cancel() { ui_test::CancelFileDialog(this->DialogHandle()); }

 protected:
  void DoShow() override {
    ++Shows;
    ShownHandle = this->Handle();
    ShownDialog = this->DialogHandle();
    Base::DoShow();
    if (Answer) Answer(this);
  }
  void DoClose() override {
    ++Closes;
    HandleWhileClosing = this->Handle() != nullptr;
    Base::DoClose();
  }
  void DoFolderChange() override {
    ++FolderChanges;
    Base::DoFolderChange();
  }
};

using TAnsweredOpen = TAnswered<TOpenDialog>;
using TAnsweredSave = TAnswered<TSaveDialog>;

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    char tmp[MAX_PATH];
    GetTempPathA(sizeof tmp, tmp);
    dir_ = String(tmp) + "opendlg_" + IntToStr(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    CreateDirectoryA(dir_.c_str(), nullptr);
    for (const char* n : {"a.txt", "b.txt", "c.dat"}) Touch(n);
  }
  void TearDown() override {
    for (const char* n : {"a.txt", "b.txt", "c.dat"})
      DeleteFileA((dir_ + "\\" + n).c_str());
    RemoveDirectoryA(dir_.c_str());
    FinalizeVclUi();
  }
  void Touch(const char* Name) {
    HANDLE h = CreateFileA((dir_ + "\\" + Name).c_str(), GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  String dir_;
};

TEST_F(OpenDialogTest, ConfirmAndCancel) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.SetTitle("Pick one");
  d.SetFilter("Text|*.txt|Data|*.dat");
  d.SetFilterIndex(2);
  String title;
  d.Answer = [&](TAnsweredOpen* self) {
    char buf[64] = {};
    GetWindowTextA(self->DialogHandle(), buf, sizeof buf);
    title = buf;
    self->Confirm("c.dat");
  };
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(title, "Pick one");
  EXPECT_EQ(d.FileName(), dir_ + "\\c.dat");
  ASSERT_EQ(d.Files()->Count(), 1);
  EXPECT_EQ((*d.Files())[0], dir_ + "\\c.dat");
  EXPECT_EQ(d.FilterIndex(), 2);
  EXPECT_EQ(d.Shows, 1);
  EXPECT_EQ(d.Closes, 1);
  EXPECT_TRUE(d.HandleWhileClosing);
  EXPECT_GE(d.FolderChanges, 1);  // the initial folder is entered
  EXPECT_NE(d.ShownHandle, nullptr);
  EXPECT_EQ(d.Handle(), nullptr);
  EXPECT_EQ(d.DialogHandle(), nullptr);
  EXPECT_FALSE(IsWindow(d.ShownDialog));

  // Cancelled: false, and the earlier result stays.
  d.Answer = [](TAnsweredOpen* self) { self->Cancel(); };
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(d.FileName(), dir_ + "\\c.dat");
  EXPECT_EQ(d.Shows, 2);
  EXPECT_EQ(d.Closes, 2);
}

BOOL CALLBACK TakeListView(HWND w, LPARAM l) {
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpiA(cls, "SysListView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(l) = w;
  return FALSE;
}

HWND FindListView(HWND Dialog) {
  HWND found = nullptr;
  EnumChildWindows(Dialog, &TakeListView, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Selecting a file in the dialog's list raises the selection change, and
// FileName then names that file.
TEST_F(OpenDialogTest, SelectionChangeNamesTheSelectedFile) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  std::vector<String> seen;
  d.OnSelectionChange = TNotifyEvent::FromFunction(
      [&](TObject*) { seen.push_back(d.FileName()); });
  d.Answer = [&](TAnsweredOpen* self) {
    HWND list = FindListView(self->DialogHandle());
    ASSERT_NE(list, nullptr);
    LVFINDINFOA find{};
    find.flags = LVFI_STRING;
    find.psz = "a.txt";
    int i = static_cast<int>(
        SendMessageA(list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
    ASSERT_GE(i, 0);
    LVITEMA item{};
    item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, i, reinterpret_cast<LPARAM>(&item));
    self->Cancel();
  };
  EXPECT_FALSE(d.Execute());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), dir_ + "\\a.txt");
}

TEST_F(OpenDialogTest, MultiSelectFillsFiles) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.SetOptions(TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  d.Answer = [](TAnsweredOpen* self) { self->Confirm("\"b.txt\" \"a.txt\""); };
  ASSERT_TRUE(d.Execute());
  ASSERT_EQ(d.Files()->Count(), 2);
  // The dialog's own order of the names; each joined to the folder.
  String f0 = (*d.Files())[0], f1 = (*d.Files())[1];
  EXPECT_TRUE((f0 == dir_ + "\\a.txt" && f1 == dir_ + "\\b.txt") ||
              (f0 == dir_ + "\\b.txt" && f1 == dir_ + "\\a.txt"))
      << f0 << " " << f1;
  EXPECT_EQ(d.FileName(), f0);
}

TEST_F(OpenDialogTest, FileNameWhileShownAsksTheDialog) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.SetFileName("b.txt");
  String whileShown;
  d.Answer = [&](TAnsweredOpen* self) {
    whileShown = self->FileName();
    self->Cancel();
  };
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(whileShown, dir_ + "\\b.txt");
  EXPECT_EQ(d.FileName(), "b.txt");  // cancelled: as it was set
}

TEST_F(OpenDialogTest, SaveDialogTakesANewName) {
  TAnsweredSave d;
  d.SetInitialDir(dir_);
  d.SetDefaultExt("txt");
  d.Answer = [](TAnsweredSave* self) { self->Confirm("fresh"); };
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName(), dir_ + "\\fresh.txt");
  EXPECT_EQ(d.Shows, 1);
}

// A handler's exception ends the dialog and comes out of Execute.
TEST_F(OpenDialogTest, ExceptionInHandlerCancelsAndRethrows) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.OnShow = TNotifyEvent::FromFunction(
      [](TObject*) { throw std::runtime_error("from the handler"); });
  EXPECT_THROW(d.Execute(), std::runtime_error);
  EXPECT_EQ(d.Closes, 1);
  EXPECT_EQ(d.Handle(), nullptr);
}

HWND found_ = nullptr;

LRESULT CALLBACK CancelOnActivate(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && !found_) {
    found_ = reinterpret_cast<HWND>(w);
    ui_test::CancelFileDialog(found_);
  }
  return CallNextHookEx(nullptr, code, w, l);
}

// Old-style dialogs run without hook: the Do* methods are not called.
TEST_F(OpenDialogTest, OldStyleHasNoHook) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.SetOptions(TOpenOptions{ofOldStyleDialog});
  // Without a hook the test finds the dialog as the thread's new window.
  found_ = nullptr;
  HHOOK hook = SetWindowsHookExA(WH_CBT, &CancelOnActivate, nullptr,
                                 GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  EXPECT_FALSE(d.Execute());
  UnhookWindowsHookEx(hook);
  EXPECT_NE(found_, nullptr);
  EXPECT_EQ(d.Shows, 0);
  EXPECT_EQ(d.Closes, 0);
}

// The template's controls sit in Handle(), the child inside the dialog.
TEST_F(OpenDialogTest, TemplateControlsAreInTheChild) {
  TAnsweredOpen d;
  d.SetInitialDir(dir_);
  d.SetTemplate("TESTTEMPLATE");
  HWND extra = nullptr, placeholder = nullptr;
  d.Answer = [&](TAnsweredOpen* self) {
    extra = GetDlgItem(self->Handle(), 2001);
    placeholder = GetDlgItem(self->Handle(), stc32);
    self->Cancel();
  };
  EXPECT_FALSE(d.Execute());
  EXPECT_NE(extra, nullptr);
  EXPECT_NE(placeholder, nullptr);
  // Without a template the child holds none of them.
  d.SetTemplate("");
  EXPECT_FALSE(d.Execute());
  EXPECT_EQ(extra, nullptr);
  // A template that is not there is a failure, not a cancel.
  d.SetTemplate("NOSUCHTEMPLATE");
  EXPECT_THROW(d.Execute(), Exception);
}

TEST(OpenPictureDialogTest, DefaultFilterListsPictures) {
  TOpenPictureDialog d(nullptr);
  EXPECT_NE(d.Filter().find("*.bmp"), String::npos);
  EXPECT_NE(d.Filter().find("*.emf"), String::npos);
  EXPECT_EQ(d.FilterIndex(), 1);
}

}  // namespace
