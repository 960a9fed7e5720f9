/*
 * Keeps a combo box's items, selection and text in its own fields and mirrors changes to the
 * system control whenever a window exists. When a window is created, CreateWnd replays those
 * fields into it, so a style change can simply destroy the window and build another. In the other
 * direction, user selections come back as reflected notifications in WndProc, which updates the
 * stored index before running the event. Owner-drawn items take a similar path, with DrawOwnerItem
 * lending the control's canvas to DrawItem for one item at a time. Item indices must stay equal in
 * FItems and in the window, so sorting is done here and not by the system control.
 */
#include "platform/vcl/ui/TComboBox.h"

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// Publish takes names alone; those particular to combo boxes, such as Style or Items, get their
// types and accessors in TCustomComboBox::DescribeProps.
void DescribeComboBox(TMetaClass& C) {
  C.Publish({"Style",       "Color",         "Ctl3D",         "DragMode",
             "DragCursor",  "DropDownCount", "Font",          "ImeMode",
             "ImeName",     "ItemHeight",    "Items",         "MaxLength",
             "ParentColor", "ParentCtl3D",   "ParentFont",    "ParentShowHint",
             "PopupMenu",   "ShowHint",      "Sorted",        "TabOrder",
             "TabStop",     "Text",          "OnChange",      "OnDblClick",
             "OnDragDrop",  "OnDragOver",    "OnDrawItem",    "OnDropDown",
             "OnEndDrag",   "OnEnter",       "OnExit",        "OnKeyDown",
             "OnKeyPress",  "OnKeyUp",       "OnMeasureItem", "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TCustomComboBox, TWinControl,
                       &TCustomComboBox::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TComboBox, TCustomComboBox, &DescribeComboBox)

void TCustomComboBox::DescribeProps(TMetaClass& C) {
  using T = TCustomComboBox;
  // DropDownCount is a plain data member, so the same member pointer serves for reading and
  // writing.
  C.DeclareProp(MakeProp<T>("DropDownCount", tkInteger, "Integer",
                            &T::DropDownCount, &T::DropDownCount));
  C.DeclareProp(MakeProp<T>("ItemHeight", tkInteger, "Integer", &T::ItemHeight,
                            &T::SetItemHeight));
  // Only a getter is given: the list object belongs to the combo box and is filled in place, not
  // replaced.
  C.DeclareProp(MakeProp<T>("Items", tkClass, "TStrings", &T::Items));
  C.DeclareProp(MakeEnumProp<T>("Style", tkEnumeration, "TComboBoxStyle",
                                {"csDropDown", "csSimple", "csDropDownList",
                                 "csOwnerDrawFixed", "csOwnerDrawVariable"},
                                &T::Style, &T::SetStyle));
  C.DeclareProp(MakeProp<T>("MaxLength", tkInteger, "Integer", &T::MaxLength,
                            &T::SetMaxLength));
  C.DeclareProp(
      MakeProp<T>("Text", tkLString, "TCaption", &T::Text, &T::SetText));
  C.DeclareProp(MakeProp<T>("Sorted", tkEnumeration, "Boolean", &T::Sorted,
                            &T::SetSorted));
  C.DeclareProp(MakeEventProp<T>("OnChange", "TNotifyEvent", &T::OnChange));
  C.DeclareProp(MakeEventProp<T>("OnDropDown", "TNotifyEvent", &T::OnDropDown));
  C.DeclareProp(
      MakeEventProp<T>("OnDrawItem", "TDrawItemEvent", &T::OnDrawItem));
  C.DeclareProp(MakeEventProp<T>("OnMeasureItem", "TMeasureItemEvent",
                                 &T::OnMeasureItem));
}

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 145;
  FHeight = 24;
  FColor = clWindow;
}

TCustomComboBox::~TCustomComboBox() {
  // The window goes first, while the items, canvas and this class's WndProc still exist for
  // messages sent during its destruction.
  DestroyHandle();
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "COMBOBOX");
  Params.Style |= WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL;
  // The drop-down list's height is part of the window's height.
  Params.Height = FHeight + FItemHeight * (DropDownCount + 1);
  switch (FStyle) {
    case csDropDown:
      Params.Style |= CBS_DROPDOWN;
      break;
    case csSimple:
      Params.Style |= CBS_SIMPLE;
      break;
    case csDropDownList:
      Params.Style |= CBS_DROPDOWNLIST;
      break;
    case csOwnerDrawFixed:
      // CBS_HASSTRINGS makes an owner-drawn control store the strings; without it the pointers
      // passed when adding items would be kept as bare item data.
      Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
      break;
    case csOwnerDrawVariable:
      Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
      break;
  }
}

