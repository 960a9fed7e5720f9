// Texts across the COM boundary: a BSTR becomes a NUL-terminated string of
// the system's ANSI code page for the kernel, a kernel text a new BSTR
// (SysAllocString) that the caller frees.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

// Throws kQ_Failure (as an integer) for a NULL BSTR.
std::string AnsiOf(BSTR text);
// A name for a new or renamed base object or field: AnsiOf, and kQ_Failure
// for a name that is empty (up to its first NUL), which no lookup by name
// could reach.
std::string NewNameOf(BSTR text);
// Throws kQ_Failure when the BSTR cannot be allocated.
BSTR BstrOf(const char* text);
