/*
 * Keeps the system tab control in step with FTabs and FTabIndex, which hold captions and selection
 * while no window exists. AddTab and SetTabIndex write these fields first and the window second,
 * if there is one; CreateWnd replays them into each new window. TabIndex() works the other way and
 * refreshes the field from the window, and WndProc compares its answers around an input message to
 * decide on Change.
 */
#include "platform/vcl/ui/TTabControl.h"

#include <commctrl.h>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

void DescribeTabControl(TMetaClass& C) {
  C.Publish({"Align", "DragCursor", "DragMode", "Font", "ParentFont",
             "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop"});
  C.AddProp(MakeEventProp<TTabControl>("OnChange", "TNotifyEvent",
                                       &TTabControl::OnChange));
  C.Publish({"OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit",
             "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnResize",
             "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TTabControl, TWinControl, &DescribeTabControl)

TTabControl::TTabControl(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 289;
  FHeight = 193;
  FColor = clBtnFace;
}

TTabControl::~TTabControl() {
  // Destroyed here and not left to the base destructor, so messages sent while the window goes
  // still reach this class's overrides and a live FTabs.
  DestroyHandle();
}

void TTabControl::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, WC_TABCONTROLA);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
}

void TTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  HWND h = Handle();
  // CreateHandle sends the font again later, but Realign below needs it now: the font sets the tab
  // height and so the display area.
  SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), 0);
  // Tabs as wide as their captions, not the system's 54-pixel minimum.
  SendMessageA(h, TCM_SETMINTABWIDTH, 0, 0);
  for (size_t i = 0; i < FTabs.size(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(FTabs[i].c_str());
    SendMessageA(h, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // Only after the insertions, since a tab must exist to be selected; -1 selects none.
  SendMessageA(h, TCM_SETCURSEL, static_cast<WPARAM>(FTabIndex), 0);
  Realign();
}

const String& TTabControl::Tab(int Index) const {
  if (Index < 0 || Index >= TabCount())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FTabs[static_cast<size_t>(Index)];
}

void TTabControl::AddTab(const String& Caption) {
  FTabs.push_back(Caption);
  if (!HandleAllocated()) return;
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(FTabs.back().c_str());
  SendMessageA(Handle(), TCM_INSERTITEMA, FTabs.size() - 1,
               reinterpret_cast<LPARAM>(&item));
  Realign();
}

// A user's choice changes only the window, so the field is refreshed on each call.
int TTabControl::TabIndex() {
  if (HandleAllocated())
    FTabIndex = static_cast<int>(SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
  return FTabIndex;
}

void TTabControl::SetTabIndex(int Value) {
  // With three tabs, 7 and -2 both become -1, so add the tabs before selecting one.
  if (Value < -1 || Value >= TabCount()) Value = -1;
  FTabIndex = Value;
  if (HandleAllocated())
    SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

TRect TTabControl::TabRect(int Index) {
  RECT r{};
  if (HandleAllocated())
    SendMessageA(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(&r));
  return TRect(r);
}

void TTabControl::AdjustClientRect(TRect& Rect) {
  if (!HandleAllocated()) return;
  RECT r = {Rect.Left, Rect.Top, Rect.Right, Rect.Bottom};
  // FALSE turns the whole rectangle into the display area; TRUE would do the reverse.
  SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  Rect = TRect(r);
}

void TTabControl::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TTabControl::WndProc(TMessage& Message) {
  // The system control tells its parent of a new selection; watching the
  // selection across the input that can change it keeps the control
  // independent of how the parent passes notifications on.
  const bool input = Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_KEYDOWN;
  const int before = input && HandleAllocated() ? TabIndex() : 0;
  TWinControl::WndProc(Message);
  if (input && HandleAllocated() && TabIndex() != before) Change();
}
