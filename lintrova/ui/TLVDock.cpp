/*
 * Lays out toolbars in rows inside a strip along one edge of a form and sizes the strip to fit
 * them. Layout changes lead to ArrangeToolbars, which sorts the docked bars in FDockList, measures
 * each row, places the bars and hands the total thickness to ChangeWidthHeight. Moving a bar
 * through its setters could start another arrangement, so such steps run between BeginArrange and
 * EndArrange. The background picture is tiled relative to the parent, and WndProc handles the
 * one-pixel edge lines in the non-client area.
 */
#include <algorithm>
#include <climits>

#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/core/TypInfo.h"

namespace {
void DescribeDock(TMetaClass& C);
}
VCL_DEFINE_CLASS_PROPS(TLVDock, TCustomControl, &DescribeDock)

TLVDock::TLVDock(TComponent* AOwner) : TCustomControl(AOwner) {
  if (!dynamic_cast<TCustomForm*>(AOwner))
    throw EInvalidOperation("TLVDock must be owned by a form");
  BeginArrange();
  FAllowDrag = true;
  FBackground.OnChange = [this] { BackgroundChanged(); };
  SetPosition(dpTop);
  SetColor(clBtnFace);
  EndArrange();
  ArrangeToolbars();
}

TLVDock::~TLVDock() {
  FTransparent.reset();
  FRowInfo.clear();
  FDockList.clear();
}

void TLVDock::SetParent(TWinControl* AParent) {
  if (dynamic_cast<TLVOfficeBar*>(AParent) || dynamic_cast<TLVDock*>(AParent))
    throw EInvalidOperation(
        "A TLVDock control cannot be placed inside a TLVOfficeBar or another "
        "TLVDock");
  TCustomControl::SetParent(AParent);
  ArrangeToolbars();
}

void TLVDock::SetVisible(bool Value) {
  if (!Value && Visible()) throw EInvalidOperation("Cannot hide a TLVDock");
  TCustomControl::SetVisible(Value);
}

void TLVDock::Loaded() {
  // ArrangeToolbars returns at once while csLoading is set; the inherited Loaded clears it, so it
  // has to run first.
  TCustomControl::Loaded();
  ArrangeToolbars();
}

void TLVDock::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TLVDock::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (!Designing())
    Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
  Params.Style |= WS_CLIPCHILDREN;
}

void TLVDock::SetAllowDrag(bool Value) {
  if (Value == FAllowDrag) return;
  FAllowDrag = Value;
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* bar = dynamic_cast<TLVOfficeBar*>(Controls(i))) {
      bar->Invalidate();
      bar->AutoArrangeControls();
    }
  }
  ArrangeToolbars();
}

void TLVDock::SetBackground(TBitmap* Value) {
  if (Value)
    FBackground.Assign(*Value);
  else
    FBackground.SetSize(0, 0);
  BackgroundChanged();
}

void TLVDock::SetBackgroundTransparent(bool Value) {
  if (Value == FBackgroundTransparent) return;
  FBackgroundTransparent = Value;
  BackgroundChanged();
}

void TLVDock::SetBoundLines(TDockBoundLines Value) {
  if (Value == FBoundLines) return;
  FBoundLines = Value;
  // The lines lie outside the client area, so Windows must recompute it: SWP_FRAMECHANGED brings
  // WM_NCCALCSIZE to WndProc. Without a handle nothing is lost, since a new window gets that
  // message while it is created.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                     SWP_NOACTIVATE);
}

void TLVDock::SetFixAlign(bool Value) {
  if (Value == FFixAlign) return;
  FFixAlign = Value;
  ArrangeToolbars();
}

void TLVDock::SetPosition(TDockPosition Value) {
  if (ControlCount() > 0)
    throw EInvalidOperation(
        "Cannot change Position of a TLVDock if it already contains controls");
  FPosition = Value;
  // Indexed by TDockPosition, so the order must stay top, bottom, left, right.
  static const TAlign aligns[] = {alTop, alBottom, alLeft, alRight};
  SetAlign(aligns[Value]);
}

void TLVDock::AlignControls() {
  ArrangeToolbars();
}

