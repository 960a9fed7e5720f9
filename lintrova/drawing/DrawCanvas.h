// The canvas the drawing core paints on. In the Windows build it is the
// component library's TCanvas over a real device context; in the native
// build it is the recording canvas, which keeps the same attributes and
// logs every shape so that the portable code (figures, their regions and
// text measuring) runs and can be checked without GDI. This header is the
// one place that chooses.
#pragma once

#ifdef _WIN32
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TCanvas.h"
#else
#include "lintrova/drawing/RecordingCanvas.h"
#endif
