// The file bar raises the host's events, with the bar as sender, only
// while an editor is bound.
#include "lintrova/ui/LVFileBar.h"

#include <vector>

#include "lintrova/ui/BarsTestSupport.h"

namespace {

using bars_test::BarsTest;

TEST_F(BarsTest, FileButtonsRaiseTheirEventsWhileBound) {
  auto* bar = MakeBar<TLVFileBar>(nullptr);
  std::vector<std::pair<int, TObject*>> log;
  TNotifyEvent* events[] = {&bar->OnNewClick,        &bar->OnOpenClick,
                            &bar->OnSaveClick,       &bar->OnPrintClick,
                            &bar->OnPrintSetupClick, &bar->OnPrintPrvClick};
  for (int i = 0; i < 6; ++i)
    *events[i] = TNotifyEvent::FromFunction([&log, i](TObject* Sender) {
      log.push_back({i + 1, Sender});
    });
  for (int n = 1; n <= 6; ++n) bars_test::Press(bar->Buttons(n));
  EXPECT_TRUE(log.empty());

  bar->SetControl(ed);
  for (int n = 1; n <= 6; ++n) bars_test::Press(bar->Buttons(n));
  ASSERT_EQ(log.size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(log[n - 1].first, n);
    EXPECT_EQ(log[n - 1].second, bar);
  }
  // An unassigned event is no error.
  bar->OnSaveClick = nullptr;
  log.clear();
  bars_test::Press(bar->Buttons(3));
  EXPECT_TRUE(log.empty());
}

}  // namespace