// Takes Bar out and, if wanted, puts it back at the end, so it is not listed twice. A bar that was
// in the list and stays in it counts as no change: no arrangement, no event. A hidden bar is taken
// in only at design time.
void TLVDock::ChangeDockList(bool Insert, TLVOfficeBar* Bar, bool BarVisible) {
  auto it = std::find(FDockList.begin(), FDockList.end(), Bar);
  bool was = it != FDockList.end();
  bool changed = false;
  if (was) {
    FDockList.erase(it);
    changed = true;
  }
  if (Insert && (BarVisible || Designing())) {
    FDockList.push_back(Bar);
    changed = !was;
  }
  if (!changed) return;
  ArrangeToolbars();
  Bar->AutoArrangeControls();
  if (OnInsertRemoveBar.Assigned()) OnInsertRemoveBar(this, Insert, Bar);
}

int TLVDock::GetHighestRow() const {
  int highest = -1;
  for (TLVOfficeBar* b : FDockList) highest = std::max(highest, b->DockRow());
  return highest;
}

// Takes the largest bar size in each row, at least 8, and adds 4: bars with MaxHeight 22 and 26
// give DockedHeight 30. The result is a snapshot, so it must be rebuilt once bars change row or
// size.
void TLVDock::BuildRowInfo() {
  FreeRowInfo();
  int highest = GetHighestRow();
  for (int r = 0; r <= highest; ++r) {
    TDockRowInfo info{8, 8, 0, 0};
    for (TLVOfficeBar* b : FDockList) {
      if (b->DockRow() != r) continue;
      info.MaxHeight = std::max(info.MaxHeight, b->SizeInfo().MaxHeight);
      info.MaxWidth = std::max(info.MaxWidth, b->SizeInfo().MaxWidth);
    }
    info.DockedHeight = info.MaxHeight + 4;
    info.DockedWidth = info.MaxWidth + 4;
    FRowInfo.push_back(info);
  }
}

TDockRowInfo TLVDock::GetRowInfo(int Row, TLVOfficeBar* Bar) const {
  if (Row >= 0 && Row < static_cast<int>(FRowInfo.size())) return FRowInfo[Row];
  if (Bar) return Bar->SizeInfo();
  return TDockRowInfo{};
}

void TLVDock::RemoveBlankRows() {
  int highest = GetHighestRow();
  for (int i = 0; i <= highest; ++i) {
    bool used = std::any_of(FDockList.begin(), FDockList.end(),
                            [i](TLVOfficeBar* b) { return b->DockRow() == i; });
    if (used) continue;
    // The bars' own setters would re-arrange; the rows move under our lock.
    BeginArrange();
    for (TLVOfficeBar* b : FDockList) {
      if (b->DockRow() > i) b->SetDockRow(b->DockRow() - 1);
    }
    EndArrange();
    --highest;
  }
}

void TLVDock::InsertRowBefore(int Row) {
  BeginArrange();
  // Inserting before 1 turns rows 0, 1, 2 into 0, 2, 3 and leaves row 1 for the caller to fill.
  for (TLVOfficeBar* b : FDockList) {
    if (b->DockRow() >= Row) b->SetDockRow(b->DockRow() + 1);
  }
  EndArrange();
}

// Within 5 pixels of a row's edge P asks for a new row there, otherwise for the row itself. With
// one row 28 thick, P = 3 gives new row 0, 15 gives row 0, 25 and 33 give new row 1, and 40 gives
// row 1 with NewRow false.
int TLVDock::GetRowOf(int P, bool& NewRow) const {
  NewRow = false;
  int highest = GetHighestRow();
  long long s = 0;
  for (int r = 0; r <= highest + 1; ++r) {
    long long e;
    if (r == highest + 1) {
      e = INT_MAX;
    } else {
      TDockRowInfo info = GetRowInfo(r, nullptr);
      e = s + (Horizontal() ? info.DockedHeight : info.DockedWidth);
    }
    if (P <= s + 5) {
      NewRow = true;
      return r;
    }
    if (P <= e - 5) return r;
    s = e;
  }
  return highest + 1;
}

int TLVDock::GetDesignModeRowOf(int P) const {
  int highest = GetHighestRow();
  int end = 0;
  for (int r = 0; r <= highest; ++r) {
    TDockRowInfo info = GetRowInfo(r, nullptr);
    end += Horizontal() ? info.DockedHeight : info.DockedWidth;
    if (end > P) return r;
  }
  return highest + 1;
}

