/*
 * Wraps the system's edit control and keeps FCaption equal to the text in the window. Text set by
 * the program reaches TextChanged, which writes it to the window with FSettingText raised, reads
 * it back and reports one change; typed text arrives as EN_CHANGE in WndProc, which reads it and
 * then reports. Settings live in fields, so they can be made before there is a window:
 * CreateParams and CreateWnd apply them, and a change of style makes a new window. A memo's lines
 * are split from its text on demand and held separately only during an update.
 */
#include "platform/vcl/ui/TEdit.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

// What the edits publish of the properties and events their ancestors
// declare.
void DescribeEdit(TMetaClass& C) {
  C.Publish({"Color",       "Ctl3D",       "DragCursor",     "DragMode",
             "Font",        "ImeMode",     "ImeName",        "ParentColor",
             "ParentCtl3D", "ParentFont",  "ParentShowHint", "PopupMenu",
             "ShowHint",    "TabOrder",    "TabStop",        "OnDblClick",
             "OnDragDrop",  "OnDragOver",  "OnEndDrag",      "OnEnter",
             "OnExit",      "OnKeyDown",   "OnKeyPress",     "OnKeyUp",
             "OnMouseDown", "OnMouseMove", "OnMouseUp",      "OnStartDrag"});
}

// Lines gets a getter and no setter: the list object is fixed, and only its contents can be
// changed.
void DescribeMemo(TMetaClass& C) {
  C.Publish({"Align"});
  DescribeEdit(C);
  // What a script's output memo and a form file reach the text through.
  C.AddProp(MakeProp<TMemo>("Lines", tkClass, "TStrings", &TMemo::Lines));
}

// The buffer has one character more than the text, for the terminating zero, and is then cut to
// what was copied. For "abc" the length is 3, the buffer 4 and the result 3 characters. The
// reported length may exceed the real one, so the second count decides.
String WindowText(HWND Window) {
  int n = GetWindowTextLengthA(Window);
  if (n <= 0) return String();
  String s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(Window, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

}  // namespace

VCL_DEFINE_CLASS_PROPS(TCustomEdit, TWinControl, &TCustomEdit::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TEdit, TCustomEdit, &DescribeEdit)
VCL_DEFINE_CLASS_PROPS(TMemo, TCustomEdit, &DescribeMemo)

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FColor = clWindow;
}

// Destroyed here rather than left to the base, because messages sent while the window goes would
// no longer reach this class's overrides once this destructor has finished.
TCustomEdit::~TCustomEdit() {
  DestroyHandle();
}

void TCustomEdit::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TCustomEdit>("Text", tkLString, "String",
                                  &TCustomEdit::Text, &TCustomEdit::SetText));
  C.AddProp(MakeProp<TCustomEdit>("ReadOnly", tkEnumeration, "Boolean",
                                  &TCustomEdit::ReadOnly,
                                  &TCustomEdit::SetReadOnly));
  C.AddProp(MakeProp<TCustomEdit>("MaxLength", tkInteger, "Integer",
                                  &TCustomEdit::MaxLength,
                                  &TCustomEdit::SetMaxLength));
  C.AddProp(MakeEventProp<TCustomEdit>("OnChange", "TNotifyEvent",
                                       &TCustomEdit::OnChange));
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "EDIT");
  Params.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  if (FReadOnly) Params.Style |= ES_READONLY;
  // At most one border: the sunken edge with Ctl3D, the flat line without it, neither for bsNone.
  if (FBorderStyle == bsSingle) {
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TCustomEdit::CreateWnd() {
  FSettingText = true;  // the caption given at creation is no change
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    // Reset on failure too. A flag left raised would make WndProc ignore all later typing.
    FSettingText = false;
    throw;
  }
  FSettingText = false;
  // The limit is no window style, so each new window has to be told. With 0 the control keeps its
  // own default.
  if (HandleAllocated() && FMaxLength > 0)
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

// Without a window there is nothing to do, as the next creation reads the fields anyway. Callers
// store the new value first, since CreateParams runs inside HandleNeeded.
void TCustomEdit::RecreateWnd() {
  if (!HandleAllocated()) return;
  DestroyHandle();
  HandleNeeded();
}

void TCustomEdit::SetText(const String& Value) {
  SetCaption(Value);
}

// A single-line control answers SetWindowTextA with EN_CHANGE and a multi-line one does not.
// Ignoring it and calling Change here gives one report in both cases, and one without a window
// too. Reading back makes FCaption what the control really holds.
void TCustomEdit::TextChanged() {
  if (HandleAllocated()) {
    FSettingText = true;
    SetWindowTextA(Handle(), FCaption.c_str());
    FSettingText = false;
    ReadText();
  }
  Change();
}

void TCustomEdit::ReadText() {
  if (HandleAllocated()) FCaption = WindowText(Handle());
}

void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, Value, 0);
}

