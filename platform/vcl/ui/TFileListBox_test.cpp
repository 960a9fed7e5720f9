// The file list of a folder built by the test: masks, folders and names
// that only the system's short-name matching would take.
#include "platform/vcl/ui/TFileListBox.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace {

class FileListBoxTest : public ::testing::Test {
 protected:
  // GetTempPathA returns a path that ends with a backslash, so the folder name is appended
  // directly. The process id in it keeps two runs at the same time out of each other's folder.
  void SetUp() override {
    InitializeVclUi();
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    dir = std::string(temp) + "vcl_filelist_" +
          std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    // "d.cmfx" must not pass for "*.cmf", though its short name may have the extension CMF.
    // "folder.cmf" does match, but has to be left out as a folder.
    for (const char* name : {"b.cmf", "A.CMF", "c.txt", "d.cmfx", "e"})
      Touch(name);
    CreateDirectoryA((dir + "\\folder.cmf").c_str(), nullptr);
  }
  void TearDown() override {
    // RemoveDirectoryA fails on a folder that is not empty, so the contents go first. A test that
    // adds another file must delete it itself, as MasksAndFolders does with f.txt.
    for (const char* name : {"b.cmf", "A.CMF", "c.txt", "d.cmfx", "e"})
      DeleteFileA((dir + "\\" + name).c_str());
    RemoveDirectoryA((dir + "\\folder.cmf").c_str());
    RemoveDirectoryA(dir.c_str());
    FinalizeVclUi();
  }
  void Touch(const char* name) {
    HANDLE h = CreateFileA((dir + "\\" + name).c_str(), GENERIC_WRITE, 0,
                           nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
  }
  // Ends each name with ";", so one comparison checks names, order and count together; an empty
  // list gives "".
  static std::string Names(TFileListBox* l) {
    std::string all;
    for (int i = 0; i < l->Items()->Count(); ++i)
      all += l->Items()->Strings(i) + ";";
    return all;
  }
  std::string dir;
};

TEST_F(FileListBoxTest, MasksAndFolders) {
  TForm form(nullptr);
  auto* l = new TFileListBox(&form);
  l->SetParent(&form);
  l->SetMask("*.cmf");
  l->SetDirectory(dir);  // no trailing backslash
  EXPECT_EQ(Names(l), "A.CMF;b.cmf;");
  l->SetDirectory(dir + "\\");
  EXPECT_EQ(Names(l), "A.CMF;b.cmf;");
  l->SetMask("*.cmf; *.txt");
  EXPECT_EQ(Names(l), "A.CMF;b.cmf;c.txt;");
  l->SetMask("");  // every file
  EXPECT_EQ(Names(l), "A.CMF;b.cmf;c.txt;d.cmfx;e;");
  l->SetMask("?.txt;c*");  // a file matching twice is listed once
  EXPECT_EQ(Names(l), "c.txt;");
  EXPECT_EQ(l->FileName(), "");
  l->SetItemIndex(0);
  EXPECT_EQ(l->FileName(), dir + "\\c.txt");
  Touch("f.txt");
  l->Update();
  EXPECT_EQ(Names(l), "c.txt;f.txt;");
  DeleteFileA((dir + "\\f.txt").c_str());
  // The call throws, yet the new folder is kept and the old names are gone.
  EXPECT_THROW(l->SetDirectory(dir + "\\missing"), EInOutError);
  EXPECT_EQ(l->Items()->Count(), 0);
  EXPECT_EQ(l->Directory(), dir + "\\missing");
}

}  // namespace
