#include "lintrova/ui/Lvcompinit.h"

#include "lintrova/drawing/Lvscript.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/Lvsystemsc.h"
#include "platform/vcl/ui/TApplication.h"

namespace {
int gInitCount = 0;
}  // namespace

void LvcompinitInitialize() {
  if (gInitCount++ == 0) UseUnits();
}

void LvcompinitFinalize() {
  if (gInitCount > 0) --gInitCount;
}

void InitializePackageUnits() {
  InitializeVclUi();
  IntlistsInitialize();
  LvcompInitialize();
  LvsystemscInitialize();
  LvsysutilsscInitialize();
  LvscriptInitialize();
  LvcompinitInitialize();
}

void FinalizePackageUnits() {
  LvcompinitFinalize();
  LvscriptFinalize();
  LvsysutilsscFinalize();
  LvsystemscFinalize();
  LvcompFinalize();
  IntlistsFinalize();
  FinalizeVclUi();
}
