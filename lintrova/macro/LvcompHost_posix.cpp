#include <cstdio>

#include "lintrova/macro/LvcompHost.h"

TComponent* HostScreen() {
  return nullptr;
}

TComponent* HostApplication() {
  return nullptr;
}

void ShowMacroMessage(const std::string& text) {
  if (MacroMessageHook) {
    MacroMessageHook(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}
