/*
 * Tests the package start-up from both ends: the nested initialise and finalise pair, and forms
 * run from files with only what the start-up registers. The first test watches the script units
 * and the window host appear and go away again with the outermost pair. The fixture starts the
 * package, keeps form and script files in a temporary directory and points OutLabel at a label, so
 * the form tests can see whether a script printed anything.
 */
#include "lintrova/ui/Lvcompinit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/LvcompHost.h"
#include "lintrova/macro/TLVEvent.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TScreen.h"
#include "platform/vcl/ui/TStdCtrls.h"

namespace {

TEST(PackageUnits, StartUpBindsEveryDeclaredUnitOnceBeforeAnyCompilation) {
  InitializePackageUnits();
  InitializePackageUnits();  // nested: binds nothing twice
  for (const char* unit : {"TLVCOMP", "SYSTEM", "SYSUTILS", "LINTROVA"}) {
    const TUnitlistItem* item = UnitList->ByName(unit);
    ASSERT_NE(item, nullptr) << unit;
    EXPECT_TRUE(item->Loaded) << unit;
  }
  // A macro reaches the routines of SysUtils and System without naming them.
  {
    TLVComp comp(nullptr);
    // 6 * 7 gives 42, and Copy counts from 1, so one character from position 2 of 'xyz' is 'y';
    // joined they make "42y".
    comp.SetExpression("IntToStr(6 * 7) + Copy('xyz', 2, 1)");
    EXPECT_EQ(comp.getresult().AsString(), "42y");
  }
  // Scripts see the library's screen and application through the window
  // host the start-up installs, until its last finalisation.
  EXPECT_EQ(HostScreen(), Screen);
  EXPECT_EQ(HostApplication(), Application);
  // Ends only the inner of the two start-ups, so the host must still answer; the second call ends
  // the outer one and both host components become null.
  FinalizePackageUnits();
  EXPECT_NE(UnitList, nullptr);  // the outer start-up still holds the tables
  EXPECT_EQ(HostApplication(), Application);
  FinalizePackageUnits();
  EXPECT_EQ(HostScreen(), nullptr);
  EXPECT_EQ(HostApplication(), nullptr);
}

// Forms from form files, read with nothing registered but what the
// package's start-up registers: the form class comes from the registry.
class PackageFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePackageUnits();
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // files.
    dir = std::string(tmp) + "lvcompinit_test_" +
          std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    Application->CreateForm(host);
    out = new TLabel(host);
    out->SetParent(host);
    OutLabel = out;
  }
  void TearDown() override {
    // OutLabel is global and would otherwise still point at this test's label after the test is
    // over.
    OutLabel = nullptr;
    // The files go first, because RemoveDirectoryA removes only an empty directory.
    for (const std::string& f : files) DeleteFileA(f.c_str());
    RemoveDirectoryA(dir.c_str());
    FinalizePackageUnits();
  }
  std::string Write(const std::string& name, const char* text) {
    files.push_back(dir + name);
    std::ofstream(files.back(), std::ios::binary) << text;
    return files.back();
  }
  // Handles waiting messages first, then looks the form up by name. The result is null when there
  // is no such component, when it is not a TForm, or when its window is not visible.
  TForm* Shown(const char* name) {
    Application->ProcessMessages();
    auto* f = dynamic_cast<TForm*>(Application->FindComponent(name));
    return f && IsWindowVisible(f->Handle()) ? f : nullptr;
  }

  std::string dir;
  std::vector<std::string> files;
  TForm* host = nullptr;
  TLabel* out = nullptr;
};

TEST_F(PackageFormTest, RunFormMakesAFormOfTheScriptsParentClassTForm) {
  const std::string form = Write("Greeter.dfm",
                                 "object Greeter: TForm\n"
                                 "  Caption = 'Scripted'\n"
                                 "  OnCreate = FormCreate\n"
                                 "end\n");
  // RunForm is given only the form file; the script is found beside it under the same base name.
  Write("Greeter.pas",
        "type TGreeter = class(TForm)\n"
        "end;\n"
        "procedure TGreeter.FormCreate(Sender: TObject);\n"
        "begin Print('created by the script'); end;\n"
        "begin end.\n");
  RunForm(form);
  TForm* f = Shown("Greeter");
  ASSERT_NE(f, nullptr);
  // TGreeter exists only in the script, so the object made is a plain TForm.
  EXPECT_EQ(f->ClassType(), TForm::StaticClass());
  EXPECT_EQ(f->Caption(), "Scripted");
  EXPECT_EQ(out->Caption(), "created by the script");
  f->Close();  // the script's component frees it
  Application->ProcessMessages();
  EXPECT_EQ(Application->FindComponent("Greeter"), nullptr);
}

TEST_F(PackageFormTest, RunFormOfAFormWithoutScriptShowsAPlainForm) {
  RunForm(Write("Plain.dfm",
                "object Plain: TForm\n"
                "  Caption = 'No script'\n"
                "  OnCreate = FormCreate\n"
                "end\n"));
  TForm* f = Shown("Plain");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Caption(), "No script");
  // The form file names an OnCreate handler, but with no script to hold it nothing is printed and
  // the form still opens.
  EXPECT_EQ(out->Caption(), "");
  f->Close();
  Application->ProcessMessages();
  EXPECT_EQ(Application->FindComponent("Plain"), nullptr);
}

}  // namespace
