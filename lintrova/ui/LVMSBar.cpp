/*
 * Free helpers for docking bars: metrics and frame arithmetic for floating windows, walks up the
 * parent chain, a list sort, a paint flush and a registry of window hooks. The registry is the
 * only part with lasting state. InstallHookProc adds or counts an entry and puts one common
 * procedure on the window; that procedure runs the window's hooks in install order, then passes
 * the message on to the procedure it replaced. Each install needs its own RemoveHookProc, since
 * only the last removal for a key and control drops the entry.
 */
#include "lintrova/ui/LVMSBar.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/ui/TApplication.h"

TDraggingOutlineTrace DraggingOutlineTrace;

// A null dock counts as not docked, so a floating bar's DockedTo() can be passed straight in.
TDockType GetDockTypeOf(TLVDock* Dock) {
  if (!Dock) return dtNotDocked;
  if (Dock->Position() == dpLeft || Dock->Position() == dpRight)
    return dtLeftRight;
  return dtTopBottom;
}

int GetSmallCaptionHeight() {
  return GetSystemMetrics(SM_CYSMCAPTION);
}

int GetFloatingFrameWidth() {
  return GetSystemMetrics(SM_CXFRAME);
}

void AddFloatingNCArea(TRect& R) {
  int f = GetFloatingFrameWidth();
  R.Left -= f;
  R.Right += f;
  R.Bottom += 2 * f + GetSmallCaptionHeight();
}

void RemoveFloatingNCArea(TRect& R) {
  int f = GetFloatingFrameWidth();
  R.Left += f;
  R.Right -= f;
  R.Bottom -= 2 * f + GetSmallCaptionHeight();
}

void GetWorkArea(TRect& R) {
  RECT r;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) {
    R = TRect(r);
  } else {
    // When the system gives no work area, the whole primary screen is used, so R is set either
    // way.
    R = TRect(0, 0, GetSystemMetrics(SM_CXSCREEN),
              GetSystemMetrics(SM_CYSCREEN));
  }
}

TLVOfficeBar* FindParentOfficeBar(TControl* Control) {
  for (TControl* c = Control; c; c = c->Parent()) {
    if (auto* bar = dynamic_cast<TLVOfficeBar*>(c)) return bar;
  }
  return nullptr;
}

// The walk starts at Control itself, so a control counts as its own parent here; a null Parent
// gives false.
bool ControlHasParent(TControl* Control, TWinControl* Parent) {
  for (TControl* c = Control; c; c = c->Parent()) {
    if (c == Parent) return true;
  }
  return false;
}

// The class library has no MDI forms: every form is its own top form.
TCustomForm* GetMDIParentForm(TCustomForm* Form) {
  return Form;
}

TCustomForm* GetActiveForm() {
  HWND active = GetActiveWindow();
  for (HWND w = active; w; w = GetParent(w)) {
    TWinControl* c = FindControl(w);
    for (TControl* p = c; p; p = p->Parent()) {
      if (auto* form = dynamic_cast<TCustomForm*>(p))
        return GetMDIParentForm(form);
    }
    if (c) {
      // A window whose parent chain holds no form may still be owned by one, so the owner is tried
      // before going up to the next window.
      if (auto* form = dynamic_cast<TCustomForm*>(c->Owner())) return form;
    }
  }
  return nullptr;
}

void UpdateFloatingBarsVisibility(TCustomForm* Form, bool ApplicationActive) {
  if (!Form) return;
  bool hide = !ApplicationActive;
  if (Application && Application->Handle() && IsIconic(Application->Handle()))
    hide = true;
  // The handle test comes first, so the window queries run only on a window that exists.
  if (!Form->HandleAllocated() || !IsWindowVisible(Form->Handle()) ||
      IsIconic(Form->Handle()))
    hide = true;
  for (int i = 0; i < Form->ComponentCount(); ++i) {
    // A docked bar gets false whatever the form's state, because it is hidden and shown along with
    // its dock.
    if (auto* bar = dynamic_cast<TLVOfficeBar*>(Form->Components(i)))
      bar->SetNotOnScreen(!bar->DockedTo() && hide);
  }
}