void TCustomEdit::SetMaxLength(int Value) {
  // A negative value becomes 0, meaning no limit. The control applies the limit to typing; text
  // already there is not shortened.
  FMaxLength = std::max(Value, 0);
  if (HandleAllocated())
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  // Any value but bsNone counts as bsSingle, and this comes before the comparison so that such a
  // value does not rebuild the window needlessly.
  if (Value != bsNone) Value = bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TCustomEdit::SetCtl3D(bool Value) {
  if (Value == Ctl3D()) return;
  TWinControl::SetCtl3D(Value);
  RecreateWnd();
}

int TCustomEdit::SelStart() {
  if (!HandleAllocated()) return 0;
  DWORD start = 0;
  // The position is taken through the pointer because the message's return value has only 16 bits
  // for it.
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

// Start and end are the same, which leaves an empty selection. Set the start before the length: on
// "123b", start 1 and then length 2 selects "23".
void TCustomEdit::SetSelStart(int Value) {
  SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(Value),
               static_cast<LPARAM>(Value));
}

int TCustomEdit::SelLength() {
  if (!HandleAllocated()) return 0;
  DWORD start = 0, end = 0;
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
  int start = SelStart();
  SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start),
               static_cast<LPARAM>(start + std::max(Value, 0)));
}

String TCustomEdit::SelText() {
  int start = SelStart();
  int length = SelLength();
  // The start must be checked because substr throws when it lies beyond the text; a length running
  // past the end is merely cut.
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= FCaption.size())
    return String();
  return FCaption.substr(static_cast<size_t>(start),
                         static_cast<size_t>(length));
}

