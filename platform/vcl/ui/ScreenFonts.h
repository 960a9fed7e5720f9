// The face names of the installed fonts, each once, sorted without case
// (the screen's font list of the class library).
#pragma once

#include <vector>

#include "platform/vcl/core/SysTypes.h"

std::vector<String> ScreenFonts();
