// The native build has no screen and no window-system objects: fonts are
// measured at the common 96 pixels per inch and hold no handle.
#include "platform/vcl/graphics/TGraphicsObject.h"

int TFont::ScreenPixelsPerInch() {
  return 96;
}

void TFont::FreeHandle() {}
