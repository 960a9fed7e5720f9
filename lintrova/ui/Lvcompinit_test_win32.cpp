#include "lintrova/ui/Lvcompinit.h"

#include <gtest/gtest.h>

#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"

namespace {

TEST(PackageUnits, StartUpBindsEveryDeclaredUnitOnceBeforeAnyCompilation) {
  InitializePackageUnits();
  InitializePackageUnits();  // nested: binds nothing twice
  for (const char* unit : {"TLVCOMP", "SYSTEM", "SYSUTILS", "LINTROVA"}) {
    const TUnitlistItem* item = UnitList->ByName(unit);
    ASSERT_NE(item, nullptr) << unit;
    EXPECT_TRUE(item->Loaded) << unit;
  }
  // A macro reaches the routines of SysUtils and System without naming them.
  {
    TLVComp comp(nullptr);
    comp.SetExpression("IntToStr(6 * 7) + Copy('xyz', 2, 1)");
    EXPECT_EQ(comp.getresult().AsString(), "42y");
  }
  FinalizePackageUnits();
  EXPECT_NE(UnitList, nullptr);  // the outer start-up still holds the tables
  FinalizePackageUnits();
}

}  // namespace
