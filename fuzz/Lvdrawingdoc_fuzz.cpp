// Fuzz target of the drawing's readers: the first byte chooses what the
// rest is read as (a document text, a clipboard text, or the records of
// an enhanced metafile), and what was read is then painted, selected,
// transformed, duplicated, grouped, undone and written again. Reader
// errors are exceptions of the class library; anything else the
// sanitizers catch (overflow, a bad access, a leak) is a finding.
#include <cstdint>
#include <string>

#include "lintrova/drawing/DrawingDocTestSupport.h"
#include "lintrova/drawing/Figures.h"
#include "platform/vcl/core/Exception.h"

namespace {

void Exercise(TTestDoc& d) {
  d.Draw();
  d.SelectAll(0);
  d.RefreshSelection();
  TRect r = d.GetSelectionRect(0);
  const TPoint centre(r.Left, r.Bottom);
  d.RotateSelection(0, 450, centre);
  d.ScaleSelection(0, 150, 50, centre);
  d.MirrorSelection(0, TPoint(r.Left, r.Top), TPoint(r.Right, r.Bottom), true);
  d.AlignSelection(0, haCenter, vaDistVert);
  d.GroupSelection();
  d.UngroupSelection();
  d.DuplicateSelection(7, -7);
  d.ArrayPolarSelection(0, centre, 1200);
  d.RefreshSelection();
  d.HitTestModPoint(r.Left, r.Top);
  d.SelectByPoint(0, r.Right, r.Top, false);
  d.UnDo();
  d.Draw();
  d.DeselectAll(0);
  TStringList text;
  d.GetSourceText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data,
                                      std::size_t Size) {
  if (Size == 0) return 0;
  ShowDrawingError = [](const std::string&) {};
  const std::string text(reinterpret_cast<const char*>(Data) + 1, Size - 1);
  TTestDoc d;
  try {
    switch (Data[0] % 3) {
      case 0: {
        TSourceLines lines(text);
        d.ReadDocument(lines);
        break;
      }
      case 1:
        TLVDrawingDoc::ParseClipboardText(text, d.Layers[0]);
        break;
      default:
        d.InsertEMFBits(0, 100, 200, Data + 1, Size - 1);
        break;
    }
    // An operation may refuse what was read with an error of its own.
    Exercise(d);
  } catch (const Exception&) {
  }
  return 0;
}
