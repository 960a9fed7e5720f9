#include "lintrova/macro/LvcompHost.h"

#include "platform/vcl/core/TObject.h"

std::function<void(const std::string&)> MacroMessageHook;
std::function<int(const std::string&, int, const std::vector<int>&)>
    MessageDlgHook;
std::function<bool(const std::string&, const std::string&, std::string&)>
    InputQueryHook;

bool IsForm(const TObject* Obj) {
  if (!Obj) return false;
  for (TClass c = Obj->ClassType(); c; c = c->ClassParent())
    if (c->ClassName() == "TForm") return true;
  return false;
}
