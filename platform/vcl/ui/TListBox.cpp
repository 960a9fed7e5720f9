/*
 * Keeps the items in FList, with or without a window, and passes changes of their text on to a
 * system LISTBOX when one exists. The string list behind Items stores nothing: through
 * TListBoxAccess it works on FList and the box's insert and delete methods. The user changes the
 * selection in the window, so ReadSelection copies it into the fields before they are used or the
 * window is destroyed, and CreateWnd fills a new window from them. An item must have the same
 * index in FList and in the window, since messages address it by that index.
 */
#include "platform/vcl/ui/TListBox.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// What the control publishes of the properties and events its ancestors
// declare.
void DescribeListBox(TMetaClass& C) {
  using T = TListBox;
  // Has a getter but no setter, so the items are changed through the string list it returns.
  C.AddProp(MakeProp<T>("Items", tkClass, "TStrings", &T::Items));
  C.AddProp(MakeProp<T>("ItemHeight", tkInteger, "Integer", &T::ItemHeight,
                        &T::SetItemHeight));
  C.AddProp(MakeProp<T>("MultiSelect", tkEnumeration, "Boolean",
                        &T::MultiSelect, &T::SetMultiSelect));
  C.AddProp(MakeProp<T>("Sorted", tkEnumeration, "Boolean", &T::Sorted,
                        &T::SetSorted));
  C.AddProp(MakeEventProp<T>("OnDrawItem", "TDrawItemEvent", &T::OnDrawItem));
  C.Publish({"Align",       "Color",       "Ctl3D",       "DragCursor",
             "DragMode",    "Font",        "ImeMode",     "ImeName",
             "ParentColor", "ParentCtl3D", "ParentFont",  "ParentShowHint",
             "PopupMenu",   "ShowHint",    "TabOrder",    "TabStop",
             "OnDblClick",  "OnDragDrop",  "OnDragOver",  "OnEndDrag",
             "OnEnter",     "OnExit",      "OnKeyDown",   "OnKeyPress",
             "OnKeyUp",     "OnMouseDown", "OnMouseMove", "OnMouseUp",
             "OnStartDrag"});
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TListBox, TWinControl, &DescribeListBox)

namespace {

// A view of one list box as TStrings. It holds a plain pointer to the box that owns it, so it must
// not be used after the box is gone.
class TListBoxStrings : public TStrings {
 public:
  explicit TListBoxStrings(TListBox* Box) : FBox(Box) {}

  int Add(const String& S) override { return AddObject(S, nullptr); }
  int AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(int Index) override;
  void Insert(int Index, const String& S) override;

 protected:
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObj(int Index) const override;
  void PutObj(int Index, TObject* AObject) override;
  int GetCount() const override;

 private:
  void Check(int Index) const {
    if (Index < 0 || Index >= GetCount())
      Error(SysConst::SListIndexError, Index);
  }
  TListBox* FBox;
};

}  // namespace

// The list box's private part, reached by its string list.
class TListBoxAccess {
 public:
  static int Insert(TListBox* B, int Index, const String& S, TObject* O) {
    return B->InsertItem(Index, S, O);
  }
  static void Delete(TListBox* B, int Index) { B->DeleteItem(Index); }
  static auto& List(TListBox* B) { return B->FList; }
};