namespace {

// Row first, then position along it. The passes in ArrangeToolbars count on this order, as they
// carry a running position from bar to bar.
int CompareBars(void* a, void* b, void*) {
  auto* x = static_cast<TLVOfficeBar*>(a);
  auto* y = static_cast<TLVOfficeBar*>(b);
  if (x->DockRow() != y->DockRow()) return x->DockRow() < y->DockRow() ? -1 : 1;
  if (x->DockPos() != y->DockPos()) return x->DockPos() < y->DockPos() ? -1 : 1;
  return 0;
}

}  // namespace

void TLVDock::ArrangeToolbars() {
  if (FArrangeLock > 0 || ComponentState().Contains(csLoading)) return;
  if (ComponentState().Contains(csDestroying)) return;
  bool horz = Horizontal();
  if (FDockList.empty()) {
    // Thickness of an empty dock: 9 at design time, otherwise 1 with FixAlign and 0 without. These
    // are outer sizes, so no pixels are added for bound lines.
    int t = Designing() ? 9 : (FFixAlign ? 1 : 0);
    if (horz)
      ChangeWidthHeight(false, Width(), t);
    else
      ChangeWidthHeight(false, t, Height());
    return;
  }
  BeginArrange();  // the bars' setters below must not re-enter
  std::vector<void*> list(FDockList.begin(), FDockList.end());
  ListSortEx(list, CompareBars, nullptr);
  for (size_t i = 0; i < list.size(); ++i)
    FDockList[i] = static_cast<TLVOfficeBar*>(list[i]);
  if (LimitToOneRow) {
    for (TLVOfficeBar* b : FDockList) b->SetDockRow(0);
  }
  EndArrange();
  RemoveBlankRows();
  BuildRowInfo();
  BeginArrange();
  int highest = GetHighestRow();
  auto along = [horz](TLVOfficeBar* b) {
    return horz ? b->Width() : b->Height();
  };
  TRect client = ClientRect();
  int room = horz ? client.Width() : client.Height();
  // First pass: pushes overlapping bars along. Bars at 0 and 60, the first 100 long, end up at 0
  // and 100; free space between bars is kept.
  for (int r = 0; r <= highest; ++r) {
    int p = 0;
    for (TLVOfficeBar* b : FDockList) {
      if (b->DockRow() != r) continue;
      if (b->DockPos() <= p)
        b->SetDockPos(p);
      else
        p = b->DockPos();
      p += along(b);
    }
  }
  // Second pass: the inner loop looks only at the row's last bar, and each bar moves back by its
  // overflow. With room 200 and bars of 60 at 100 and 170, the end is 230, so they go to 70 and
  // 140.
  for (int r = 0; r <= highest; ++r) {
    int n = static_cast<int>(FDockList.size());
    for (int i = 0; i < n; ++i) {
      TLVOfficeBar* bi = FDockList[i];
      if (bi->DockRow() != r) continue;
      for (int j = n - 1; j >= i; --j) {
        TLVOfficeBar* bj = FDockList[j];
        if (bj->DockRow() != r) continue;
        int excess = bj->DockPos() + along(bj) - room;
        if (excess > 0) bi->SetDockPos(bi->DockPos() - excess);
        break;
      }
    }
  }
  int o = 0;
  for (int r = 0; r <= highest; ++r) {
    TDockRowInfo row = GetRowInfo(r, nullptr);
    int t = 8;
    for (TLVOfficeBar* b : FDockList) {
      if (b->DockRow() != r) continue;
      TDockRowInfo info = GetRowInfo(r, b);
      t = std::max(t, horz ? info.DockedHeight : info.DockedWidth);
    }
    // Third pass: the shift can have made positions negative, so they are raised to 0 or to the
    // end of the bar before. A row longer than the room therefore runs over at its far end.
    int p = 0;
    for (TLVOfficeBar* b : FDockList) {
      if (b->DockRow() != r) continue;
      b->SetDockPos(std::max(b->DockPos(), p));
      p = b->DockPos();
      if (horz)
        b->SetVirtualBounds(p, o, b->Width(), row.DockedHeight);
      else
        b->SetVirtualBounds(o, p, row.DockedWidth, b->Height());
      p += along(b);
    }
    o += t;
  }
  EndArrange();
  if (horz)
    ChangeWidthHeight(true, client.Width(), o);
  else
    ChangeWidthHeight(true, o, client.Height());
}

