// The screen and the mouse: screen size, the hint font, the cursor position
// and the shape of the current mouse cursor.
//
// Screen and Mouse are created by InitializeVclUi (TApplication.h) and live
// until FinalizeVclUi.
#pragma once

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/ui/TPenBrush.h"
#include "platform/vcl/ui/Types.h"

#include <array>
#include <cstdint>
#include <map>

class TScreen : public TComponent {
  VCL_DECLARE_CLASS(TScreen)
 public:
  explicit TScreen(TComponent* AOwner);
  int Width() const;
  int Height() const;
  // The system's status font, as the platform's tooltips use.
  TFont* HintFont() { return &FHintFont; }
  // The cursor of a TCursor number: a built-in shape (0 and below) or one
  // registered by SetCursors; an unknown number gives the arrow. The screen
  // keeps registered cursors (the caller made them and stays their owner
  // when it destroys them itself; cursors loaded with LoadCursor are
  // shared and never destroyed).
  HCURSOR Cursors(int Index) const;
  void SetCursors(int Index, HCURSOR Cursor);

 private:
  TFont FHintFont;
  std::map<int, HCURSOR> FCursors;
};

// The mask of a cursor as 64 rows of 32 pixels, bit 31 of a row being its
// leftmost pixel. For a monochrome cursor rows 0..31 hold the AND mask and
// rows 32..63 the XOR mask; a colour cursor has only the AND mask (the
// other rows are 0).
struct TCursorMask {
  std::array<std::uint32_t, 64> Rows{};
  int HotSpotY = 0;
};

class TMouse {
 public:
  TPoint CursorPos() const;
  void SetCursorPos(const TPoint& P) const;
  // The mask and hot spot of the thread's current cursor; false when there
  // is no cursor or its shape cannot be read.
  bool CurrentCursorMask(TCursorMask& Mask) const;
};

extern TScreen* Screen;
extern TMouse* Mouse;