namespace {

// Sorts in place and is not stable. It recurses into the left part and loops on the right one. For
// 5 3 9 1 3 7 the pivot is 9 (index 2): 9 and 7 swap, i stops at 5 and j at 4, so indexes 0 to 4
// are sorted next.
void QuickSort(std::vector<void*>& list, int lo, int hi,
               TListSortCompareEx compare, void* data) {
  while (lo < hi) {
    int i = lo, j = hi;
    void* pivot = list[(lo + hi) / 2];
    do {
      while (compare(list[i], pivot, data) < 0) ++i;
      while (compare(list[j], pivot, data) > 0) --j;
      if (i <= j) {
        std::swap(list[i], list[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSort(list, lo, j, compare, data);
    lo = i;
  }
}

}  // namespace

void ListSortEx(std::vector<void*>& List, TListSortCompareEx Compare,
                void* Data) {
  if (List.size() < 2) return;
  QuickSort(List, 0, static_cast<int>(List.size()) - 1, Compare, Data);
}

void FlushPaintMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
    // WM_QUIT passes every message filter and has been removed here, so it is posted again for the
    // application's own loop to end on.
    if (!GetMessageA(&msg, nullptr, WM_PAINT, WM_PAINT)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    DispatchMessageA(&msg);
  }
}

// ---- Hook registry ----

namespace {

struct THookEntry {
  int Key;
  TWinControl* Control;
  HWND Window;
  WNDPROC Previous;
  THookProc Proc;
  int UseCount;
};

std::vector<std::unique_ptr<THookEntry>>& Hooks() {
  static std::vector<std::unique_ptr<THookEntry>> list;
  return list;
}

// One subclassing procedure serves every entry: it finds the entries of
// the window innermost first (the last installed saw the window's
// procedure as it was after the earlier ones).
LRESULT CALLBACK HookWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC previous = nullptr;
  auto& hooks = Hooks();
  for (size_t i = 0; i < hooks.size(); ++i) {
    THookEntry* e = hooks[i].get();
    if (e->Window != hwnd || e->Previous == nullptr) continue;
    previous = e->Previous;
    TMessage m{msg, wp, lp, 0};
    THookProc proc = e->Proc;  // the entry may go while the proc runs
    TWinControl* control = e->Control;
    bool swallow = false;
    // An exception must not cross back into the system's window code. After one, swallow is still
    // false and the message goes on as usual.
    try {
      swallow = proc && proc(control, m);
    } catch (...) {
      if (Application) Application->HandleException(control);
    }
    if (swallow) return m.Result;
  }
  if (!previous) return DefWindowProcA(hwnd, msg, wp, lp);
  return CallWindowProcA(previous, hwnd, msg, wp, lp);
}

}  // namespace

// A repeated install for the same key and control only raises the count; its Proc is dropped and
// the first one stays in use.
WNDPROC InstallHookProc(int Key, TWinControl* Control, THookProc Proc) {
  auto& hooks = Hooks();
  for (auto& e : hooks) {
    if (e->Key == Key && e->Control == Control) {
      ++e->UseCount;
      return nullptr;
    }
  }
  HWND hwnd = Control->Handle();
  auto entry = std::make_unique<THookEntry>();
  entry->Key = Key;
  entry->Control = Control;
  entry->Window = hwnd;
  entry->Proc = std::move(Proc);
  entry->UseCount = 1;
  // A window already subclassed by an earlier entry keeps that chain: the
  // new entry shares its previous procedure.
  for (auto& e : hooks) {
    if (e->Window == hwnd) entry->Previous = e->Previous;
  }
  // Only the first entry of a window swaps the procedure. A second swap would return
  // HookWindowProc as its own predecessor, and it would then call itself without end.
  if (!entry->Previous) {
    entry->Previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookWindowProc)));
  }
  WNDPROC previous = entry->Previous;
  hooks.push_back(std::move(entry));
  return previous;
}

void RemoveHookProc(int Key, TWinControl* Control) {
  auto& hooks = Hooks();
  for (size_t i = 0; i < hooks.size(); ++i) {
    THookEntry* e = hooks[i].get();
    if (e->Key != Key || e->Control != Control) continue;
    if (--e->UseCount > 0) return;
    HWND hwnd = e->Window;
    WNDPROC previous = e->Previous;
    hooks.erase(hooks.begin() + static_cast<long>(i));
    // The entry is already erased, so this finds only other hooks that still need the window's
    // procedure.
    bool shared = std::any_of(hooks.begin(), hooks.end(),
                              [&](auto& o) { return o->Window == hwnd; });
    // The old procedure goes back only while ours is the current one; otherwise a subclass
    // installed later would be cut off.
    if (!shared && IsWindow(hwnd) &&
        GetWindowLongPtrA(hwnd, GWLP_WNDPROC) ==
            reinterpret_cast<LONG_PTR>(&HookWindowProc)) {
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>(previous));
    }
    return;
  }
}

int HookUseCount(int Key, TWinControl* Control) {
  for (auto& e : Hooks()) {
    if (e->Key == Key && e->Control == Control) return e->UseCount;
  }
  return 0;
}