// Order matters here: items must be in place before one can be selected, and the edit text is set
// last because selecting -1 clears the edit.
void TCustomComboBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  HWND h = Handle();
  // CBS_SORT is not among the styles, so each string is appended and gets the same index as in
  // FItems.
  for (const String& s : FItems)
    SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  if (FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable) {
    SendMessageA(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), FItemHeight);
    SendMessageA(h, CB_SETITEMHEIGHT, 0, FItemHeight);
  }
  SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
  if (FMaxLength > 0)
    SendMessageA(h, CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
  // Free text is restored only when no item is selected, since a selected item already supplies
  // the edit's text.
  if (FItemIndex < 0 && !FText.empty() &&
      (FStyle == csDropDown || FStyle == csSimple))
    SetWindowTextA(h, FText.c_str());
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  if (HandleAllocated()) {
    // The selection is read from the old window before that is destroyed; CreateWnd then applies
    // it to the new one.
    FItemIndex = ItemIndex();
    DestroyHandle();
    HandleNeeded();
  }
}

void TCustomComboBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  if (HandleAllocated()) {
    // Index -1 addresses the selection field, which has a height separate from the list's items.
    SendMessageA(Handle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), Value);
    SendMessageA(Handle(), CB_SETITEMHEIGHT, 0, Value);
  }
}

// Turning sorting on re-adds the items through AddItem and drops the selection; turning it off
// leaves the present order alone.
void TCustomComboBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  if (!Value) return;
  // A copy is needed because ClearItems empties FItems before the items are added back.
  std::vector<String> items = FItems;
  ClearItems();
  for (const String& s : items) AddItem(s);
}

