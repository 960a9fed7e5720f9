/*
 * Hands the package's component classes to the palette as three lists: bars, dialogs and the
 * drawing controls. The lists hold class references from StaticClass, so no component is created
 * here. Registration also lets a form file's reader find these classes by name, which the forms
 * test relies on.
 */
#include "lintrova/ui/Lintrovareg.h"

#include <vector>

#include "lintrova/control/Lintrova.h"
#include "lintrova/control/Lvdrawing.h"
#include "lintrova/ui/LVAlignBar.h"
#include "lintrova/ui/LVAlignDlg.h"
#include "lintrova/ui/LVArrangeBar.h"
#include "lintrova/ui/LVBlockDlg.h"
#include "lintrova/ui/LVEditBar.h"
#include "lintrova/ui/LVFileBar.h"
#include "lintrova/ui/LVFileDlgs.h"
#include "lintrova/ui/LVLayerDlg.h"
#include "lintrova/ui/LVMSBar.h"
#include "lintrova/ui/LVMacroDlg.h"
#include "lintrova/ui/LVModifyBar.h"
#include "lintrova/ui/LVModifyDlg.h"
#include "lintrova/ui/LVOptionsDlg.h"
#include "lintrova/ui/LVPageDlg.h"
#include "lintrova/ui/LVToolsBar.h"
#include "lintrova/ui/LVTransformBar.h"
#include "lintrova/ui/LVTransformDlg.h"
#include "platform/vcl/core/ComponentPalette.h"

namespace Lintrovareg {

// One line a component, in palette order.
void Register() {
  // clang-format off
  const std::vector<TClass> bars = {
      TLVDock::StaticClass(),
      TLVAlignBar::StaticClass(),
      TLVToolsBar::StaticClass(),
      TLVTransformBar::StaticClass(),
      TLVModifyBar::StaticClass(),
      TLVFileBar::StaticClass(),
      TLVEditBar::StaticClass(),
      TLVArrangeBar::StaticClass(),
  };
  // A new component has to be added to one of these lists and its header included above; the order
  // of a list is the order on its page.
  const std::vector<TClass> dialogs = {
      TLVAlignDlg::StaticClass(),
      TLVModifyDlg::StaticClass(),
      TLVLayerDlg::StaticClass(),
      TLVOptionsDlg::StaticClass(),
      TLVPageDlg::StaticClass(),
      TLVTransformDlg::StaticClass(),
      TLVMacroDialog::StaticClass(),
      TLVBlockDlg::StaticClass(),
      TLVOpenDialog::StaticClass(),
      TLVSaveDialog::StaticClass(),
  };
  const std::vector<TClass> drawing = {
      TLVDrawing::StaticClass(),
      TLintrova::StaticClass(),
  };
  // clang-format on
  RegisterComponents("LintrovaBars", bars);
  // The order of these calls gives the order of the pages.
  RegisterComponents("LintrovaDialogs", dialogs);
  RegisterComponents("Lintrova", drawing);
}

}  // namespace Lintrovareg
