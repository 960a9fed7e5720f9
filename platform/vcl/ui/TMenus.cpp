/*
 * Keeps trees of menu items and builds a system pop-up menu from them each time one is shown. An
 * item takes a 16-bit command number from a process-wide table when it is constructed and gives it
 * back when destroyed. A pick returns as a WM_COMMAND to one shared hidden window, whose procedure
 * looks the number up and clicks the item. Messages carry the number and no pointer, so a command
 * for an item freed meanwhile finds no entry. The table and the window are statics without a lock,
 * so items and menus belong on one thread.
 */
#include "platform/vcl/ui/TMenus.h"

#include <algorithm>
#include <unordered_map>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TApplication.h"

VCL_DEFINE_CLASS_PROPS(TMenuItem, TComponent, &TMenuItem::DescribeProps)

void TMenuItem::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TMenuItem>("Caption", tkLString, "String",
                                &TMenuItem::Caption, &TMenuItem::SetCaption));
  C.AddProp(MakeProp<TMenuItem>("Checked", tkEnumeration, "Boolean",
                                &TMenuItem::Checked, &TMenuItem::SetChecked));
  C.AddProp(MakeProp<TMenuItem>("Enabled", tkEnumeration, "Boolean",
                                &TMenuItem::Enabled, &TMenuItem::SetEnabled));
  C.AddProp(MakeProp<TMenuItem>("Visible", tkEnumeration, "Boolean",
                                &TMenuItem::Visible, &TMenuItem::SetVisible));
  C.AddProp(
      MakeEventProp<TMenuItem>("OnClick", "TNotifyEvent", &TMenuItem::OnClick));
}
VCL_DEFINE_CLASS(TPopupMenu, TComponent)

namespace {

// Command numbers of live items. A WM_COMMAND carries 16 bits; numbers are
// handed out round and never twice at once.
std::unordered_map<UINT, TMenuItem*>& Commands() {
  static std::unordered_map<UINT, TMenuItem*> map;
  return map;
}

UINT NewCommand(TMenuItem* Item) {
  static UINT next = 0;
  auto& map = Commands();
  // At most 65534 of the 65535 possible numbers are in use, so the search below always finds a
  // free one and ends.
  if (map.size() >= 0xFFFE) throw EMenuError("Too many menu items");
  do {
    // Runs from 1 to 65535 and back to 1 (65535 % 65535 + 1), so 0 is never handed out. Going
    // round, not taking the lowest free number, puts off the reuse of a freed one.
    next = next % 0xFFFF + 1;
  } while (map.count(next));
  map[next] = Item;
  return next;
}

LRESULT CALLBACK PopupListProc(HWND Window, UINT Msg, WPARAM WParam,
                               LPARAM LParam) {
  // A zero high word marks a menu pick; an accelerator would carry 1 there.
  if (Msg == WM_COMMAND && HIWORD(WParam) == 0) {
    if (TMenuItem* item = TMenuItem::FindCommand(LOWORD(WParam))) {
      try {
        item->Click();
      } catch (...) {
        // Reported like the exceptions of any window's handlers.
        if (Application) Application->HandleException(item);
      }
    }
    return 0;
  }
  return DefWindowProcA(Window, Msg, WParam, LParam);
}

// Calls itself for sub-menus. The caller destroys only the outermost menu, as DestroyMenu takes
// the attached sub-menus with it.
HMENU BuildMenu(TMenuItem* Parent) {
  HMENU menu = CreatePopupMenu();
  for (int i = 0; i < Parent->Count(); ++i) {
    TMenuItem* item = Parent->Items(i);
    // Skipped before its sub-items are looked at, so a hidden item hides its whole branch.
    if (!item->Visible()) continue;
    if (item->IsLine()) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING;
    if (item->Checked()) flags |= MF_CHECKED;
    if (!item->Enabled()) flags |= MF_GRAYED;
    // An item with sub-items passes a menu handle where others pass their command, so picking it
    // opens the sub-menu and sends no command.
    if (item->Count() > 0)
      AppendMenuA(menu, flags | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(BuildMenu(item)),
                  item->Caption().c_str());
    else
      AppendMenuA(menu, flags, item->Command(), item->Caption().c_str());
  }
  return menu;
}

}  // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(TComponent* AOwner)
    : TComponent(AOwner), FCommand(NewCommand(this)) {}

