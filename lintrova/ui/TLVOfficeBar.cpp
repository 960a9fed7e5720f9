/*
 * Implements a toolbar that sits in a TLVDock or floats as a popup window of its own, together
 * with the separators that split its controls into groups. The bar's Parent decides which state
 * holds, and SetDockedTo carries it from one to the other. Layout runs from FOrder through
 * BuildGroupInfo to ArrangeControls, which either places the children or only measures them for a
 * given dock. FArrangeLock stops layouts from nesting, while FBoundsLock and FDockChangeHiding
 * mark the bar's own moves and hides. BeginMoving uses the measuring mode to drag an outline
 * before the bar itself moves.
 */
#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "lintrova/ui/LVMSBar.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

namespace {
void DescribeOfficeBar(TMetaClass& C);
void DescribeSep(TMetaClass& C);
}  // namespace
VCL_DEFINE_CLASS_PROPS(TLVOfficeBar, TCustomControl, &DescribeOfficeBar)
VCL_DEFINE_CLASS_PROPS(TLVSep, TGraphicControl, &DescribeSep)
VCL_DEFINE_CLASS(TFloatParent, TWinControl)

namespace {

// Layout margins, indexed by TDockType.
constexpr int kAcrossLeading[] = {2, 2, 2};
constexpr int kAcrossTrailing[] = {1, 2, 2};
constexpr int kAlongLeading[] = {4, 2, 2};
// A draggable docked bar starts its controls at 11, just past the two grips that
// TLVOfficeBar::Paint draws from 4 to 10. A floating bar has no grips and keeps 4.
constexpr int kAlongLeadingDraggable[] = {4, 11, 11};
constexpr int kAlongTrailing[] = {4, 2, 2};
// Space between two lines of groups in a floating bar. A separator's divider takes the third and
// fourth of these 6 pixels, so two stay free on either side.
constexpr int kGroupGap = 6;

bool ApplicationActive() {
  HWND fg = GetForegroundWindow();
  if (!fg) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(fg, &pid);
  return pid == GetCurrentProcessId();
}

// Hook 0 on the top form: keeps the floating bars' visibility in step
// with the form. It holds only the form, so it outlives any one bar.
bool TopFormHook(TWinControl* Form, TMessage& Msg) {
  if (Msg.Msg == WM_WINDOWPOSCHANGED) {
    UpdateFloatingBarsVisibility(static_cast<TCustomForm*>(Form),
                                 ApplicationActive());
  }
  return false;
}

// Builds a checkerboard brush once and keeps it for the life of the process, so callers must not
// delete it. The brush has its own copy of the pattern, hence the bitmap can go at once.
HBRUSH HalftoneBrush() {
  static HBRUSH brush = [] {
    WORD rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = (i & 1) ? 0xAAAA : 0x5555;
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH b = CreatePatternBrush(pattern);
    DeleteObject(pattern);
    return b;
  }();
  return brush;
}

TPoint MessagePoint(const MSG& msg) {
  POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  if (msg.hwnd) ClientToScreen(msg.hwnd, &pt);
  return TPoint(pt);
}

bool IsSep(TControl* C) {
  return dynamic_cast<TLVSep*>(C) != nullptr;
}

}  // namespace

// ---- TFloatParent ----

void TFloatParent::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  // Assigned rather than combined, so visibility and border bits from the base class are dropped.
  // As this window is a child of the top form, a popup created on it is owned by that form and
  // stays above it.
  Params.Style = WS_CHILD;
  Params.ExStyle = 0;
}

// ---- TLVSep ----

TLVSep::TLVSep(TComponent* AOwner) : TGraphicControl(AOwner) {
  FWidth = 6;
  FHeight = 6;
}

void TLVSep::SetParent(TWinControl* AParent) {
  if (AParent && !dynamic_cast<TLVOfficeBar*>(AParent))
    throw EInvalidOperation("TLVSep can only be placed on a TLVOfficeBar");
  TGraphicControl::SetParent(AParent);
}

void TLVSep::SetBlank(bool Value) {
  if (Value == FBlank) return;
  FBlank = Value;
  Invalidate();
}

// Length of the separator's slot when controls run from left to right, at least 1. ArrangeControls
// reads this value and not Width, because it may have set Width to 0 at the end of a line.
void TLVSep::SetSizeHorz(int Value) {
  FSizeHorz = std::max(1, Value);
  if (auto* bar = dynamic_cast<TLVOfficeBar*>(Parent()))
    bar->AutoArrangeControls();
}

void TLVSep::SetSizeVert(int Value) {
  FSizeVert = std::max(1, Value);
  if (auto* bar = dynamic_cast<TLVOfficeBar*>(Parent()))
    bar->AutoArrangeControls();
}

