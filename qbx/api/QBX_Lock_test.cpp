// Eight client threads add, read and search one database through the
// interface at once. Each thread holds a QBX_Lock across the calls that
// make up one record operation; the searches and sums are single calls.
//
// Also run by hand under ThreadSanitizer:
//   cmake -S . -B build/native-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
//     -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
//   (one command)
//   cmake --build build/native-tsan --target qbx_api_test
//   build/native-tsan/qbx/api/qbx_api_test --gtest_filter='LockTest.*'
#include "qbx/api/QBX_Lock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_SearchTree.h"
#include "qbx/foundation/FBL_BitSet.h"

namespace {

using LockTest = ApiTest;

constexpr int kThreads = 8;
constexpr int kEach = 60;

TEST_F(LockTest, EightThreadsAddReadAndSearchOneDatabase) {
  QBX_DataBase db;
  auto* items = new QBX_BaseObject("Items");
  auto* n = new QBX_Long("n", 0x0001);
  auto* tag = new QBX_String("tag", 20, 0xFFFF);
  db.Create(Path("a.qdb").c_str(), 4096, 1);

  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All threads start their work together.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int k = 0; k < kEach; ++k) {
        const int32_t value = t * 1000 + k;
        char buffer[24];
        std::snprintf(buffer, sizeof buffer, "t%dk%d", t, k);
        const std::string text = buffer;
        uint32_t id;
        {
          QBX_Lock hold;
          n->SetValue(value);
          tag->SetValue(text.c_str());
          items->AddRecord();
          id = items->GetRecID();
        }
        {
          QBX_Lock hold;
          if (!items->GoToRecID(id) || n->GetValue() != value ||
              text != tag->GetValue())
            failures.fetch_add(1);
        }
        QBX_SearchTree tree;
        auto* node = new QBX_SearchNode;
        node->SetCondition(n, std::to_string(value).c_str());
        tree.AddNode(node);
        std::unique_ptr<FBL_BitSet> found(items->Search(&tree));
        if (!found || found->Count() != 1 || !found->GetBit(id))
          failures.fetch_add(1);
        if (k % 20 == 0) {
          char pattern[32];
          std::snprintf(pattern, sizeof pattern, "^%s$", buffer);
          std::unique_ptr<FBL_BitSet> hits(tag->FindPattern(pattern, 1));
          if (!hits || hits->Count() != 1) failures.fetch_add(1);
          QBX_Sum(n, items->GetAllRecords(), 1);
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(0, failures.load());
  EXPECT_EQ(uint32_t(kThreads * kEach), items->GetRecordCount());
  double expected = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kEach; ++k) expected += t * 1000 + k;
  EXPECT_DOUBLE_EQ(expected, QBX_Sum(n, items->GetAllRecords(), 1));
}

// Leaving an inner QBX_Lock keeps the lock: another thread gets in only
// once the outermost one of the holder is left.
TEST_F(LockTest, InnerLeaveKeepsTheLockFromOtherThreads) {
  std::atomic<bool> waiting{false};
  std::atomic<bool> outerLeft{false};
  std::atomic<bool> enteredEarly{false};
  std::thread other;
  {
    QBX_Lock outer;
    { QBX_Lock inner; }
    other = std::thread([&] {
      waiting = true;
      QBX_Lock hold;
      if (!outerLeft.load()) enteredEarly = true;
    });
    while (!waiting.load()) std::this_thread::yield();
    // Give the other thread time to reach the lock; if an inner leave had
    // let it go, it would get in now.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    { QBX_Lock again; }
    outerLeft = true;
  }
  other.join();
  EXPECT_FALSE(enteredEarly.load());
}

}  // namespace
