#include "lintrova/ui/Lvcompinit.h"

#include "lintrova/control/Lvscript.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/ui/MacroWindowHost.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace {
int gInitCount = 0;
}  // namespace

void LvcompinitInitialize() {
  if (gInitCount++ > 0) return;
  InstallMacroWindowHost();
  UseUnits();
  // A script form whose class the registry does not know, or that has no
  // script, is made as a plain form, found by this name.
  RegisterClasses({TForm::StaticClass()});
}

void LvcompinitFinalize() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  UnRegisterClass(TForm::StaticClass());
  RemoveMacroWindowHost();
}

void InitializePackageUnits() {
  InitializeVclUi();
  InitializeScriptUnits();
  LvcompinitInitialize();
}

void FinalizePackageUnits() {
  LvcompinitFinalize();
  FinalizeScriptUnits();
  FinalizeVclUi();
}