void TLVSep::Paint() {
  auto* bar = dynamic_cast<TLVOfficeBar*>(Parent());
  if (!bar) return;
  TCanvas* c = Canvas();
  if (ComponentState().Contains(csDesigning)) {
    c->Pen()->SetColor(clBtnShadow);
    c->Pen()->SetStyle(psDot);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(0, 0, Width(), Height());
    c->Pen()->SetStyle(psSolid);
    c->Brush()->SetStyle(bsSolid);
  }
  if (FBlank) return;
  // The groove runs across the direction of the controls. Shadow and highlight lie side by side at
  // the middle, so a Height of 6 gives y = 3 and lines at 2 and 3.
  if (GetDockTypeOf(bar->DockedTo()) == dtLeftRight) {
    int y = Height() / 2;
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(0, y - 1);
    c->LineTo(Width(), y - 1);
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(0, y);
    c->LineTo(Width(), y);
  } else {
    int x = Width() / 2;
    c->Pen()->SetColor(clBtnShadow);
    c->MoveTo(x - 1, 0);
    c->LineTo(x - 1, Height());
    c->Pen()->SetColor(clBtnHighlight);
    c->MoveTo(x, 0);
    c->LineTo(x, Height());
  }
}

// ---- TLVOfficeBar ----

TLVOfficeBar::TLVOfficeBar(TComponent* AOwner) : TCustomControl(AOwner) {
  FOwnerForm = dynamic_cast<TCustomForm*>(AOwner);
  if (!FOwnerForm)
    throw EInvalidOperation("TLVOfficeBar must be owned by a form");
  FTopForm = GetMDIParentForm(FOwnerForm);
  // Holds back the layout that SetDockedTo would run on a half-built bar; the explicit call after
  // the matching decrement does it once.
  ++FArrangeLock;
  if (Designing()) {
    FFloatParent = FOwnerForm;
  } else {
    // Owned by the form, not by the bar, so Notification has to clear FFloatParent if it is freed
    // first.
    auto* fp = new TFloatParent(FOwnerForm);
    fp->SetParent(FTopForm);
    FFloatParent = fp;
    InstallHookProc(0, FTopForm, TopFormHook);
    FHooked = true;
    SetNotOnScreen(true);
  }
  CanDockLeftRight = true;
  FCloseButton = true;
  FDockPos = -1;
  // The values ArrangeControls works out for a bar with no controls: 8 by 8, plus 4 each way when
  // docked.
  FSizeInfo = TDockRowInfo{8, 8, 12, 12};
  SetColor(clBtnFace);
  SetDockedTo(nullptr);
  --FArrangeLock;
  AutoArrangeControls();
}

TLVOfficeBar::~TLVOfficeBar() {
  // Marks the bar as being destroyed before anything is torn down, so a later ArrangeControls
  // returns early. The lists hold plain pointers to child controls and are emptied next.
  Destroying();
  FSlaves.clear();
  FGroups.clear();
  FDividers.clear();
  FOrder.clear();
  if (FHooked) RemoveHookProc(0, FTopForm);
  if (FDefaultDock) FDefaultDock->RemoveFreeNotification(this);
  if (TLVDock* dock = DockedTo()) dock->ChangeDockList(false, this, false);
}

void TLVOfficeBar::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDefaultDock)
    FDefaultDock = nullptr;
  if (Operation == opRemove && AComponent == FFloatParent)
    FFloatParent = nullptr;
}

void TLVOfficeBar::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  // At run time WS_POPUP replaces WS_CHILD, which makes the bar a top-level window, and WS_VISIBLE
  // has to be put back by hand. In the designer it stays a child of the form.
  if (Parent() && Parent() == FFloatParent) {
    if (Designing()) {
      Params.Style &= ~static_cast<DWORD>(WS_BORDER | WS_THICKFRAME);
    } else {
      Params.Style = WS_POPUP | WS_CLIPCHILDREN | (Visible() ? WS_VISIBLE : 0);
    }
    Params.ExStyle = WS_EX_TOOLWINDOW;
  }
}

// A bar with no parent, or one placed straight on the form in the designer, also counts as
// floating; WndProc therefore tests Designing as well.
bool TLVOfficeBar::Floating() const {
  return !dynamic_cast<TLVDock*>(Parent());
}

bool TLVOfficeBar::Draggable() {
  TLVDock* dock = DockedTo();
  return !dock || dock->AllowDrag();
}

TLVDock* TLVOfficeBar::DockedTo() const {
  return dynamic_cast<TLVDock*>(Parent());
}

void TLVOfficeBar::SetDockRow(int Value) {
  FDockRow = std::clamp(Value, 0, kMaxDockRow);
  if (TLVDock* dock = DockedTo()) dock->ArrangeToolbars();
}

void TLVOfficeBar::SetDockPos(int Value) {
  FDockPos = Value;
  if (TLVDock* dock = DockedTo()) dock->ArrangeToolbars();
}

void TLVOfficeBar::SetCloseButton(bool Value) {
  if (Value == FCloseButton) return;
  FCloseButton = Value;
  DrawNCArea(nullptr, false, true, true);
}

void TLVOfficeBar::SetDefaultDock(TLVDock* Value) {
  if (FDefaultDock) FDefaultDock->RemoveFreeNotification(this);
  FDefaultDock = Value;
  if (Value) Value->FreeNotification(this);
}

