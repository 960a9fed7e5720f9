/*
 * Runs one list through a chain of edits, each relying on the contents the previous step left,
 * then checks that out-of-range arguments throw EListError.
 */
#include "platform/vcl/core/TList.h"

#include <gtest/gtest.h>

namespace {

TEST(TList, EditingAndIndexErrors) {
  int a = 1, b = 2, c = 3;
  TList list;
  list.Add(&a);
  list.Add(&b);
  list.Insert(0, &c);  // c a b
  list.Move(0, 2);     // a b c
  EXPECT_EQ(list[0], &a);
  EXPECT_EQ(list.Last(), &c);
  EXPECT_EQ(list.Remove(&b), 1);
  EXPECT_EQ(list.Remove(&b), -1);
  EXPECT_EQ(list.Extract(&a), &a);
  EXPECT_EQ(list.Extract(&a), nullptr);
  list.SetCount(3);  // c nil nil
  list.Pack();
  EXPECT_EQ(list.Count(), 1);
  list.Add(&a);
  list.Sort([](void* x, void* y) {
    return *static_cast<int*>(x) - *static_cast<int*>(y);
  });
  EXPECT_EQ(list.First(), &a);
  try {
    list.Delete(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  // The list holds a and c here, so Insert at 2 would append but 3 throws, and a capacity of 1 is
  // below the count.
  EXPECT_THROW(list.Items(-1), EListError);
  EXPECT_THROW(list.Insert(3, &a), EListError);
  EXPECT_THROW(list.SetCapacity(1), EListError);
  EXPECT_THROW(list.SetCount(-1), EListError);
  list.Clear();
  EXPECT_THROW(list.First(), EListError);
}

}  // namespace
