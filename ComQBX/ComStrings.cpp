/*
 * Both directions call the Windows conversion twice, first for the length and then into a buffer
 * of that size, and report failures by throwing integers.
 */
#include "ComQBX/ComStrings.h"

#include "ComQBX/ErrorToHResult.h"

std::string AnsiOf(BSTR text) {
  if (text == nullptr) throw kQ_Failure;
  int wide = static_cast<int>(SysStringLen(text));
  int n =
      WideCharToMultiByte(CP_ACP, 0, text, wide, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, wide, out.data(), n, nullptr, nullptr);
  // The kernel sees the text up to its first NUL, as a C string.
  return std::string(out.c_str());
}

std::string NewNameOf(BSTR text) {
  std::string name = AnsiOf(text);
  if (name.empty()) throw kQ_Failure;
  return name;
}

BSTR BstrOf(const char* text) {
  if (text == nullptr) text = "";
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // n includes the terminating NUL because the length passed is -1. When it is 0, the single zero
  // character makes an empty BSTR.
  std::wstring wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
  BSTR b = SysAllocString(wide.c_str());
  if (b == nullptr) throw kQ_Failure;
  return b;
}