void TLVOfficeBar::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) return;
  // At run time the form stands for floating, so it is swapped for FFloatParent, which
  // CreateParams recognises as the popup case.
  if (!Designing() && AParent && AParent == FOwnerForm) AParent = FFloatParent;
  if (AParent && !dynamic_cast<TLVDock*>(AParent) && AParent != FOwnerForm &&
      !dynamic_cast<TFloatParent*>(AParent))
    throw EInvalidOperation(
        "TLVOfficeBar can only be placed on a TLVDock or directly on the form");
  bool destroying = ComponentState().Contains(csDestroying);
  if (!destroying && OnRecreating.Assigned()) OnRecreating(this);
  // SetDockedTo may have hidden the bar just for the move, so a raised FDockChangeHiding counts as
  // visible when the docks are told.
  bool flag = Visible() || FDockChangeHiding > 0;
  // The bar leaves its old parent before that dock hears of it, and joins the new one before the
  // new dock does, so both ChangeDockList calls find Parent already changed.
  if (TLVDock* old = DockedTo()) {
    TCustomControl::SetParent(nullptr);
    old->ChangeDockList(false, this, flag);
  }
  TCustomControl::SetParent(AParent);
  if (TLVDock* dock = DockedTo()) dock->ChangeDockList(true, this, flag);
  if (!destroying && OnRecreated.Assigned()) OnRecreated(this);
}

void TLVOfficeBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  TLVDock* dock = DockedTo();
  // In the designer, a move of a docked bar is turned into a new DockRow and DockPos.
  // ArrangeControls raises FBoundsLock around its own resizing, which must not be taken for such a
  // move.
  if (Designing() && dock && FBoundsLock == 0 &&
      !ComponentState().Contains(csLoading)) {
    bool horz = GetDockTypeOf(dock) == dtTopBottom;
    int centre = horz ? Top() + Height() / 2 : Left() + Width() / 2;
    ++FBoundsLock;
    dock->BeginArrange();
    SetDockRow(dock->GetDesignModeRowOf(centre));
    SetDockPos(horz ? Left() : Top());
    dock->EndArrange();
    --FBoundsLock;
    dock->ArrangeToolbars();
  }
}

void TLVOfficeBar::SetVisible(bool Value) {
  if (Value == Visible()) return;
  TCustomControl::SetVisible(Value);
  TLVDock* dock = DockedTo();
  if (!Designing() && dock && FDockChangeHiding == 0)
    dock->ChangeDockList(Value, this, Value);
}

void TLVOfficeBar::Loaded() {
  TCustomControl::Loaded();
  if (!Designing()) {
    // A loaded position is relative to the form's client area, but the popup needs screen
    // coordinates. With the client origin at (200, 150), a bar stored at (10, 20) goes to (210,
    // 170).
    if (Floating()) {
      TRect r = BoundsRect();
      TPoint o = FOwnerForm->ClientToScreen(TPoint(0, 0));
      r = TRect(r.Left + o.X, r.Top + o.Y, r.Right + o.X, r.Bottom + o.Y);
      SetVirtualBoundsRect(r);
      MoveOnScreen(false);
    }
    // The stored positions of the children decide their order; equal positions keep the order of
    // insertion. From here on FOrder, not position, rules the run-time layout.
    bool vert = GetDockTypeOf(DockedTo()) == dtLeftRight;
    std::stable_sort(
        FOrder.begin(), FOrder.end(), [vert](TControl* a, TControl* b) {
          return vert ? a->Top() < b->Top() : a->Left() < b->Left();
        });
  }
  AutoArrangeControls();
  if (!Designing()) UpdateFloatingBarsVisibility(FTopForm, ApplicationActive());
}

// Erasing first means a control inserted again moves to the end instead of being listed twice. On
// removal, a slave pair goes as a whole when either half goes, and FGroups is purged of the
// pointer too.
void TLVOfficeBar::ControlListChange(TControl* Control, bool Inserting) {
  FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), Control),
               FOrder.end());
  if (Inserting) {
    FOrder.push_back(Control);
    return;
  }
  FSlaves.erase(std::remove_if(FSlaves.begin(), FSlaves.end(),
                               [Control](const auto& p) {
                                 return p.first == Control ||
                                        p.second == Control;
                               }),
                FSlaves.end());
  for (TGroup& g : FGroups)
    g.Controls.erase(std::remove(g.Controls.begin(), g.Controls.end(), Control),
                     g.Controls.end());
}

int TLVOfficeBar::GetOrderIndex(TControl* Control) {
  auto it = std::find(FOrder.begin(), FOrder.end(), Control);
  if (it == FOrder.end())
    throw EInvalidOperation("Control is not a child of the toolbar");
  return static_cast<int>(it - FOrder.begin());
}

// Index is the position after the move, since the control is taken out first: in A, B, C, moving A
// to 2 gives B, C, A. Values out of range are clamped.
void TLVOfficeBar::SetOrderIndex(TControl* Control, int Index) {
  int current = GetOrderIndex(Control);
  Index = std::clamp(Index, 0, static_cast<int>(FOrder.size()) - 1);
  if (Index == current) return;
  FOrder.erase(FOrder.begin() + current);
  FOrder.insert(FOrder.begin() + Index, Control);
  AutoArrangeControls();
}

// Pairs two controls that take turns: Horz shows while the bar floats or lies in a top or bottom
// dock, Vert in a left or right one. ShouldBeVisible stops at the first pair naming a control.
void TLVOfficeBar::SetSlaveControl(TControl* Horz, TControl* Vert) {
  FSlaves.emplace_back(Horz, Vert);
  AutoArrangeControls();
}