// The sub-items go first, as each one calls back into this item's list to leave it. Leaving the
// parent keeps its list free of a dangling pointer.
TMenuItem::~TMenuItem() {
  Clear();
  if (FParent) FParent->Remove(this);
  Commands().erase(FCommand);
}

TMenuItem* TMenuItem::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Add(TMenuItem* Item) {
  Insert(Count(), Item);
}

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  if (Item->FParent) throw EMenuError("Menu item inserted twice");
  // Index equal to Count() is allowed and appends, which is how Add works.
  if (Index < 0 || Index > Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

void TMenuItem::Delete(int Index) {
  // Items checks the range and throws before the list is touched.
  TMenuItem* item = Items(Index);
  FItems.erase(FItems.begin() + Index);
  item->FParent = nullptr;
}

void TMenuItem::Remove(TMenuItem* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

// The loop ends only because ~TMenuItem removes the item from its parent's list. Taking the last
// one each time means no other entries have to move.
void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();  // each leaves the list
}

TMenuItem* TMenuItem::FindCommand(UINT Command) {
  auto it = Commands().find(Command);
  return it == Commands().end() ? nullptr : it->second;
}

void TMenuItem::Click() {
  // Checked here as well as greyed in the menu, since a command can arrive without a pick.
  if (!FEnabled) return;
  if (FAutoCheck) FChecked = !FChecked;
  if (OnClick.Assigned()) OnClick(this);
}

TMenuItem* NewMenuItem(TMenuItem* Parent, const String& Caption,
                       TNotifyEvent OnClick) {
  // The root item of a TPopupMenu has no owner, so items made below it have none either and are
  // freed by their parent item. Once taken out with Delete, such an item is the caller's to free.
  auto* item = new TMenuItem(Parent->Owner());
  item->SetCaption(Caption);
  item->OnClick = OnClick;
  Parent->Add(item);
  return item;
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {}

TPopupMenu::~TPopupMenu() {
  delete FItems;
}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
  if (Value == FPopupComponent) return;
  // Only the current component is asked for a notice of its end, so the old request is withdrawn
  // before the new one is made.
  if (FPopupComponent) FPopupComponent->RemoveFreeNotification(this);
  FPopupComponent = Value;
  if (Value) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupComponent)
    FPopupComponent = nullptr;
}

HWND TPopupMenu::PopupListWindow() {
  static HWND window = nullptr;
  // The window is made once and shared by all pop-up menus; it is made again if it has been
  // destroyed.
  if (window && IsWindow(window)) return window;
  HINSTANCE inst = GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  if (!GetClassInfoA(inst, "VclPopupList", &wc)) {
    wc.lpfnWndProc = PopupListProc;
    wc.hInstance = inst;
    wc.lpszClassName = "VclPopupList";
    RegisterClassA(&wc);
  }
  // A hidden top-level window: a message-only one cannot own a menu.
  window = CreateWindowExA(0, "VclPopupList", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, inst, nullptr);
  return window;
}

void TPopupMenu::Popup(int X, int Y) {
  // Runs before the menu is built, so a handler can still add, hide or disable items for this
  // showing.
  if (OnPopup.Assigned()) OnPopup(this);
  HMENU menu = BuildMenu(FItems);
  HWND owner = PopupListWindow();
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, X, Y, 0,
                 owner, nullptr);
  // The picked command may still be queued, but it is resolved by its number, so the system menu
  // is no longer needed.
  DestroyMenu(menu);
}