namespace {

int TListBoxStrings::AddObject(const String& S, TObject* AObject) {
  // The index -1 lets the box choose the place: the end, or the sorted position when Sorted is
  // set.
  return TListBoxAccess::Insert(FBox, -1, S, AObject);
}

void TListBoxStrings::Clear() {
  FBox->Clear();
}

void TListBoxStrings::Delete(int Index) {
  Check(Index);
  TListBoxAccess::Delete(FBox, Index);
}

void TListBoxStrings::Insert(int Index, const String& S) {
  // Unlike Check, this allows Index equal to the count, which appends.
  if (Index < 0 || Index > GetCount()) Error(SysConst::SListIndexError, Index);
  TListBoxAccess::Insert(FBox, Index, S, nullptr);
}

String TListBoxStrings::Get(int Index) const {
  Check(Index);
  return TListBoxAccess::List(FBox)[static_cast<size_t>(Index)].S;
}

void TListBoxStrings::Put(int Index, const String& S) {
  Check(Index);
  // The text is replaced by deleting and inserting, so the object and the selection are fetched
  // first; the deletion drops both. The explicit index keeps the item in its place even when the
  // box is sorted.
  TObject* obj = GetObj(Index);
  int selected = FBox->ItemIndex();
  TListBoxAccess::Delete(FBox, Index);
  TListBoxAccess::Insert(FBox, Index, S, obj);
  if (selected == Index) FBox->SetItemIndex(Index);
}

TObject* TListBoxStrings::GetObj(int Index) const {
  Check(Index);
  return TListBoxAccess::List(FBox)[static_cast<size_t>(Index)].Obj;
}

void TListBoxStrings::PutObj(int Index, TObject* AObject) {
  Check(Index);
  TListBoxAccess::List(FBox)[static_cast<size_t>(Index)].Obj = AObject;
}

int TListBoxStrings::GetCount() const {
  return FBox->Count();
}

}  // namespace

TListBox::TListBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TListBoxStrings>(this)) {
  FWidth = 121;
  FHeight = 97;
  FColor = clWindow;
}

TListBox::~TListBox() {
  // The window goes first, while FList and the other members its messages may need still exist.
  DestroyHandle();
}

void TListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "LISTBOX");
  // LBS_NOTIFY makes the window report selection changes, LBS_HASSTRINGS makes it keep the texts
  // even when owner-drawn, and LBS_NOINTEGRALHEIGHT stops it from shrinking to whole rows.
  // LBS_SORT is left out on purpose of order: sorting happens in FList, and a window sorting by
  // itself would break the shared indexes.
  Params.Style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                  LBS_NOINTEGRALHEIGHT;
  if (FMultiSelect) Params.Style |= LBS_EXTENDEDSEL;
  if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  HWND h = Handle();
  if (FStyle == lbOwnerDrawFixed)
    SendMessageA(h, LB_SETITEMHEIGHT, 0, FItemHeight);
  // LB_ADDSTRING appends in an unsorted window, so the rows come out in the order of FList.
  for (const Item& item : FList)
    SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.S.c_str()));
  if (FMultiSelect) {
    for (size_t i = 0; i < FList.size(); ++i)
      if (FList[i].Selected) SendMessageA(h, LB_SETSEL, TRUE, i);
    if (FItemIndex >= 0)
      SendMessageA(h, LB_SETCARETINDEX, static_cast<WPARAM>(FItemIndex), 0);
  } else {
    // An FItemIndex of -1 clears the selection.
    SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
  }
}

void TListBox::RecreateWnd() {
  if (!HandleAllocated()) return;
  // The selection lives in the window and would be lost with it; CreateWnd puts it back from the
  // fields.
  ReadSelection();
  DestroyHandle();
  HandleNeeded();
}

void TListBox::ReadSelection() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  if (FMultiSelect) {
    // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and LB_ERR,
    // which is -1, on failure, hence the test for more than 0.
    for (size_t i = 0; i < FList.size(); ++i)
      FList[i].Selected = SendMessageA(h, LB_GETSEL, i, 0) > 0;
    // With several selections FItemIndex means the item with the focus. An empty list has no such
    // item, so -1 is set without asking.
    FItemIndex =
        FList.empty()
            ? -1
            : static_cast<int>(SendMessageA(h, LB_GETCARETINDEX, 0, 0));
  } else {
    // LB_GETCURSEL returns LB_ERR when nothing is selected, which is the same -1 the field uses.
    FItemIndex = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
  }
}

void TListBox::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