const String& TCustomComboBox::Item(int Index) const {
  if (Index < 0 || Index >= ItemCount())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int TCustomComboBox::AddItem(const String& S) {
  size_t at = FItems.size();
  if (FSorted) {
    // Equal texts are stepped over, so a duplicate lands after those already there: adding "b" to
    // "a", "B", "c" gives index 2.
    at = 0;
    while (at < FItems.size() && CompareText(FItems[at], S) <= 0) ++at;
  }
  InsertItem(static_cast<int>(at), S);
  return static_cast<int>(at);
}

void TCustomComboBox::InsertItem(int Index, const String& S) {
  // Index may equal the count, which appends.
  if (Index < 0 || Index > ItemCount())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.insert(FItems.begin() + Index, S);
  if (HandleAllocated())
    SendMessageA(Handle(), CB_INSERTSTRING, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(S.c_str()));
  // Keeps the same item selected: with item 2 selected, inserting at 0, 1 or 2 moves the index to
  // 3, while inserting at 3 leaves it.
  if (FItemIndex >= Index) ++FItemIndex;
}

void TCustomComboBox::SetMaxLength(int Value) {
  FMaxLength = Value < 0 ? 0 : Value;
  if (HandleAllocated())
    SendMessageA(Handle(), CB_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomComboBox::SetText(const String& Value) {
  FText = Value;
  // The lookup ignores case, so "abc" selects an item "ABC", and the first match wins among
  // duplicates.
  int i = IndexOfItem(Value);
  SetItemIndex(i);
  // This must follow SetItemIndex, because selecting -1 empties the edit.
  if (i < 0 && (FStyle == csDropDown || FStyle == csSimple) &&
      HandleAllocated())
    SetWindowTextA(Handle(), Value.c_str());
}

// The items as a string list (what a form file's Items.Strings fills):
// adding follows Sorted, as AddItem does.
class TCustomComboBox::TItemStrings : public TStrings {
 public:
  explicit TItemStrings(TCustomComboBox* Box) : FBox(Box) {}
  int Add(const String& S) override { return FBox->AddItem(S); }
  void Clear() override { FBox->ClearItems(); }
  void Delete(int Index) override { FBox->DeleteItem(Index); }
  void Insert(int Index, const String& S) override {
    FBox->InsertItem(Index, S);
  }

 protected:
  String Get(int Index) const override { return FBox->Item(Index); }
  int GetCount() const override { return FBox->ItemCount(); }

 private:
  TCustomComboBox* FBox;
};

TStrings* TCustomComboBox::Items() {
  // Created on first use and then reused, so repeated calls return the same object.
  if (!FItemStrings) FItemStrings = std::make_unique<TItemStrings>(this);
  return FItemStrings.get();
}

void TCustomComboBox::DeleteItem(int Index) {
  // Called only for its range check, which throws before anything is changed.
  Item(Index);
  FItems.erase(FItems.begin() + Index);
  if (HandleAllocated()) SendMessageA(Handle(), CB_DELETESTRING, Index, 0);
  // Deleting the selected item leaves nothing selected; deleting one before it shifts the index,
  // so 3 becomes 2 when item 1 goes.
  if (FItemIndex == Index) FItemIndex = -1;
  if (FItemIndex > Index) --FItemIndex;
}

void TCustomComboBox::ClearItems() {
  FItems.clear();
  FItemIndex = -1;
  if (HandleAllocated()) SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
}

int TCustomComboBox::IndexOfItem(const String& S) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (CompareText(FItems[i], S) == 0) return static_cast<int>(i);
  return -1;
}

// The window's answer, when there is one, overrides and refreshes the stored index.
int TCustomComboBox::ItemIndex() {
  if (HandleAllocated())
    FItemIndex = static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
  return FItemIndex;
}

void TCustomComboBox::SetItemIndex(int Value) {
  // An index out of range clears the selection instead of throwing: with three items, 3 becomes
  // -1.
  if (Value < -1 || Value >= ItemCount()) Value = -1;
  FItemIndex = Value;
  // CB_SETCURSEL sends no CBN_SELCHANGE, so selecting from code does not run OnChange.
  if (HandleAllocated())
    SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

String TCustomComboBox::Text() {
  // An editable style may hold typed text that matches no item, so the edit itself is read.
  if (FStyle == csDropDown || FStyle == csSimple) {
    if (HandleAllocated()) {
      char buf[1024];
      GetWindowTextA(Handle(), buf, sizeof buf);
      return buf;
    }
  }
  int i = ItemIndex();
  return i >= 0 && i < ItemCount() ? FItems[static_cast<size_t>(i)] : String();
}

void TCustomComboBox::DrawItem(int Index, const TRect& Rect,
                               TOwnerDrawState State) {
  if (OnDrawItem.Assigned()) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas.FillRect(Rect);
  // The system passes item -1 for an empty combo box; then only the background is filled.
  if (Index >= 0 && Index < ItemCount()) {
    // Transparent mode keeps the text from painting its own background over the fill.
    SetBkMode(FCanvas.Handle(), TRANSPARENT);
    FCanvas.TextOut(Rect.Left + 2, Rect.Top,
                    FItems[static_cast<size_t>(Index)]);
  }
}

void TCustomComboBox::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void DrawOwnerItem(
    TWinControl& control, TCanvas& canvas, const DRAWITEMSTRUCT& d,
    const std::function<void(int, const TRect&, TOwnerDrawState)>& draw) {
  TOwnerDrawState state;
  if (d.itemState & ODS_SELECTED) state.Include(odSelected);
  if (d.itemState & ODS_FOCUS) state.Include(odFocused);
  if (d.itemState & ODS_DISABLED) state.Include(odDisabled);
  if (d.itemState & ODS_COMBOBOXEDIT) state.Include(odComboBoxEdit);
  // The saved state is restored on both the normal and the throwing path, and the canvas lets go
  // of the context before that.
  int saved = SaveDC(d.hDC);
  canvas.SetHandle(d.hDC);
  canvas.Font()->Assign(*control.Font());
  bool selected = state.Contains(odSelected);
  canvas.Brush()->SetColor(selected ? clHighlight : control.Color());
  canvas.Brush()->SetStyle(bsSolid);
  // The colour is changed on the canvas's font after the assignment, leaving the control's own
  // font as it was.
  canvas.Font()->SetColor(selected ? clHighlightText : control.Font()->Color());
  SetTextColor(d.hDC, ColorToRGB(canvas.Font()->Color()));
  try {
    draw(static_cast<int>(d.itemID), TRect(d.rcItem), state);
  } catch (...) {
    canvas.SetHandle(nullptr);
    RestoreDC(d.hDC, saved);
    throw;
  }
  canvas.SetHandle(nullptr);
  RestoreDC(d.hDC, saved);
}

void TCustomComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == CBN_SELCHANGE) {
        // Stored before Change runs, so a handler sees the new index.
        FItemIndex =
            static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
        Change();
      } else if (HIWORD(Message.WParam) == CBN_DROPDOWN &&
                 OnDropDown.Assigned()) {
        OnDropDown(this);
      }
      return;
    case CN_DRAWITEM:
      DrawOwnerItem(
          *this, FCanvas, *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam),
          [this](int Index, const TRect& Rect, TOwnerDrawState State) {
            DrawItem(Index, Rect, State);
          });
      // A nonzero result tells the system that the item was drawn.
      Message.Result = 1;
      return;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}
