/*
 * Holds the hooks and the one window host through which scripts reach screen, application and
 * forms. Callers need no check for a host: without one the getters give nullptr and HostShowForm
 * gives 0. HostNewForm takes its owner from the same host, so a form made before one is installed
 * has no owner.
 */
#include "lintrova/macro/LvcompHost.h"

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TObject.h"

std::function<void(const std::string&)> MacroMessageHook;
std::function<int(const std::string&, int, const std::vector<int>&)>
    MessageDlgHook;
std::function<bool(const std::string&, const std::string&, std::string&)>
    InputQueryHook;

std::function<int(TComponent*, bool)> ShowFormHook;

namespace {
TMacroWindowHost* gWindowHost = nullptr;
}  // namespace

void SetMacroWindowHost(TMacroWindowHost* Host) {
  gWindowHost = Host;
}

TMacroWindowHost* MacroWindowHost() {
  return gWindowHost;
}

TComponent* HostScreen() {
  return gWindowHost ? gWindowHost->Screen() : nullptr;
}

TComponent* HostApplication() {
  return gWindowHost ? gWindowHost->Application() : nullptr;
}

int HostShowForm(TComponent* Form, bool Modal) {
  if (ShowFormHook) return ShowFormHook(Form, Modal);
  return gWindowHost ? gWindowHost->ShowForm(Form, Modal) : 0;
}

// Compares names along the chain of parents, so the class called "TForm" itself counts as well as
// its descendants.
bool IsFormClass(const TMetaClass* Class) {
  for (TClass c = Class; c; c = c->ClassParent())
    if (c->ClassName() == "TForm") return true;
  return false;
}

bool IsForm(const TObject* Obj) {
  return Obj && IsFormClass(Obj->ClassType());
}

TComponent* HostNewForm(const TMetaClass* Class) {
  if (!Class || !IsFormClass(Class)) Class = GetClass("TForm");
  if (!Class || !Class->CanCreate())
    throw Exception("No form class is registered");
  return As<TComponent>(Class->NewInstance(HostApplication()));
}
