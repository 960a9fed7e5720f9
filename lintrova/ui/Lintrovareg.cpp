#include "lintrova/ui/Lintrovareg.h"

#include <vector>

#include "lintrova/drawing/Lintrova.h"
#include "lintrova/drawing/Lvdrawing.h"
#include "lintrova/ui/LVMSBar.h"
#include "lintrova/ui/LVMacroDlg.h"
#include "platform/vcl/core/ComponentPalette.h"

namespace Lintrovareg {

// One line a component, in palette order.
void Register() {
  const std::vector<TClass> bars = {
      TLVDock::StaticClass(),
  };
  const std::vector<TClass> dialogs = {
      TLVMacroDialog::StaticClass(),
  };
  const std::vector<TClass> drawing = {
      TLVDrawing::StaticClass(),
      TLintrova::StaticClass(),
  };
  RegisterComponents("LintrovaBars", bars);
  RegisterComponents("LintrovaDialogs", dialogs);
  RegisterComponents("Lintrova", drawing);
}

}  // namespace Lintrovareg