// With ClientSize the sizes are for the client area, and one pixel is added for each bound line,
// matching what WM_NCCALCSIZE takes off: 30 with top and bottom lines becomes 32.
void TLVDock::ChangeWidthHeight(bool ClientSize, int NewWidth, int NewHeight) {
  if (ClientSize) {
    int bx = (FBoundLines.Contains(blLeft) ? 1 : 0) +
             (FBoundLines.Contains(blRight) ? 1 : 0);
    int by = (FBoundLines.Contains(blTop) ? 1 : 0) +
             (FBoundLines.Contains(blBottom) ? 1 : 0);
    NewWidth += bx;
    NewHeight += by;
  }
  int left = Left(), top = Top();
  switch (Align()) {
    case alTop:
    case alLeft:
      break;
    case alBottom:
      // Keeps the bottom edge still: Top 400, Height 30 and a new height of 56 give top 374, so
      // the edge stays at 430.
      top = Top() + Height() - NewHeight;
      break;
    case alRight:
      left = Left() + Width() - NewWidth;
      break;
    default:
      return;
  }
  SetBounds(left, top, NewWidth, NewHeight);
  // The form lays its aligned controls out again around the new thickness.
  if (TWinControl* parent = Parent()) parent->Realign();
}

void TLVDock::DrawBackground(TCanvas* Canvas, const TRect& ClipRect,
                             const TRect& DrawRect) {
  // The tiling loops step by the picture's size, so a size of zero would never end them.
  if (FBackground.Width() == 0 || FBackground.Height() == 0) return;
  TBitmap* picture = &FBackground;
  if (FBackgroundTransparent) {
    if (!FTransparent) {
      FTransparent = std::make_unique<TBitmap>();
      FTransparent->SetSize(FBackground.Width(), FBackground.Height());
      TCanvas* c = FTransparent->Canvas();
      c->Brush()->SetColor(Color());
      c->FillRect(TRect(0, 0, FBackground.Width(), FBackground.Height()));
      GdiFlush();
      const std::uint32_t* bits = FBackground.Bits();
      int w = FBackground.Width();
      // The bottom left pixel names the transparent colour; pixels of that colour keep the fill in
      // Color().
      std::uint32_t key = bits[(FBackground.Height() - 1) * w] & 0xFFFFFF;
      for (int y = 0; y < FBackground.Height(); ++y)
        for (int x = 0; x < w; ++x) {
          // Example of the swap below: 0xFF8000 in the bits becomes 0x0080FF as a colour.
          std::uint32_t p = bits[y * w + x] & 0xFFFFFF;
          // Bits are 0x00RRGGBB, colours 0x00BBGGRR.
          if (p != key)
            c->SetPixel(x, y,
                        static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) |
                                            (p >> 16)));
        }
    }
    picture = FTransparent.get();
  }
  HDC dc = Canvas->Handle();
  int saved = SaveDC(dc);
  // Tiles are drawn whole and may reach past the area; the clip cuts them, and RestoreDC lifts it
  // again for later drawing.
  IntersectClipRect(dc, ClipRect.Left, ClipRect.Top, ClipRect.Right,
                    ClipRect.Bottom);
  for (int x = DrawRect.Left; x < DrawRect.Right; x += picture->Width())
    for (int y = DrawRect.Top; y < DrawRect.Bottom; y += picture->Height())
      Canvas->Draw(x, y, picture);
  RestoreDC(dc, saved);
}

void TLVDock::InvalidateBackgrounds() {
  Invalidate();
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* bar = dynamic_cast<TLVOfficeBar*>(Controls(i))) bar->Invalidate();
  }
}

void TLVDock::BackgroundChanged() {
  FTransparent.reset();
  InvalidateBackgrounds();
}

void TLVDock::Paint() {
  TRect r = ClientRect();
  if (Designing()) {
    TCanvas* c = Canvas();
    c->Pen()->SetColor(clBtnShadow);
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    c->Pen()->SetStyle(psSolid);
    c->Brush()->SetStyle(bsSolid);
    r = TRect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
  }
  TRect draw = r;
  // Moves the tile origin to the parent's corner, so neighbouring docks with the same picture show
  // one continuous pattern. A dock at Top 30 without borders starts its tiles at -30.
  int dx = Left() + BorderLeft(), dy = Top() + BorderTop();
  draw.Left -= dx;
  draw.Top -= dy;
  DrawBackground(Canvas(), r, draw);
}