// With Set false the answer is only computed, so a layout for another dock can be measured without
// showing or hiding anything.
bool TLVOfficeBar::ShouldBeVisible(TControl* C, TDockType T, bool Set) {
  for (auto& p : FSlaves) {
    bool v;
    if (p.first == C)
      v = T != dtLeftRight;
    else if (p.second == C)
      v = T == dtLeftRight;
    else
      continue;
    if (Set) C->SetVisible(v);
    return v;
  }
  return C->Visible();
}

// Splits the visible controls into runs that end at a separator. Width and Height leave the
// separator out: A 20, B 20, separator, C 30 gives groups of 40 and 30. SlaveRule asks
// ShouldBeVisible about the Layout being measured instead of using the present visibility.
void TLVOfficeBar::BuildGroupInfo(std::vector<TGroup>& Groups, bool SlaveRule,
                                  TDockType SortType, TDockType Layout) {
  Groups.clear();
  std::vector<TControl*> shown;
  if (Designing()) {
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [SortType](TControl* a, TControl* b) {
                       return SortType == dtLeftRight ? a->Top() < b->Top()
                                                      : a->Left() < b->Left();
                     });
  }
  for (TControl* c : FOrder) {
    bool v = SlaveRule ? ShouldBeVisible(c, Layout, false) : c->Visible();
    if (v) shown.push_back(c);
  }
  TGroup* g = nullptr;
  for (TControl* c : shown) {
    if (!g) {
      Groups.emplace_back();
      g = &Groups.back();
    }
    g->Controls.push_back(c);
    if (IsSep(c)) {
      g = nullptr;
    } else {
      g->Width += c->Width();
      g->Height += c->Height();
    }
  }
}

void TLVOfficeBar::AutoArrangeControls() {
  ArrangeControls(true, true, GetDockTypeOf(DockedTo()), DockedTo(),
                  FloatingRightX, nullptr);
}

// Lays the controls out in lines for Target, or for floating when it is null. Without Move nothing
// is placed and FSizeInfo is put back at the end, so the call only measures into OutSize. An early
// return leaves OutSize unwritten. SortType is the direction in which the controls lie now, which
// can differ from Target's.
void TLVOfficeBar::ArrangeControls(bool Move, bool Resize, TDockType SortType,
                                   TLVDock* Target, int WrapWidth,
                                   TPoint* OutSize) {
  if (FArrangeLock > 0 || ComponentState().Contains(csLoading) ||
      ComponentState().Contains(csDestroying))
    return;
  if (Parent() && Parent()->ComponentState().Contains(csDestroying)) return;
  TDockType t = GetDockTypeOf(Target);
  // Only a floating bar wraps; a WrapWidth of 0 or less asks for no wrapping at all.
  if (t != dtNotDocked || WrapWidth <= 0) WrapWidth = INT_MAX;
  bool draggable = Draggable();
  bool vert = t == dtLeftRight;
  ++FArrangeLock;
  TDockRowInfo saved = FSizeInfo;

  TDockRowInfo info{8, 8, 0, 0};
  for (TControl* c : FOrder) {
    if (IsSep(c) || !ShouldBeVisible(c, t, Move)) continue;
    info.MaxHeight = std::max(info.MaxHeight, c->Height());
    info.MaxWidth = std::max(info.MaxWidth, c->Width());
  }
  info.DockedHeight = info.MaxHeight + 4;
  info.DockedWidth = info.MaxWidth + 4;
  FSizeInfo = info;
  TDockRowInfo centring = info;
  // Controls are centred in the height reported for the dock row, not just the bar's own: in a row
  // of 28, a control of 22 starts 3 lower.
  if (Move && Target && Target == DockedTo()) {
    Target->BuildRowInfo();
    centring = Target->GetRowInfo(FDockRow, this);
  }

  std::vector<TGroup> temp;
  std::vector<TGroup>& groups = Move ? FGroups : temp;
  if (Move) FDividers.clear();
  BuildGroupInfo(groups, !Move, SortType, t);

  int lead = draggable ? kAlongLeadingDraggable[t] : kAlongLeading[t];
  int trail = kAlongTrailing[t];
  int a = kAcrossLeading[t];
  int L, extent;
  if (!groups.empty()) {
    L = vert ? info.MaxWidth : info.MaxHeight;
    long long x = 0;
    long long ext = 0;
    // Cleared when a group has been broken inside, so the next group starts on a line of its own;
    // a docked bar ignores it.
    bool mayContinue = true;
    long long extentBeforeSep = 0;  // of the last separator placed
    for (size_t gi = 0; gi < groups.size(); ++gi) {
      TGroup& g = groups[gi];
      bool first = gi == 0;
      int gsize = vert ? g.Height : g.Width;
      bool cont = false;
      // A group stays on the current line if it fits there whole. With wrap 80, margins of 4,
      // groups of 40 and 60 and a separator of 6, the first ends at 50; 50 + 60 + 4 is 114, so the
      // second starts a new line.
      if (t != dtNotDocked || mayContinue) {
        if (first) x += lead;
        if (x + gsize + trail <= WrapWidth) {
          cont = true;
          ext = std::max(ext, x);
        }
      }
      if (!cont) {
        x = lead;
        ext = std::max(ext, x);
        mayContinue = true;
        if (!first) {
          a += L + kGroupGap;
          TGroup& prev = groups[gi - 1];
          if (!prev.Controls.empty() && IsSep(prev.Controls.back())) {
            auto* sep = static_cast<TLVSep*>(prev.Controls.back());
            // The separator ending the finished line collapses to nothing, so its length is taken
            // back out of the width; in the example above ext falls from 50 to 44. Paint draws a
            // divider at the recorded offset instead.
            ext = extentBeforeSep;
            if (Move) {
              if (vert)
                sep->SetBounds(sep->Left(), sep->Top(), sep->Width(), 0);
              else
                sep->SetBounds(sep->Left(), sep->Top(), 0, sep->Height());
              FDividers.push_back(TDivider{a, sep->Blank()});
            }
          }
        }
      }
      for (TControl* c : g.Controls) {
        bool sep = IsSep(c);
        auto* s = sep ? static_cast<TLVSep*>(c) : nullptr;
        int csize = sep ? (vert ? s->SizeVert() : s->SizeHorz())
                        : (vert ? c->Height() : c->Width());
        // A group too wide for one line breaks between controls, without the group gap. The x >
        // lead test leaves at least one control on each line, even one wider than WrapWidth.
        if (!sep && x > lead && x + csize + trail > WrapWidth) {
          x = lead;
          ext = std::max(ext, x);
          a += info.MaxHeight;
          mayContinue = false;
        }
        if (sep) extentBeforeSep = ext;
        if (Move) {
          int xi = static_cast<int>(x);
          if (!vert) {
            if (sep)
              c->SetBounds(xi, a, s->SizeHorz(), centring.MaxHeight);
            else
              c->SetBounds(xi, a + (centring.MaxHeight - c->Height()) / 2,
                           c->Width(), c->Height());
          } else {
            if (sep)
              c->SetBounds(a, xi, centring.MaxWidth, s->SizeVert());
            else
              c->SetBounds(a + (centring.MaxWidth - c->Width()) / 2, xi,
                           c->Width(), c->Height());
          }
        }
        x += csize;
        ext = std::max(ext, x);
      }
    }
    extent = static_cast<int>(std::min<long long>(ext, INT_MAX / 2));
  } else {
    extent = lead + 8;
    if (Target) {
      TDockRowInfo row = Target->GetRowInfo(FDockRow, this);
      L = vert ? row.MaxWidth : row.MaxHeight;
    } else {
      L = 8;
    }
  }
  if (Designing()) Invalidate();
  int along = extent + trail;
  int across = a + L + kAcrossTrailing[t];
  // Only a layout for the bar's own dock: a measured floating or other-dock
  // layout must come out as the bar will be there.
  if (DockedTo() && Target == DockedTo())
    across =
        std::max(across, vert ? centring.DockedWidth : centring.DockedHeight);
  TPoint size = vert ? TPoint(across, along) : TPoint(along, across);
  if (Resize) {
    TRect client = ClientRect();
    if (client.Width() != size.X || client.Height() != size.Y) {
      // The computed size is a client size, so the frame, which is Width less the client width, is
      // added back. The position comes from the virtual bounds because the real Left may be off
      // screen.
      TRect v = GetVirtualBoundsRect();
      ++FBoundsLock;
      SetVirtualBounds(v.Left, v.Top, Width() - client.Width() + size.X,
                       Height() - client.Height() + size.Y);
      --FBoundsLock;
    }
  }
  if (OutSize) *OutSize = size;
  if (!Move) FSizeInfo = saved;
  --FArrangeLock;
}

