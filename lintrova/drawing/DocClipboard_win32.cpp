// CF_TEXT on the system clipboard. The text read is bounded by the global
// block's size, whatever terminator it may lack.
#include <windows.h>

#include <cstring>
#include <string>

#include "lintrova/drawing/Lvdrawingdoc.h"

void SetClipboardText(const std::string& Text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1);
  if (h) {
    if (void* p = GlobalLock(h)) {
      std::memcpy(p, Text.c_str(), Text.size() + 1);
      GlobalUnlock(h);
      if (!SetClipboardData(CF_TEXT, h)) GlobalFree(h);
    } else {
      GlobalFree(h);
    }
  }
  CloseClipboard();
}

bool GetClipboardText(std::string& Text) {
  if (!OpenClipboard(nullptr)) return false;
  bool ok = false;
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) {
      SIZE_T size = GlobalSize(h);
      Text.assign(p, strnlen(p, size));
      GlobalUnlock(h);
      ok = true;
    }
  }
  CloseClipboard();
  return ok;
}
