/*
 * Gives macros the library's screen, application and forms through one static host object, which
 * is installed and removed by address.
 */
#include "lintrova/ui/MacroWindowHost.h"

#include "lintrova/macro/LvcompHost.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TScreen.h"

namespace {

class TVclMacroHost final : public TMacroWindowHost {
 public:
  TComponent* Screen() override { return ::Screen; }
  TComponent* Application() override { return ::Application; }
  // Returns the modal result, or 0 for a modeless form and for a component that is null or no
  // TCustomForm.
  int ShowForm(TComponent* Form, bool Modal) override {
    auto* f = dynamic_cast<TCustomForm*>(Form);
    if (!f) return 0;
    if (Modal) return f->ShowModal();
    f->Show();
    return 0;
  }
};

TVclMacroHost gHost;

}  // namespace

void InstallMacroWindowHost() {
  SetMacroWindowHost(&gHost);
}

void RemoveMacroWindowHost() {
  if (MacroWindowHost() == &gHost) SetMacroWindowHost(nullptr);
}
