// Colour identifiers: the names the class library gives colour values
// ("clRed", "clBtnFace", ...). A value has at most one identifier (the
// first in the table); identifiers compare without case.
#pragma once

#include <span>

#include "platform/vcl/core/SysTypes.h"
#include "platform/vcl/ui/Types.h"

// The value meaning "the control's default colour".
constexpr TColor clDefault = 0x20000000;

bool ColorToIdent(TColor Color, String& Ident);
bool IdentToColor(const String& Ident, TColor& Color);

// The Win32 character sets by name ("ANSI_CHARSET", ...), in the
// platform's order; the form reader and the drawing's script unit both name
// them.
struct TCharsetIdent {
  const char* Name;
  int Value;
};
std::span<const TCharsetIdent> CharsetIdents();

// Gives the form reader (RegisterIntegerConsts) the identifiers a form file
// writes for integer properties: the colours above for "TColor", the cursor
// names (crDefault, crArrow, ...) for "TCursor" and the character-set names
// (DEFAULT_CHARSET, ...) for "TFontCharset". InitializeVclUi calls it.
void RegisterIntegerIdents();
