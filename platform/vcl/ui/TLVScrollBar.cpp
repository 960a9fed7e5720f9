/*
 * Drives a system SCROLLBAR window from fields that hold the state whether or not a window exists.
 * The setters for position, range and page size all end in SetParams32, which checks, clamps,
 * updates the window, stores the fields and then reports a moved position. Scrolling by the user
 * arrives in WndProc as a reflected message and passes through DoScroll and OnScroll to the same
 * setter. CreateWnd loads the fields into each new window.
 */
#include "platform/vcl/ui/TLVScrollBar.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeScrollBar(TMetaClass& C) {
  using T = TLVScrollBar;
  C.Publish({"Ctl3D", "DragCursor", "DragMode", "Enabled"});
  C.AddProp(MakeEnumProp<T>("Kind", tkEnumeration, "TScrollBarKind",
                            {"sbHorizontal", "sbVertical"}, &T::Kind,
                            &T::SetKind));
  C.AddProp(MakeProp<T>("LargeChange", tkInteger, "TLVScrollBarInc",
                        &T::LargeChange, &T::SetLargeChange));
  C.AddProp(MakeProp<T>("Max", tkInteger, "Integer", &T::Max, &T::SetMax));
  C.AddProp(MakeProp<T>("Min", tkInteger, "Integer", &T::Min, &T::SetMin));
  C.AddProp(MakeProp<T>("PageSize", tkInteger, "Cardinal", &T::PageSize,
                        &T::SetPageSize));
  C.Publish({"ParentCtl3D", "ParentShowHint", "PopupMenu"});
  C.AddProp(MakeProp<T>("Position", tkInteger, "Integer", &T::Position,
                        &T::SetPosition));
  C.Publish({"ShowHint"});
  C.AddProp(MakeProp<T>("SmallChange", tkInteger, "TLVScrollBarInc",
                        &T::SmallChange, &T::SetSmallChange));
  C.Publish({"TabOrder", "TabStop", "Visible"});
  C.AddProp(MakeEventProp<T>("OnChange", "TNotifyEvent", &T::OnChange));
  C.Publish({"OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
             "OnKeyDown", "OnKeyPress", "OnKeyUp"});
  C.AddProp(MakeEventProp<T>("OnScroll", "TScrollEvent", &T::OnScroll));
  C.Publish({"OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TLVScrollBar, TWinControl, &DescribeScrollBar)

namespace {

// The highest position a bar allows; in 64 bits, since Max - PageSize + 1
// leaves the 32-bit range for extreme bars.
std::int64_t TopPosition(int Max, unsigned PageSize) {
  // Pages of 0 and 1 both leave Max reachable. Max 100 with a page of 20 gives 81, where the page
  // covers 81 to 100.
  return PageSize > 1 ? std::int64_t{Max} - PageSize + 1 : Max;
}

int Clamp(std::int64_t Pos, int Min, int Max, unsigned PageSize) {
  Pos = std::min(Pos, TopPosition(Max, PageSize));
  // The lower bound comes last, so Min wins if the two bounds ever cross. The result then fits an
  // int again.
  Pos = std::max(Pos, std::int64_t{Min});
  return static_cast<int>(Pos);
}

}  // namespace

TLVScrollBar::TLVScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = GetSystemMetrics(SM_CYHSCROLL);
}

void TLVScrollBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "SCROLLBAR");
  Params.Style |= WS_TABSTOP | (FKind == sbHorizontal ? SBS_HORZ : SBS_VERT);
}

void TLVScrollBar::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  // A new window knows nothing of values set before it existed or held by the window it replaces,
  // so range, page and position are all sent.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = FMin;
  si.nMax = FMax;
  si.nPage = FPageSize;
  si.nPos = FPosition;
  SetScrollInfo(Handle(), SB_CTL, &si, TRUE);
}

void TLVScrollBar::SetKind(TScrollBarKind Value) {
  if (Value == FKind) return;
  FKind = Value;
  // While a form is being loaded, the sizes are taken as stored; otherwise a 121 wide horizontal
  // bar becomes 121 high.
  if (!ComponentState().Contains(csLoading)) {
    std::swap(FWidth, FHeight);
    if (FParent) FParent->Realign();
  }
  // The direction is a style given at creation, so the window is made anew; CreateWnd then
  // restores the position.
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
  }
}

