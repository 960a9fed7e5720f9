// The editor control on a form: its toggle buttons and the refresh of the
// dialogs and bars bound to it.
#include "lintrova/drawing/Lintrova.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TSpeedButton.h"

namespace {

// Appends its name to a log held by reference, so clients that share one log record the order of
// their refreshes across all of them. The log has to outlive the clients.
struct Client : TLVEditorClient {
  Client(std::vector<std::string>& log, std::string name)
      : log(log), name(std::move(name)) {}
  void Syncronize() override { log.push_back(name); }
  std::vector<std::string>& log;
  std::string name;
};

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(0, 0, 600, 500);
    ed = new TLintrova(form);
    ed->SetBounds(0, 0, 580, 460);
    ed->SetParent(form);
    form->Show();
    // Works off the messages that showing the form queued, so a test starts with the window
    // settled.
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }
  TForm* form = nullptr;
  TLintrova* ed = nullptr;
};

TEST_F(EditorTest, ClientsRefreshInRegistrationOrderAfterEachChange) {
  std::vector<std::string> log;
  Client d1(log, "d1"), d2(log, "d2"), b1(log, "b1");
  // The bar registers before both dialogs yet comes last in the expected log: SyncEnv walks the
  // dialog list first, so registration order counts only within a list.
  ed->RegisterBar(&b1);
  ed->RegisterDlg(&d1);
  ed->RegisterDlg(&d2);
  ed->setGrids(!ed->Grids());
  EXPECT_EQ(log, (std::vector<std::string>{"d1", "d2", "b1"}));
  ed->UnRegisterDlg(&d1);
  ed->UnRegisterDlg(&d1);  // absent: ignored
  ed->UnRegisterBar(&b1);
  log.clear();
  ed->setToolIdx(toLine);
  EXPECT_EQ(log, (std::vector<std::string>{"d2"}));
  // d2 is a local of this test and is gone before TearDown runs, so its pointer must leave the
  // list here.
  ed->UnRegisterDlg(&d2);
}

TEST_F(EditorTest, ToggleButtonsShowAndFlipTheirOptions) {
  for (int i = 1; i <= 6; ++i) {
    auto read = [&] {
      const bool v[6] = {ed->RulerVisible(),  ed->Grids(),
                         ed->GuidesVisible(), ed->SnapToGrids(),
                         ed->SnapToGuides(),  ed->SnapToNearPoint()};
      return v[i - 1];
    };
    const bool before = read();
    EXPECT_EQ(ed->SnapButtons(i)->Down(), before) << i;
    // Calls the handler directly, without a mouse click on the button, so a changed Down state
    // shows that the refresh reached the button.
    ed->optionsclicked(ed->SnapButtons(i));
    EXPECT_EQ(read(), !before) << i;
    EXPECT_EQ(ed->SnapButtons(i)->Down(), !before) << i;
    ed->optionsclicked(ed->SnapButtons(i));
    EXPECT_EQ(read(), before) << i;
    EXPECT_EQ(ed->SnapButtons(i)->Down(), before) << i;
  }
}

}  // namespace
