/*
 * Checks the pointer array's growth, 1-based positions, ownership and element limit, and then the
 * scope guard that deletes an object through the address of its pointer. Each Tracked object
 * writes its id to a log when destroyed, so the log shows which objects were deleted and in what
 * order. The log is declared before the arrays and objects that use it, because their destructors
 * may still write to it at the end of a test.
 */
#include "qbx/foundation/FBL_Array.h"

#include <gtest/gtest.h>

#include <vector>

#include "qbx/foundation/FBL_Deleter.h"

namespace {

// Records its own destruction; optionally looks at its slot in an array
// while it is being deleted.
struct Tracked {
  explicit Tracked(std::vector<int>* log, int id,
                   FBL_Array<Tracked*>* home = nullptr)
      : log_(log), id_(id), home_(home) {}
  virtual ~Tracked() {
    log_->push_back(id_);
    // Find gives 0 for an absent pointer, so true means the slot no longer held this object when
    // its destructor ran.
    if (home_) sawOwnSlot = home_->Find(this) == 0;
  }
  std::vector<int>* log_;
  int id_;
  FBL_Array<Tracked*>* home_;
  // Static so that the result can be read after the object is gone.
  static inline bool sawOwnSlot = false;
};

TEST(FBL_Array, GrowthFromZeroAndFromAGivenCapacity) {
  std::vector<int> log;
  FBL_Array<Tracked*> a(true, 0);
  EXPECT_EQ(a.Capacity(), 0u);
  EXPECT_EQ(a.begin(), nullptr);
  a.Add(new Tracked(&log, 1));
  EXPECT_EQ(a.Capacity(), 10u);
  for (int i = 2; i <= 11; ++i) a.Add(new Tracked(&log, i));
  EXPECT_EQ(a.Capacity(), 20u);
  ASSERT_EQ(a.Count(), 11u);
  for (uint32_t i = 1; i <= 11; ++i) EXPECT_EQ(a[i]->id_, int(i));

  FBL_Array<Tracked*> b(false, 3);
  Tracked t(&log, 0);
  // The same stack object is added four times; this works only because the array was built with
  // false and does not delete its elements.
  for (int i = 0; i < 4; ++i) b.Add(&t);
  EXPECT_EQ(b.Capacity(), 6u);
}

TEST(FBL_Array, FindAndRemove) {
  std::vector<int> log;
  FBL_Array<Tracked*> a(true);
  Tracked* e[4];
  for (int i = 0; i < 4; ++i) a.Add(e[i] = new Tracked(&log, i + 1));
  EXPECT_EQ(a.Find(e[2]), 3u);
  EXPECT_EQ(a.Find(nullptr), 0u);

  // Positions 0 and 5 lie outside 1..4 and are ignored.
  a.RemoveAt(0);
  a.RemoveAt(5);
  EXPECT_EQ(a.Count(), 4u);
  EXPECT_TRUE(log.empty());

  a.RemoveAt(2, true);  // kept: not deleted
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(a.Count(), 3u);
  EXPECT_EQ(a[2], e[2]);
  EXPECT_EQ(a[3], e[3]);
  a.RemoveAt(1, false);  // deleted
  EXPECT_EQ(log, std::vector<int>{1});
  a.Remove(e[3], false);
  EXPECT_EQ(log, (std::vector<int>{1, 4}));
  a.Remove(e[3], false);  // absent: nothing
  EXPECT_EQ(a.Count(), 1u);
  // Removed with keep set, so the array no longer owns it and the test must delete it.
  delete e[1];
}

TEST(FBL_Array, OwnershipOnDestruction) {
  std::vector<int> log;
  Tracked a1(&log, 1), a2(&log, 2);
  {
    FBL_Array<Tracked*> refs(false);
    refs.Add(&a1);
    refs.Add(&a2);
  }
  EXPECT_TRUE(log.empty());

  {
    FBL_Array<Tracked*> owner(true);
    owner.Add(new Tracked(&log, 7));
    owner.Add(nullptr);  // null elements are skipped
    owner.Add(new Tracked(&log, 8));
  }
  EXPECT_EQ(log, (std::vector<int>{7, 8}));
}

TEST(FBL_Array, DeleteAllClearsEachSlotFirst) {
  std::vector<int> log;
  FBL_Array<Tracked*> a(true);
  a.Add(new Tracked(&log, 1, &a));
  // Shared by the whole test program, so it is reset before the deletion under test.
  Tracked::sawOwnSlot = false;
  a.DeleteAll();
  EXPECT_TRUE(Tracked::sawOwnSlot);
  EXPECT_EQ(a.Count(), 0u);
  EXPECT_EQ(a.Capacity(), 10u);

  a.Add(new Tracked(&log, 2));
  a.SetCapacity(0);  // owning: deletes, frees the slots
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  EXPECT_EQ(a.Capacity(), 0u);
  a.Add(new Tracked(&log, 3));  // usable again
  EXPECT_EQ(a.Count(), 1u);
}

TEST(FBL_Array, CountsBeyond16BitsAreRefused) {
  // Full-width counters: 65535 elements work, the 65536th is refused.
  std::vector<int> log;
  FBL_Array<Tracked*> a(true);
  for (int i = 0; i < 65535; ++i) a.Add(new Tracked(&log, i));
  EXPECT_EQ(a.Count(), 65535u);
  // The refused element stays with the caller. It is deleted before the log is cleared, so its -1
  // does not disturb the count of 65535 below.
  Tracked* extra = new Tracked(&log, -1);
  try {
    a.Add(extra);
    FAIL() << "no exception";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 307);
  }
  EXPECT_EQ(a.Count(), 65535u);
  // Positions start at 1 and ids at 0, so the last position holds id 65534.
  EXPECT_EQ(a[65535]->id_, 65534);
  delete extra;
  log.clear();
  a.DeleteAll();
  EXPECT_EQ(log.size(), 65535u);
  EXPECT_EQ(log.back(), 65534);
}

TEST(FBL_Deleter, DeletesUnlessReleasedOrCleared) {
  std::vector<int> log;
  Tracked* p = new Tracked(&log, 1);
  { FBL_Deleter<Tracked> guard(&p); }
  // The guard's destructor deletes the object and also sets the caller's pointer to null.
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(p, nullptr);

  Tracked* q = new Tracked(&log, 2);
  {
    FBL_Deleter<Tracked> guard(&q);
    guard.Release();
  }
  EXPECT_EQ(q != nullptr, true);
  EXPECT_EQ(log.size(), 1u);
  delete q;

  Tracked* r = new Tracked(&log, 3);
  Tracked* keep = r;
  {
    FBL_Deleter<Tracked> guard(&r);
    // The guard looks at the pointer when it is destroyed, not when it is built, so clearing r
    // leaves the object alive. The 2 in the log comes from deleting q.
    r = nullptr;
  }
  EXPECT_EQ(log, (std::vector<int>{1, 2}));
  delete keep;
}

TEST(FBL_Deleter, DeletesHalfBuiltObjectWhenAnErrorIsThrown) {
  std::vector<int> log;
  auto build = [&]() -> Tracked* {
    Tracked* t = new Tracked(&log, 9);
    FBL_Deleter<Tracked> guard(&t);
    // Unwinding destroys the guard, which deletes the object before the exception reaches the
    // caller.
    throw xFBL_Exception(308);
  };
  EXPECT_THROW(build(), xFBL_Exception);
  EXPECT_EQ(log, std::vector<int>{9});
}

}  // namespace