void TLVScrollBar::SetParams32(int APosition, int AMin, int AMax,
                               unsigned APageSize) {
  // Checked before anything is touched, so a refused call leaves both window and fields as they
  // were.
  if (AMax < AMin) throw EInvalidOperation("Scroll bar property out of range");
  // Counted in 64 bits because the span can exceed an int: -10 to 2147483647 holds 2147483658
  // positions. The page is cut before clamping, so the top position cannot fall below Min.
  std::int64_t span = std::int64_t{AMax} - AMin + 1;
  if (APageSize > span) APageSize = static_cast<unsigned>(span);
  int pos = Clamp(APosition, AMin, AMax, APageSize);
  if (HandleAllocated()) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE | SIF_POS;
    if (AMin != FMin || AMax != FMax) si.fMask |= SIF_RANGE;
    si.nMin = AMin;
    si.nMax = AMax;
    si.nPage = APageSize;
    si.nPos = pos;
    SetScrollInfo(Handle(), SB_CTL, &si, TRUE);
  }
  FMin = AMin;
  FMax = AMax;
  FPageSize = APageSize;
  // All fields are stored before Change runs, so a handler reads the new state, and setting the
  // same position again from inside it ends here without another event.
  if (pos != FPosition) {
    FPosition = pos;
    Change();
  }
}

void TLVScrollBar::SetParams(int APosition, int AMin, int AMax) {
  SetParams32(APosition, AMin, AMax, FPageSize);
}

void TLVScrollBar::SetPosition(int Value) {
  SetParams32(Value, FMin, FMax, FPageSize);
}

// A new bound can move the position too: raising Min from 0 to 20 at position 10 gives 20 and runs
// Change.
void TLVScrollBar::SetMin(int Value) {
  SetParams32(FPosition, Value, FMax, FPageSize);
}

void TLVScrollBar::SetMax(int Value) {
  SetParams32(FPosition, FMin, Value, FPageSize);
}

void TLVScrollBar::SetPageSize(unsigned Value) {
  SetParams32(FPosition, FMin, FMax, Value);
}

void TLVScrollBar::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TLVScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
  if (OnScroll.Assigned()) OnScroll(this, ScrollCode, ScrollPos);
}

void TLVScrollBar::DoScroll(WPARAM Code) {
  // Wide enough that adding a large step near the end of the int range cannot overflow before
  // Clamp brings it back.
  std::int64_t pos = FPosition;
  TScrollCode code = scEndScroll;
  switch (LOWORD(Code)) {
    case SB_LINEUP:
      code = scLineUp;
      pos -= FSmallChange;
      break;
    case SB_LINEDOWN:
      code = scLineDown;
      pos += FSmallChange;
      break;
    case SB_PAGEUP:
      code = scPageUp;
      pos -= FLargeChange;
      break;
    case SB_PAGEDOWN:
      code = scPageDown;
      pos += FLargeChange;
      break;
    // The message carries just 16 bits of the thumb position, so the full 32-bit value is asked
    // from the bar. If that fails, the current position stays.
    case SB_THUMBTRACK: {
      code = scTrack;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      if (GetScrollInfo(Handle(), SB_CTL, &si)) pos = si.nTrackPos;
      break;
    }
    // The position is left alone, since the tracking messages have already moved it to the thumb.
    case SB_THUMBPOSITION:
      code = scPosition;
      break;
    case SB_TOP:
      code = scTop;
      pos = FMin;
      break;
    case SB_BOTTOM:
      code = scBottom;
      // Clamp lowers this to the top position, so with Max 100 and a page of 20 the bar stops at
      // 81.
      pos = FMax;
      break;
    default:
      break;
  }
  int p = Clamp(pos, FMin, FMax, FPageSize);
  // The handler gets a clamped position and may change it to anything; SetPosition clamps again
  // and runs Change if it differs from the old one.
  Scroll(code, p);
  SetPosition(p);
}

void TLVScrollBar::WndProc(TMessage& Message) {
  if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL) {
    DoScroll(Message.WParam);
    Message.Result = 0;
    return;
  }
  TWinControl::WndProc(Message);
}
