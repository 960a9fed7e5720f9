// The native build has no system clipboard: one text for the process.
#include <string>

#include "lintrova/drawing/Lvdrawingdoc.h"

namespace {
std::string& Store() {
  static std::string text;
  return text;
}
bool& Filled() {
  static bool filled = false;
  return filled;
}
}  // namespace

void SetClipboardText(const std::string& Text) {
  Store() = Text;
  Filled() = true;
}

bool GetClipboardText(std::string& Text) {
  if (!Filled()) return false;
  Text = Store();
  return true;
}
