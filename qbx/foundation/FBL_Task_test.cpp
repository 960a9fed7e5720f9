#include "qbx/foundation/FBL_Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class NoWork : public FBL_Task {
 public:
  NoWork() : FBL_Task("UseFormula") {}
  void Execute() override {}
};

// Notes what it is told and when it goes.
class Listener : public FBL_TaskObserver {
 public:
  explicit Listener(std::vector<std::string>* log) : log_(log) {}
  ~Listener() override { log_->push_back("gone"); }
  void Progress(uint16_t percent) override {
    log_->push_back(std::to_string(percent));
  }
  void NameChanged(const char* name) override { log_->push_back(name); }

 private:
  std::vector<std::string>* log_;
};

TEST(FBL_Task, StartsNewAndUnattached) {
  NoWork task;
  EXPECT_STREQ(task.GetName().c_str(), "UseFormula");
  EXPECT_EQ(task.GetState(), FBL_Task::kNew);
  EXPECT_EQ(task.GetResult(), 0u);
  EXPECT_EQ(task.GetProgress(), 0);
  EXPECT_EQ(task.GetThread(), nullptr);
  EXPECT_EQ(task.GetObserver(), nullptr);
  task.NotifyProgress(50);  // no observer: nothing happens
  task.SetName("ApplyFormula");
  EXPECT_STREQ(task.GetName().c_str(), "ApplyFormula");
}

// The observer hears progress and new names; an owned one is deleted when
// it is replaced and with the task, a borrowed one never.
TEST(FBL_Task, ObserverOwnership) {
  std::vector<std::string> owned, borrowed;
  Listener* first = new Listener(&owned);
  Listener kept(&borrowed);
  {
    NoWork task;
    task.SetObserver(first, true);
    task.NotifyProgress(40);
    task.SetName("Renamed");
    EXPECT_EQ(owned, (std::vector<std::string>{"40", "Renamed"}));

    task.SetObserver(first, true);  // the same one again: kept alive
    EXPECT_EQ(owned.size(), 2u);

    task.SetObserver(&kept, false);  // replaces and deletes the owned one
    EXPECT_EQ(owned.back(), "gone");
    task.NotifyProgress(100);

    Listener* last = new Listener(&owned);
    task.SetObserver(last, true);  // the borrowed one is not deleted
    EXPECT_EQ(borrowed, (std::vector<std::string>{"100"}));
  }
  // The task deleted its owned observer, and only that one.
  EXPECT_EQ(owned.back(), "gone");
  EXPECT_EQ(std::count(owned.begin(), owned.end(), "gone"), 2);
  EXPECT_EQ(borrowed, (std::vector<std::string>{"100"}));
}

}  // namespace
