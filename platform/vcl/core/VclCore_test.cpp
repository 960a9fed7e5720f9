/*
 * Walks the core through two nested start-ups, their shut-downs and a fresh start, and checks that
 * only the outermost pair has an effect.
 */
#include "platform/vcl/core/VclCore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VclCore, NestedStartUpAndReverseFinalisation) {
  std::vector<int> order;
  VclCoreInitialize();
  // The comma is a marker: a second start-up that did the work again would put '.' back.
  FormatSettings.DecimalSeparator = ',';
  VclCoreInitialize();  // nested: does nothing
  EXPECT_EQ(FormatSettings.DecimalSeparator, ',');
  EXPECT_EQ(GetClass("TStringList"), TStringList::StaticClass());
  AddFinalization([&] { order.push_back(1); });
  AddFinalization([&] { order.push_back(2); });
  VclCoreFinalize();
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(VclCoreInitialized());
  VclCoreFinalize();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_FALSE(VclCoreInitialized());
  EXPECT_EQ(GetClass("TStringList"), nullptr);
  VclCoreFinalize();  // unmatched: ignored
  VclCoreInitialize();
  EXPECT_EQ(FormatSettings.DecimalSeparator, '.');
  VclCoreFinalize();
}

}  // namespace