// While FNotOnScreen is set, the window is parked at Left = -Width and the intended Left lives in
// FVirtualLeft. Top is real in both states.
TRect TLVOfficeBar::GetVirtualBoundsRect() {
  TRect r = BoundsRect();
  if (FNotOnScreen) r = Bounds(FVirtualLeft, r.Top, r.Width(), r.Height());
  return r;
}

void TLVOfficeBar::SetVirtualBounds(int ALeft, int ATop, int AWidth,
                                    int AHeight) {
  FVirtualLeft = ALeft;
  SetBounds(FNotOnScreen ? -AWidth : ALeft, ATop, AWidth, AHeight);
}

void TLVOfficeBar::SetNotOnScreen(bool Value) {
  if (Value == FNotOnScreen) return;
  TRect v = GetVirtualBoundsRect();
  FNotOnScreen = Value;
  SetVirtualBoundsRect(v);
}

// Right and bottom are corrected before left and top, so a bar larger than the work area still
// shows its top left corner. With a right limit of 1024, a bar 120 wide at 1000 moves to 904.
void TLVOfficeBar::MoveOnScreen(bool OnlyIfFullyOffScreen) {
  if (!Floating()) return;
  TRect r = GetVirtualBoundsRect();
  TRect work;
  GetWorkArea(work);
  if (OnlyIfFullyOffScreen) {
    RECT a = ToRECT(r), b = ToRECT(work), c;
    if (IntersectRect(&c, &a, &b)) return;
  }
  int w = r.Width(), h = r.Height();
  if (r.Right > work.Right) r.Left = work.Right - w;
  if (r.Top + h > work.Bottom) r.Top = work.Bottom - h;
  if (r.Left < work.Left) r.Left = work.Left;
  if (r.Top < work.Top) r.Top = work.Top;
  SetVirtualBounds(r.Left, r.Top, w, h);
}

