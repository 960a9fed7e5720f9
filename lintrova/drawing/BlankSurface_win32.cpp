// The Windows build's blank surface: a canvas of its own without a device
// context, which draws and measures nothing.
#include <memory>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/drawing/Drawengine.h"

namespace {

class TBlankSurface : public TCanvasSurface {
 public:
  TBlankSurface() { SetCanvas(&canvas_); }

 private:
  TCanvas canvas_;
};

}  // namespace

std::unique_ptr<TDrawSurface> MakeBlankSurface() {
  return std::make_unique<TBlankSurface>();
}
