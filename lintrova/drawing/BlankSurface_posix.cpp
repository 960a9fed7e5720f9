// The native build's blank surface: the recording one, so that a test can
// read what an engine drew before it was given a surface.
#include <memory>

#include "lintrova/drawing/Drawengine.h"
#include "lintrova/drawing/RecordingSurface.h"

std::unique_ptr<TDrawSurface> MakeBlankSurface() {
  return std::make_unique<TRecordingSurface>();
}