int TListBox::InsertItem(int Index, const String& S, TObject* Obj) {
  // Must come before FList changes, because it matches window rows to items by index.
  ReadSelection();
  size_t at = FList.size();
  if (Index >= 0) {
    // An explicit index wins over Sorted, and one beyond the end appends.
    at = std::min(static_cast<size_t>(Index), FList.size());
  } else if (FSorted) {
    // Equal texts are passed over, so a new item lands behind them. Adding "B" to "a", "c"
    // compares without case and stops at index 1.
    at = 0;
    while (at < FList.size() && AnsiCompareText(FList[at].S, S) <= 0) ++at;
  }
  FList.insert(FList.begin() + static_cast<long>(at), Item{S, Obj, false});
  // The selection follows its item: with index 1 selected, an insertion at 0 or 1 makes it 2,
  // while one at 2 leaves it.
  if (FItemIndex >= static_cast<int>(at)) ++FItemIndex;
  // LB_INSERTSTRING puts the row exactly where it is told, so the window repeats the place chosen
  // above.
  if (HandleAllocated())
    SendMessageA(Handle(), LB_INSERTSTRING, at,
                 reinterpret_cast<LPARAM>(S.c_str()));
  return static_cast<int>(at);
}

void TListBox::DeleteItem(int Index) {
  CheckIndex(Index);
  ReadSelection();
  FList.erase(FList.begin() + Index);
  if (HandleAllocated()) SendMessageA(Handle(), LB_DELETESTRING, Index, 0);
  // Deleting the selected item leaves none selected; deleting one before it moves the index down,
  // so 3 becomes 2.
  if (FItemIndex == Index)
    FItemIndex = -1;
  else if (FItemIndex > Index)
    --FItemIndex;
}

void TListBox::Clear() {
  FList.clear();
  FItemIndex = -1;
  if (HandleAllocated()) SendMessageA(Handle(), LB_RESETCONTENT, 0, 0);
}

int TListBox::ItemIndex() {
  ReadSelection();
  return FItemIndex;
}

void TListBox::SetItemIndex(int Value) {
  // An index outside the list means no selection rather than an error.
  if (Value < -1 || Value >= Count()) Value = -1;
  FItemIndex = Value;
  // With no window the fields alone carry the choice; in single selection the flags are kept in
  // step with it.
  if (!HandleAllocated()) {
    if (!FMultiSelect)
      for (size_t i = 0; i < FList.size(); ++i)
        FList[i].Selected = static_cast<int>(i) == Value;
    return;
  }
  // With multiple selection this moves the focus and leaves the selected items as they are.
  if (FMultiSelect)
    SendMessageA(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(Value), 0);
  else
    SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TListBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Turning sorting off keeps the present order and affects later additions only.
  if (!Value) return;
  ReadSelection();
  Item selected;
  bool hasSelected = FItemIndex >= 0;
  // Copied because sorting moves the items; the index is looked up afterwards by text and object.
  if (hasSelected) selected = FList[static_cast<size_t>(FItemIndex)];
  // The stable sort keeps equal texts in their old order, in line with InsertItem placing new ones
  // last.
  std::stable_sort(FList.begin(), FList.end(),
                   [](const Item& a, const Item& b) {
                     return AnsiCompareText(a.S, b.S) < 0;
                   });
  FItemIndex = -1;
  if (hasSelected)
    for (size_t i = 0; i < FList.size(); ++i)
      if (FList[i].S == selected.S && FList[i].Obj == selected.Obj) {
        FItemIndex = static_cast<int>(i);
        break;
      }
  // RecreateWnd is not used here: it would read the selection from the old window, whose rows are
  // still in the old order, over the index just found.
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
  }
}

void TListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  // Read before the flag changes, since ReadSelection picks its messages by FMultiSelect and the
  // window still has the old style.
  ReadSelection();
  FMultiSelect = Value;
  // Going back to single selection, just the item at FItemIndex keeps its flag.
  if (!Value)
    for (size_t i = 0; i < FList.size(); ++i)
      FList[i].Selected = static_cast<int>(i) == FItemIndex;
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
  }
}