// Docks the bar, or lets it float when Value is null. The events fire only if the dock changes,
// but the layout is redone either way. The new dock's arranging is held until the bar has its
// final size.
void TLVOfficeBar::SetDockedTo(TLVDock* Value) {
  TLVDock* current = DockedTo();
  bool changes = Value != current;
  if (changes && OnDockChanging.Assigned()) OnDockChanging(this);
  if (Value) Value->BeginArrange();
  bool hid = false;
  if (!Designing() && changes && Visible() && Parent()) {
    if (current) current->BeginArrange();
    ++FDockChangeHiding;
    TCustomControl::SetVisible(false);
    --FDockChangeHiding;
    if (current) current->EndArrange();
    hid = true;
  }
  ++FDockChangeHiding;
  try {
    if (Value) {
      // Children are placed for the new dock before the bar arrives there. The old dock's type is
      // passed for sorting, since their positions still follow the old direction.
      if (Parent())
        ArrangeControls(true, false, GetDockTypeOf(current), Value,
                        FloatingRightX, nullptr);
      ++FArrangeLock;
      SetParent(Value);
      --FArrangeLock;
    } else {
      // An all-zero FloatingRect means that no floating place was set, so one is made from the
      // present size plus the frame.
      if (FloatingRect.Width() <= 0 && FloatingRect.Height() <= 0 &&
          FloatingRect.Left == 0 && FloatingRect.Top == 0) {
        TRect v = GetVirtualBoundsRect();
        TRect r(0, 0, v.Width(), v.Height());
        AddFloatingNCArea(r);
        FloatingRect = Bounds(0, 0, r.Width(), r.Height());
      }
      if (Parent())
        ArrangeControls(true, false, GetDockTypeOf(current), nullptr,
                        FloatingRightX, nullptr);
      ++FArrangeLock;
      SetParent(FFloatParent);
      --FArrangeLock;
      SetVirtualBoundsRect(FloatingRect);
    }
  } catch (...) {
    --FDockChangeHiding;
    if (Value) Value->EndArrange();
    throw;
  }
  --FDockChangeHiding;
  // The first point at which the bar resizes itself: the calls above passed Resize as false, and
  // FArrangeLock was held during SetParent.
  AutoArrangeControls();
  if (hid) TCustomControl::SetVisible(true);
  if (Value) {
    Value->EndArrange();
    Value->ArrangeToolbars();
  }
  if (changes && OnDockChanged.Assigned()) OnDockChanged(this);
}

// ---- Dragging ----

void TLVOfficeBar::DrawDraggingOutline(HDC DC, const TRect* New,
                                       const TRect* Old, bool NewDocked,
                                       bool OldDocked) {
  if (DraggingOutlineTrace)
    DraggingOutlineTrace(New, Old, NewDocked, OldDocked);
  int f = GetFloatingFrameWidth();
  auto frame = [f](const TRect* r, bool docked) -> HRGN {
    if (!r) return nullptr;
    int t = docked ? 1 : f;
    HRGN outer = CreateRectRgn(r->Left, r->Top, r->Right, r->Bottom);
    HRGN inner =
        CreateRectRgn(r->Left + t, r->Top + t, r->Right - t, r->Bottom - t);
    CombineRgn(outer, outer, inner, RGN_DIFF);
    DeleteObject(inner);
    return outer;
  };
  // Drawing inverts pixels, so painting a frame twice removes it, and a null New erases Old. Given
  // both, RGN_XOR leaves only the pixels where the frames differ. Old must come with the docked
  // flag it was drawn with, because that sets its thickness.
  HRGN a = frame(New, NewDocked), b = frame(Old, OldDocked);
  HRGN region = a ? a : b;
  if (a && b) {
    region = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(region, a, b, RGN_XOR);
  }
  if (region && DC) {
    SelectClipRgn(DC, region);
    RECT box;
    GetRgnBox(region, &box);
    HGDIOBJ old = SelectObject(DC, HalftoneBrush());
    PatBlt(DC, box.left, box.top, box.right - box.left, box.bottom - box.top,
           PATINVERT);
    SelectObject(DC, old);
    SelectClipRgn(DC, nullptr);
  }
  if (region && region != a && region != b) DeleteObject(region);
  if (a) DeleteObject(a);
  if (b) DeleteObject(b);
}

