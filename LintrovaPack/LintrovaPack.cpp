// LintrovaPack.dll: the package library. A host (a development
// environment or a program using the components) calls Initialize before
// anything else and Finalize at the end; Register places the package's
// components on the palette. The package links its own copy of the
// component library, so the host reads the palette through GetPalette.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "lintrova/ui/Lintrovareg.h"
#include "lintrova/ui/Lvcompinit.h"
#include "platform/vcl/core/ComponentPalette.h"

namespace {

// A failure inside the package must not unwind into the host, which need
// not be C++: the entries answer it with a message box instead.
template <class F>
void Guarded(const char* entry, F f) {
  try {
    f();
  } catch (const std::exception& e) {
    MessageBoxA(nullptr, e.what(), entry, MB_OK | MB_ICONERROR);
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) void __stdcall Initialize() {
  Guarded("LintrovaPack Initialize", InitializePackageUnits);
}

__declspec(dllexport) void __stdcall Finalize() {
  Guarded("LintrovaPack Finalize", FinalizePackageUnits);
}

__declspec(dllexport) void __stdcall Register() {
  Guarded("LintrovaPack Register", Lintrovareg::Register);
}

// The palette as text, one line a page in page order: the page name, "=",
// and its class names in order, separated by commas; lines end in CR LF.
// Copies at most Size - 1 characters and a terminating zero into Buffer
// (nothing when Size is 0 or less) and returns the text's full length, so
// a caller can size its buffer by a first call.
__declspec(dllexport) int __stdcall GetPalette(char* Buffer, int Size) {
  std::string text;
  for (const String& page : PalettePages()) {
    text += page + "=";
    bool first = true;
    for (TClass c : PaletteClasses(page)) {
      if (!first) text += ",";
      text += c->ClassName();
      first = false;
    }
    text += "\r\n";
  }
  if (Buffer && Size > 0) {
    const size_t n = std::min(text.size(), static_cast<size_t>(Size - 1));
    std::memcpy(Buffer, text.data(), n);
    Buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // extern "C"