// TRUE lets the user undo the replacement. FSettingText stays down, so WndProc handles it like
// typing.
void TCustomEdit::SetSelText(const String& Value) {
  // EM_REPLACESEL reports its change through EN_CHANGE.
  SendMessageA(Handle(), EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SelectAll() {
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TCustomEdit::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // The high word is the notification code. The text is read first so that an OnChange handler
    // sees the new one. Other notifications end here without reaching the base class.
    if (HIWORD(Message.WParam) == EN_CHANGE && !FSettingText) {
      ReadText();
      Change();
    }
    return;
  }
  TWinControl::WndProc(Message);
}

TEdit::TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

// ---- TMemo ----

namespace {

// The lines of a memo's text. Outside BeginUpdate/EndUpdate every change
// splits the text, changes the line and sets the text again; inside, the
// lines are kept here and the text is set at the end.
class TMemoStrings : public TStrings {
 public:
  // The memo owns this list, so the pointer back to it is not owning.
  explicit TMemoStrings(TMemo* Memo) : FMemo(Memo) {}

  void Clear() override {
    Change([](TStringList& l) { l.Clear(); });
  }
  void Delete(int Index) override {
    Change([Index](TStringList& l) { l.Delete(Index); });
  }
  void Insert(int Index, const String& S) override {
    Change([Index, &S](TStringList& l) { l.Insert(Index, S); });
  }

 protected:
  // Without a cache each call splits the whole text, and so does GetCount. An Index out of range
  // throws from the temporary list.
  String Get(int Index) const override {
    if (FCache) return FCache->Strings(Index);
    TStringList l;
    l.SetText(FMemo->Text());
    return l.Strings(Index);
  }
  void Put(int Index, const String& S) override {
    Change([Index, &S](TStringList& l) { l.SetStrings(Index, S); });
  }
  int GetCount() const override {
    if (FCache) return FCache->Count();
    TStringList l;
    l.SetText(FMemo->Text());
    return l.Count();
  }
  // Outside an update this is the text as it stands, so "a" stays "a"; from the cache every line
  // ends with a break and it becomes "a\r\n".
  String GetTextStr() const override {
    return FCache ? FCache->Text() : FMemo->Text();
  }
  void SetTextStr(const String& Value) override {
    if (FCache)
      FCache->SetText(Value);
    else
      FMemo->SetText(Value);
  }
  void SetUpdateState(bool Updating) override {
    if (Updating) {
      FCache = std::make_unique<TStringList>();
      FCache->SetText(FMemo->Text());
    } else if (FCache) {
      // The cache is moved out before the text is set, so an OnChange handler that reads the lines
      // gets them from the memo again.
      std::unique_ptr<TStringList> lines = std::move(FCache);
      FMemo->SetText(lines->Text());
    }
  }

 private:
  // With "one\r\ntwo\r\n", inserting "between" at 1 sets "one\r\nbetween\r\ntwo\r\n". If Edit
  // throws on a bad index, SetText is not reached and the text stays as it was.
  template <class F>
  void Change(F Edit) {
    if (FCache) {
      Edit(*FCache);
      return;
    }
    TStringList l;
    l.SetText(FMemo->Text());
    Edit(l);
    FMemo->SetText(l.Text());
  }
  TMemo* FMemo;
  std::unique_ptr<TStringList> FCache;
};

}  // namespace

TMemo::TMemo(TComponent* AOwner)
    : TCustomEdit(AOwner), FLines(std::make_unique<TMemoStrings>(this)) {
  FWidth = 185;
  FHeight = 89;
}

// The window goes while FLines and this class's WndProc still exist.
TMemo::~TMemo() {
  DestroyHandle();
}

void TMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // In a multi-line control this style turns wrapping off, so the base's flag is removed and
  // returns only without WordWrap. For the same reason ssBoth with WordWrap gives just the
  // vertical bar.
  Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (!FWordWrap) Params.Style |= ES_AUTOHSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    Params.Style |= WS_VSCROLL;
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap)
    Params.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  RecreateWnd();
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateWnd();
}

// Names the keys the memo keeps from the form: by default Enter but not Tab.
bool TMemo::WantKey(WORD Key) {
  return (Key == VK_RETURN && FWantReturns) || (Key == VK_TAB && FWantTabs);
}

TPoint TMemo::CaretPos() {
  if (!HandleAllocated()) return TPoint(0, 0);
  int start = SelStart();
  int line = static_cast<int>(
      SendMessageA(Handle(), EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0));
  int first = static_cast<int>(
      SendMessageA(Handle(), EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  return TPoint(start - first, line);
}

void TMemo::WndProc(TMessage& Message) {
  if (Message.Msg == WM_CHAR && ((Message.WParam == '\r' && !FWantReturns) ||
                                 (Message.WParam == '\t' && !FWantTabs))) {
    // Still offered to OnKeyPress, but never typed.
    char key = static_cast<char>(Message.WParam);
    // KeyPress may change key, but the result is dropped, since the message never reaches the
    // control.
    KeyPress(key);
    Message.Result = 0;
    return;
  }
  TCustomEdit::WndProc(Message);
}