void TLVDock::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOVE:
      DefaultHandler(Message);
      // Paint ties the tiles to Left() and Top(), so after a move the old pixels no longer match.
      if (FBackground.Width() > 0) InvalidateBackgrounds();
      return;
    case WM_SIZE:
      TCustomControl::WndProc(Message);  // arranges the bars in the new size
      if (OnResize.Assigned()) OnResize(this);
      return;
    case WM_NCCALCSIZE: {
      // Both forms of this message begin with a RECT. DefaultHandler first turns it into the
      // client rectangle, then the lines are cut off; below 2 pixels they are left out, so the
      // rectangle can't turn inside out.
      auto* r = reinterpret_cast<RECT*>(Message.LParam);
      DefaultHandler(Message);
      if (r->right - r->left >= 2 && r->bottom - r->top >= 2) {
        if (FBoundLines.Contains(blTop)) ++r->top;
        if (FBoundLines.Contains(blBottom)) --r->bottom;
        if (FBoundLines.Contains(blLeft)) ++r->left;
        if (FBoundLines.Contains(blRight)) --r->right;
      }
      return;
    }
    case WM_NCPAINT: {
      DefaultHandler(Message);
      if (FBoundLines.Empty()) return;
      RECT w;
      GetWindowRect(Handle(), &w);
      int width = w.right - w.left, height = w.bottom - w.top;
      if (width < 2 || height < 2) return;
      // A window DC reaches the non-client area and has its origin at the window's corner. LineTo
      // leaves out the end point, so the lines run to width and height.
      HDC dc = GetWindowDC(Handle());
      HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
      HGDIOBJ old = SelectObject(dc, shadow);
      if (FBoundLines.Contains(blTop)) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, width, 0);
      }
      if (FBoundLines.Contains(blLeft)) {
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 0, height);
      }
      SelectObject(dc, light);
      if (FBoundLines.Contains(blBottom)) {
        MoveToEx(dc, 0, height - 1, nullptr);
        LineTo(dc, width, height - 1);
      }
      if (FBoundLines.Contains(blRight)) {
        MoveToEx(dc, width - 1, 0, nullptr);
        LineTo(dc, width - 1, height);
      }
      // A pen can't be deleted while selected into a DC, so the old one goes back first.
      SelectObject(dc, old);
      DeleteObject(shadow);
      DeleteObject(light);
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_SYSCOLORCHANGE:
      DefaultHandler(Message);
      // The cached transparent copy is filled with Color(), which may be a system colour such as
      // clBtnFace, so it has to be rebuilt.
      BackgroundChanged();
      return;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

// ---- published properties ----

namespace {

void DescribeDock(TMetaClass& C) {
  using T = TLVDock;
  C.AddProp(MakeProp<T>("AllowDrag", tkEnumeration, "Boolean", &T::AllowDrag,
                        &T::SetAllowDrag));
  C.AddProp(MakeProp<T>("Background", tkClass, "TBitmap", &T::Background,
                        &T::SetBackground));
  C.AddProp(MakeProp<T>("BackgroundTransparent", tkEnumeration, "Boolean",
                        &T::BackgroundTransparent,
                        &T::SetBackgroundTransparent));
  C.AddProp(MakeEnumProp<T>("BoundLines", tkSet, "TDockBoundLines",
                            {"blTop", "blBottom", "blLeft", "blRight"},
                            &T::BoundLines, &T::SetBoundLines));
  C.Publish({"Color"});
  C.AddProp(MakeProp<T>("FixAlign", tkEnumeration, "Boolean", &T::FixAlign,
                        &T::SetFixAlign));
  // The member is written directly, without a setter, so a new value takes effect with the next
  // ArrangeToolbars.
  C.AddProp(MakeProp<T>("LimitToOneRow", tkEnumeration, "Boolean",
                        &T::LimitToOneRow, &T::LimitToOneRow));
  C.Publish({"PopupMenu"});
  C.AddProp(MakeEnumProp<T>("Position", tkEnumeration, "TDockPosition",
                            {"dpTop", "dpBottom", "dpLeft", "dpRight"},
                            &T::Position, &T::SetPosition));
  C.AddProp(MakeEventProp<T>("OnInsertRemoveBar", "TInsertRemoveEvent",
                             &T::OnInsertRemoveBar));
  C.AddProp(MakeEventProp<T>("OnResize", "TNotifyEvent", &T::OnResize));
}

}  // namespace
