#include <windows.h>

#include "lintrova/macro/LvcompHost.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TScreen.h"

TComponent* HostScreen() {
  return Screen;
}

TComponent* HostApplication() {
  return Application;
}

void ShowMacroMessage(const std::string& text) {
  if (MacroMessageHook) {
    MacroMessageHook(text);
    return;
  }
  MessageBoxA(GetActiveWindow(), text.c_str(), "", MB_OK);
}