namespace {

// The desktop set-up and tear-down of the modal dragging loops.
struct TDragSession {
  HDC DC = nullptr;
  bool SavedHint = false;
  // Pending paints are flushed first, because the lock then stops other windows from drawing; a
  // repaint under the outline would spoil the inversion. DCX_LOCKWINDOWUPDATE lets this DC draw
  // all the same.
  explicit TDragSession(HWND capture) {
    FlushPaintMessages();
    LockWindowUpdate(GetDesktopWindow());
    DC = GetDCEx(GetDesktopWindow(), nullptr,
                 DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    if (Application) {
      SavedHint = Application->ShowHint();
      if (SavedHint) Application->SetShowHint(false);
    }
    SetCapture(capture);
  }
  ~TDragSession() {
    if (DC) ReleaseDC(GetDesktopWindow(), DC);
    LockWindowUpdate(nullptr);
    ReleaseCapture();
    if (Application && SavedHint) Application->SetShowHint(true);
  }
};

enum TLoopStep { lsGoOn, lsCancel, lsAccept };

// One message of a modal loop: WM_QUIT is posted again and a message
// error ends the loop as a cancel.
bool NextMessage(HWND capture, MSG& msg) {
  if (GetCapture() != capture) return false;
  BOOL r = GetMessageA(&msg, nullptr, 0, 0);
  if (r == -1) return false;
  if (r == 0) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  return true;
}

}  // namespace

// X and Y are client coordinates of the press. The floating size and the size in each dock are
// measured before the loop, so tracking the pointer needs no layout.
void TLVOfficeBar::BeginMoving(int X, int Y) {
  HWND hwnd = Handle();
  TPoint g(X, Y);
  bool floating = Floating();
  RECT wr;
  GetWindowRect(hwnd, &wr);
  TPoint press = ClientToScreen(TPoint(X, Y));
  // Measured from the window's corner for a floating bar, since the press may lie in the caption
  // above the client area.
  if (floating) g = TPoint(press.X - wr.left, press.Y - wr.top);
  TPoint s(std::max(1, Width() - 1), std::max(1, Height() - 1));
  bool ctrl = GetKeyState(VK_CONTROL) < 0;
  TDockType current = GetDockTypeOf(DockedTo());

  TPoint fs;
  ArrangeControls(false, false, current, nullptr, FloatingRightX, &fs);
  TRect fr(0, 0, fs.X, fs.Y);
  AddFloatingNCArea(fr);
  TPoint floatSize(fr.Width(), fr.Height());
  std::vector<std::pair<TLVDock*, TPoint>> sizes;
  for (int i = 0; i < FOwnerForm->ComponentCount(); ++i) {
    auto* d = dynamic_cast<TLVDock*>(FOwnerForm->Components(i));
    if (!d) continue;
    TPoint size;
    if (d == DockedTo())
      size = TPoint(ClientWidth(), ClientHeight());
    else
      ArrangeControls(false, false, current, d, FloatingRightX, &size);
    sizes.emplace_back(d, size);
  }
  // Keeps the pointer at the same relative spot when the size changes. Grabbed at 50 with s.X =
  // 100, an outline 61 wide starts MulDiv(60, 50, 100) = 30 left of the pointer.
  auto place = [&](TPoint p, TPoint size) {
    return Bounds(p.X - MulDiv(size.X - 1, g.X, s.X),
                  p.Y - MulDiv(size.Y - 1, g.Y, s.Y), size.X, size.Y);
  };
  auto hit = [&](TLVDock* d, TPoint size, TPoint p) {
    TRect cand = place(p, size);
    TPoint o = d->ClientToScreen(TPoint(0, 0));
    TRect c = d->ClientRect();
    TRect r = Bounds(o.X, o.Y, c.Width(), c.Height());
    bool horz = GetDockTypeOf(d) == dtTopBottom;
    // An empty dock can have no height or width; one pixel lets IntersectRect succeed.
    if (horz && r.Height() == 0) r.Bottom += 1;
    if (!horz && r.Width() == 0) r.Right += 1;
    // The pointer may overshoot the dock by 32 pixels across and 20 down, shared out by the grab
    // point: held in the middle, 16 on the left and 16 on the right. A side dock gets no slack
    // above or below.
    int kx = MulDiv(32, g.X, s.X), ky = MulDiv(20, g.Y, s.Y);
    if (p.X < r.Left - (32 - kx) || p.X > r.Right - 1 + kx) return false;
    if (!horz && (p.Y < r.Top || p.Y >= r.Bottom)) return false;
    if (p.Y < r.Top - (20 - ky) || p.Y > r.Bottom - 1 + ky) return false;
    RECT a = ToRECT(cand), b = ToRECT(r), x;
    return IntersectRect(&x, &a, &b) != 0;
  };
  int f = GetFloatingFrameWidth();
  TLVDock* target = nullptr;
  TRect outline;
  bool haveOutline = false;
  // Starts as cancel, so every way out of the loop except releasing the left button leaves the bar
  // as it was.
  TLoopStep step = lsCancel;
  {
    TDragSession session(hwnd);
    auto update = [&](TPoint p) {
      TLVDock* t = nullptr;
      TPoint size = floatSize;
      if (!ctrl) {
        // Top and bottom docks are tried first and win where a side dock would match too. With
        // Ctrl held no dock is tried, which forces floating.
        for (int pass = 0; pass < 2 && !t; ++pass) {
          if (pass == 1 && !CanDockLeftRight) break;
          for (auto& [d, sz] : sizes) {
            bool horz = GetDockTypeOf(d) == dtTopBottom;
            if (horz != (pass == 0) || !d->AllowDrag()) continue;
            if (hit(d, sz, p)) {
              t = d;
              size = sz;
              break;
            }
          }
        }
      }
      TRect work;
      GetWorkArea(work);
      if (!t) {
        p.X = std::clamp(p.X, work.Left, work.Right - 1);
        p.Y = std::clamp(p.Y, work.Top, work.Bottom - 1);
      }
      TRect r = place(p, size);
      if (!t) {
        // An outline that has left this inset area is pushed back to touch it, so f + 4 pixels
        // stay on the work area: 7 with a frame of 3.
        TRect a(work.Left + f + 4, work.Top + f + 4, work.Right - f - 4,
                work.Bottom - f - 4);
        int w = r.Width(), h = r.Height();
        if (r.Bottom < a.Top) r.Top = a.Top - h;
        if (r.Top > a.Bottom) r.Top = a.Bottom;
        if (r.Right < a.Left) r.Left = a.Left - w;
        if (r.Left > a.Right) r.Left = a.Right;
        r = Bounds(r.Left, r.Top, w, h);
      }
      if (haveOutline && r == outline && t == target) return;
      DrawDraggingOutline(session.DC, &r, haveOutline ? &outline : nullptr,
                          t != nullptr, target != nullptr);
      outline = r;
      target = t;
      haveOutline = true;
    };
    update(press);
    MSG msg;
    while (NextMessage(hwnd, msg)) {
      UINT m = msg.message;
      if (m == WM_MOUSEMOVE) {
        ctrl = (msg.wParam & MK_CONTROL) != 0;
        update(MessagePoint(msg));
      } else if (m == WM_LBUTTONUP) {
        ctrl = (msg.wParam & MK_CONTROL) != 0;
        update(MessagePoint(msg));
        step = lsAccept;
        break;
      } else if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) {
        break;
      } else if (m == WM_KEYDOWN || m == WM_KEYUP) {
        bool down = m == WM_KEYDOWN;
        // Reacts only when Ctrl really changes, so key repeats do nothing. The pointer position is
        // worked back out of the outline, the reverse of place.
        if (msg.wParam == VK_CONTROL && down != ctrl) {
          ctrl = down;
          POINT pt;
          GetCursorPos(&pt);
          update(
              haveOutline
                  ? TPoint(outline.Left + MulDiv(outline.Width() - 1, g.X, s.X),
                           outline.Top + MulDiv(outline.Height() - 1, g.Y, s.Y))
                  : TPoint(pt));
        }
      } else if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_CHAR ||
                 (m >= WM_RBUTTONDOWN && m <= WM_MBUTTONDBLCLK)) {
        // swallowed while dragging
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (haveOutline)
      DrawDraggingOutline(session.DC, nullptr, &outline, false,
                          target != nullptr);
  }
  if (step != lsAccept) return;
  if (target) {
    TPoint o = target->ScreenToClient(TPoint(outline.Left, outline.Top));
    TRect r = Bounds(o.X, o.Y, outline.Width(), outline.Height());
    bool horz = GetDockTypeOf(target) == dtTopBottom;
    bool newRow = false;
    // The outline's middle picks the row, and newRow asks for a fresh one in front of it. Row and
    // position are set before SetDockedTo, so the bar arrives with them.
    int row = target->GetRowOf(
        horz ? (r.Top + r.Bottom) / 2 : (r.Left + r.Right) / 2, newRow);
    target->BeginArrange();
    if (newRow) target->InsertRowBefore(row);
    SetDockRow(row);
    SetDockPos(horz ? r.Left : r.Top);
    target->EndArrange();
    SetDockedTo(target);
  } else {
    FloatingRect = outline;
    SetDockedTo(nullptr);
  }
  MoveOnScreen(true);
}

// ---- published properties ----

namespace {

void DescribeOfficeBar(TMetaClass& C) {
  using T = TLVOfficeBar;
  C.AddProp(MakeProp<T>("CanDockLeftRight", tkEnumeration, "Boolean",
                        &T::CanDockLeftRight, &T::CanDockLeftRight));
  C.Publish({"Caption", "Color"});
  C.AddProp(MakeProp<T>("CloseButton", tkEnumeration, "Boolean",
                        &T::CloseButton, &T::SetCloseButton));
  C.AddProp(MakeProp<T>("DefaultDock", tkClass, "TLVDock", &T::DefaultDock,
                        &T::SetDefaultDock));
  C.AddProp(MakeProp<T>("DockedTo", tkClass, "TLVDock", &T::DockedTo,
                        &T::SetDockedTo));
  C.AddProp(MakeProp<T>("DockRow", tkInteger, "Integer", &T::DockRow,
                        &T::SetDockRow));
  C.AddProp(MakeProp<T>("DockPos", tkInteger, "Integer", &T::DockPos,
                        &T::SetDockPos));
  C.Publish({"ParentShowHint", "PopupMenu", "ShowHint", "Visible"});
  C.AddProp(MakeEventProp<T>("OnClose", "TNotifyEvent", &T::OnClose));
  C.AddProp(MakeEventProp<T>("OnRecreating", "TNotifyEvent", &T::OnRecreating));
  C.AddProp(MakeEventProp<T>("OnRecreated", "TNotifyEvent", &T::OnRecreated));
  C.AddProp(
      MakeEventProp<T>("OnDockChanging", "TNotifyEvent", &T::OnDockChanging));
  C.AddProp(
      MakeEventProp<T>("OnDockChanged", "TNotifyEvent", &T::OnDockChanged));
}

// Both sizes pass through their setters, so a value below 1 becomes 1.
void DescribeSep(TMetaClass& C) {
  using T = TLVSep;
  C.AddProp(
      MakeProp<T>("Blank", tkEnumeration, "Boolean", &T::Blank, &T::SetBlank));
  C.AddProp(MakeProp<T>("SizeHorz", tkInteger, "TToolbarSepSize", &T::SizeHorz,
                        &T::SetSizeHorz));
  C.AddProp(MakeProp<T>("SizeVert", tkInteger, "TToolbarSepSize", &T::SizeVert,
                        &T::SetSizeVert));
}

}  // namespace
