/*
 * Answers messages and dialogs where there are no windows: a hook goes first, otherwise texts go
 * to standard error and questions count as cancelled, with InputQuery leaving value untouched.
 */
#include <cstdio>

#include "lintrova/macro/LvcompHost.h"

void ShowMacroMessage(const std::string& text) {
  if (MacroMessageHook) {
    MacroMessageHook(text);
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

int HostMessageDlg(const std::string& text, int type,
                   const std::vector<int>& buttons, int, int) {
  if (MessageDlgHook) return MessageDlgHook(text, type, buttons);
  std::fprintf(stderr, "%s\n", text.c_str());
  return 2;  // mrCancel
}

bool HostInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) {
  if (InputQueryHook) return InputQueryHook(caption, prompt, value);
  return false;
}
