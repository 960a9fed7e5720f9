/*
 * Checks that lookups take the first matching pair and that Remove erases one pair a call, using
 * objects of which only the addresses matter.
 */
#include "ComQBX/CWrapperList.h"

#include <gtest/gtest.h>

namespace {
struct Kernel {};
// Needs no Release: ReleaseAll, a template member, is compiled only where it is called.
struct Com {};
}  // namespace

TEST(CWrapperList, FirstMatchWinsAndRemoveReportsWhetherItFoundOne) {
  Kernel k1, k2;
  Com c1, c2;
  CWrapperList<Kernel, Com> list;
  EXPECT_EQ(list.Add(&c1, &k1), 0);
  EXPECT_EQ(list.Add(&c2, &k2), 0);
  EXPECT_EQ(list.Add(&c2, &k1), 0);  // a later pair for k1
  EXPECT_EQ(list.ComOf(&k1), &c1);
  EXPECT_EQ(list.KernelOf(&c2), &k2);
  EXPECT_EQ(list.Remove(&c2), 0);  // the first pair with c2 only
  EXPECT_EQ(list.KernelOf(&c2), &k1);
  EXPECT_EQ(list.Remove(&c2), 0);
  EXPECT_EQ(list.Remove(&c2), 1);
  EXPECT_EQ(list.KernelOf(&c2), nullptr);
  list.Clear();
  EXPECT_EQ(list.ComOf(&k1), nullptr);
}
