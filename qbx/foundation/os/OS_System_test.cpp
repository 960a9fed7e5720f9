/*
 * Checks that memory size and date locale look plausible, then that an override replaces the
 * locale and clearing it restores the system's.
 */
#include "qbx/foundation/os/OS_System.h"

#include <gtest/gtest.h>

namespace {

TEST(OSSystem, ReportsMemoryAndTheDateLocale) {
  EXPECT_GT(OS_PhysicalMemorySize(), 16u * 1024 * 1024);

  OS_DateLocale system = OS_GetDateLocale();
  EXPECT_LE(system.order, 2);
  EXPECT_NE(system.dateSeparator, 0);
  EXPECT_NE(system.timeSeparator, 0);

  OS_DateLocale ymd{2, '-', '.'};
  OS_SetDateLocaleOverride(&ymd);
  OS_DateLocale seen = OS_GetDateLocale();
  // Cleared before the checks, because the override is global and would reach later tests.
  OS_SetDateLocaleOverride(nullptr);
  EXPECT_EQ(seen.order, 2);
  EXPECT_EQ(seen.dateSeparator, '-');
  EXPECT_EQ(seen.timeSeparator, '.');
  EXPECT_EQ(OS_GetDateLocale().order, system.order);
}

}  // namespace
