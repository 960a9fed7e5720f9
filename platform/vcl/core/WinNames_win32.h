// Names the window system's headers turn into macros, made the same macros
// in every unit of the Windows build, whether it includes those headers or
// not. The build puts this header before every unit (-include), so a class
// of this project may have a member named TextOut: without it, a unit that
// sees <windows.h> would call TextOutA and one that does not would define
// TextOut, two functions under one name. Each definition is the headers'
// own, token for token, so theirs is no redefinition.
#pragma once

#include <_mingw_unicode.h>

#define TextOut __MINGW_NAME_AW(TextOut)