bool TListBox::Selected(int Index) {
  CheckIndex(Index);
  if (HandleAllocated()) return SendMessageA(Handle(), LB_GETSEL, Index, 0) > 0;
  return FMultiSelect ? FList[static_cast<size_t>(Index)].Selected
                      : Index == FItemIndex;
}

void TListBox::SetSelected(int Index, bool Value) {
  CheckIndex(Index);
  if (!FMultiSelect) {
    // In single selection, selecting an item replaces the former one, and deselecting counts only
    // for the item that is selected now.
    if (Value)
      SetItemIndex(Index);
    else if (ItemIndex() == Index)
      SetItemIndex(-1);
    return;
  }
  FList[static_cast<size_t>(Index)].Selected = Value;
  if (HandleAllocated()) SendMessageA(Handle(), LB_SETSEL, Value, Index);
}

int TListBox::SelCount() {
  if (!FMultiSelect) return ItemIndex() >= 0 ? 1 : 0;
  ReadSelection();
  return static_cast<int>(
      std::count_if(FList.begin(), FList.end(),
                    [](const Item& item) { return item.Selected; }));
}

int TListBox::TopIndex() {
  if (!HandleAllocated()) return 0;
  return static_cast<int>(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0));
}

void TListBox::SetTopIndex(int Value) {
  SendMessageA(Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0);
}

int TListBox::ItemAtPos(const TPoint& P, bool Existing) {
  // For an empty list 0 is also the count, the place where a new item would go.
  if (Count() == 0) return Existing ? -1 : 0;
  // The answer packs the nearest item's index into the low word and a flag for a point outside the
  // client area into the high word.
  LRESULT r = SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(P.X, P.Y));
  int index = LOWORD(r);
  bool outside = HIWORD(r) != 0;
  if (!outside && index < Count()) return index;
  if (Existing) return -1;
  return TRect(ItemRect(index)).Contains(P) ? index : Count();
}

TRect TListBox::ItemRect(int Index) {
  // Stays all zero for an index outside the list, so the caller gets an empty rectangle.
  RECT r{};
  if (Index >= 0 && Index < Count())
    SendMessageA(Handle(), LB_GETITEMRECT, static_cast<WPARAM>(Index),
                 reinterpret_cast<LPARAM>(&r));
  return TRect(r);
}

void TListBox::SetStyle(TListBoxStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  RecreateWnd();
}

void TListBox::SetItemHeight(int Value) {
  if (Value <= 0) return;
  FItemHeight = Value;
  // The height applies to owner-drawn boxes; otherwise it is just stored, and CreateWnd sends it
  // once the style needs it.
  if (HandleAllocated() && FStyle == lbOwnerDrawFixed) {
    SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, Value);
    Invalidate();
  }
}

void TListBox::SetBorderStyle(TBorderStyle Value) {
  // Any style but bsNone counts as bsSingle. Mapping it before the comparison avoids recreating
  // the window for no visible change.
  if (Value != bsNone) Value = bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // A handler replaces the default drawing completely, background included.
  if (OnDrawItem.Assigned()) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas.FillRect(Rect);
  if (Index >= 0 && Index < Count()) {
    // Without this the text would paint its own background over the filled rectangle.
    SetBkMode(FCanvas.Handle(), TRANSPARENT);
    FCanvas.TextOut(Rect.Left + 2, Rect.Top,
                    FList[static_cast<size_t>(Index)].S);
  }
}

void TListBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      // A double click reaches OnDblClick as the mouse message itself.
      if (HIWORD(Message.WParam) == LBN_SELCHANGE) {
        // The system sends this for changes by the user, not for LB_SETCURSEL. The fields are
        // refreshed first, so an OnClick handler finds the new selection.
        ReadSelection();
        Click();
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
