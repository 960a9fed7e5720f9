/*
 * Checks that scripts and form calls reach whichever window host is installed. The fake host
 * records the forms it is asked to show, and the bound routine Touch records the object a script
 * called it on. A script such as "begin Screen.Touch; end." therefore proves which object stands
 * behind the name.
 */
#include "lintrova/macro/LvcompHost.h"

#include <utility>
#include <vector>

#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/MacroTestSupport.h"

namespace {

struct FakeWindowHost final : TMacroWindowHost {
  TComponent screen{nullptr};
  TComponent app{nullptr};
  std::vector<std::pair<TComponent*, bool>> shown;
  TComponent* Screen() override { return &screen; }
  TComponent* Application() override { return &app; }
  int ShowForm(TComponent* Form, bool Modal) override {
    shown.emplace_back(Form, Modal);
    return Modal ? 1 : 0;
  }
};

TObject* gTouched = nullptr;
Variant Touch(TObject* sender, std::span<Variant>) {
  gTouched = sender;
  return Variant();
}

class WindowHostTest : public MacroTest {
 protected:
  void SetUp() override {
    MacroTest::SetUp();
    AddObjectType("TCOMPONENT", "");
    AddProc("TCOMPONENT.TOUCH", Touch, {pkNone});
    gTouched = nullptr;
  }
  void TearDown() override {
    // The host is only borrowed and is a member of this fixture, so it is removed before it is
    // destroyed.
    SetMacroWindowHost(nullptr);
    ShowFormHook = nullptr;
    MacroTest::TearDown();
  }
  FakeWindowHost host;
};

TEST_F(WindowHostTest, ScriptsSeeTheInstalledHostsScreenAndApplication) {
  // These come before the host is installed, as they check the answers given without one.
  EXPECT_EQ(HostScreen(), nullptr);
  EXPECT_EQ(HostApplication(), nullptr);
  EXPECT_EQ(HostShowForm(&host.screen, true), 0);
  SetMacroWindowHost(&host);
  for (auto [name, object] :
       {std::pair<const char*, TComponent*>{"Screen", &host.screen},
        {"Application", &host.app}}) {
    TLVComp c(nullptr);
    c.Script()->SetText(std::string("begin ") + name + ".Touch; end.");
    c.getresult();
    EXPECT_EQ(gTouched, object) << name;
  }
  TComponent form(nullptr);
  EXPECT_EQ(HostShowForm(&form, true), 1);
  EXPECT_EQ(HostShowForm(&form, false), 0);
  EXPECT_EQ(host.shown, (std::vector<std::pair<TComponent*, bool>>{
                            {&form, true}, {&form, false}}));
  // The hook answers before the host.
  ShowFormHook = [](TComponent*, bool) { return 7; };
  EXPECT_EQ(HostShowForm(&form, true), 7);
  // Still two entries: the hooked call did not reach the host.
  EXPECT_EQ(host.shown.size(), 2u);
}

}  // namespace
