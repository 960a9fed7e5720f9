/*
 * Wraps the system's STATIC, EDIT, BUTTON and LISTBOX windows, and paints a group box itself. Each
 * control keeps its state in fields, so it can be set up before a window exists; CreateParams and
 * CreateWnd carry that state into the window, and a change of a creation-time style destroys and
 * rebuilds it. Notifications come back as CN_ messages in WndProc, which updates the fields before
 * it calls Click or Change. The string lists of the memo and the list box are adapters that work
 * on their control's own data.
 */
#include "platform/vcl/ui/TStdCtrls.h"

#include <algorithm>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TypInfo.h"

VCL_DEFINE_CLASS(TBrushedControl, TWinControl)
namespace {

// What the standard controls publish of the properties and events their
// ancestors declare.
void DescribeLabel(TMetaClass& C) {
  C.Publish({"Align", "Color", "DragCursor", "DragMode", "Font", "ParentColor",
             "ParentFont", "ParentShowHint", "PopupMenu", "ShowHint",
             "OnDblClick", "OnDragDrop", "OnDragOver", "OnEndDrag",
             "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag"});
}

void DescribeEdit(TMetaClass& C) {
  C.Publish({"Color",       "Ctl3D",       "DragCursor",     "DragMode",
             "Font",        "ImeMode",     "ImeName",        "ParentColor",
             "ParentCtl3D", "ParentFont",  "ParentShowHint", "PopupMenu",
             "ShowHint",    "TabOrder",    "TabStop",        "OnDblClick",
             "OnDragDrop",  "OnDragOver",  "OnEndDrag",      "OnEnter",
             "OnExit",      "OnKeyDown",   "OnKeyPress",     "OnKeyUp",
             "OnMouseDown", "OnMouseMove", "OnMouseUp",      "OnStartDrag"});
}

void DescribeMemo(TMetaClass& C) {
  C.Publish({"Align"});
  // A memo publishes what an edit does, and Align as well.
  DescribeEdit(C);
}

// Shared by check boxes and radio buttons.
void DescribeCheck(TMetaClass& C) {
  C.Publish({"Color",          "Ctl3D",       "DragCursor",  "DragMode",
             "Font",           "ParentColor", "ParentCtl3D", "ParentFont",
             "ParentShowHint", "PopupMenu",   "ShowHint",    "TabOrder",
             "TabStop",        "OnDragDrop",  "OnDragOver",  "OnEndDrag",
             "OnEnter",        "OnExit",      "OnKeyDown",   "OnKeyPress",
             "OnKeyUp",        "OnMouseDown", "OnMouseMove", "OnMouseUp",
             "OnStartDrag"});
}

void DescribeGroupBox(TMetaClass& C) {
  C.Publish({"Align",       "Color",          "Ctl3D",       "DragCursor",
             "DragMode",    "Font",           "ParentColor", "ParentCtl3D",
             "ParentFont",  "ParentShowHint", "PopupMenu",   "ShowHint",
             "TabOrder",    "TabStop",        "OnDblClick",  "OnDragDrop",
             "OnDragOver",  "OnEndDrag",      "OnEnter",     "OnExit",
             "OnMouseDown", "OnMouseMove",    "OnMouseUp",   "OnStartDrag"});
}

// The list box adds its own properties here, with their getters and setters, before publishing the
// inherited ones.
void DescribeListBox(TMetaClass& C) {
  using T = TListBox;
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

VCL_DEFINE_CLASS_PROPS(TLabel, TBrushedControl, &DescribeLabel)
VCL_DEFINE_CLASS_PROPS(TCustomEdit, TWinControl, &TCustomEdit::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TEdit, TCustomEdit, &DescribeEdit)
VCL_DEFINE_CLASS_PROPS(TMemo, TCustomEdit, &DescribeMemo)
VCL_DEFINE_CLASS_PROPS(TButtonControl, TBrushedControl,
                       &TButtonControl::DescribeProps)
VCL_DEFINE_CLASS_PROPS(TCheckBox, TButtonControl, &DescribeCheck)
VCL_DEFINE_CLASS_PROPS(TRadioButton, TButtonControl, &DescribeCheck)
VCL_DEFINE_CLASS_PROPS(TGroupBox, TCustomControl, &DescribeGroupBox)
VCL_DEFINE_CLASS_PROPS(TListBox, TWinControl, &DescribeListBox)

namespace {

// Returns a window's text, or an empty string when it has none. The buffer has room for the
// terminating null, which the final resize drops: for "abc" it is 4 long, 3 characters are copied
// and the result has length 3.
String WindowText(HWND Window) {
  int n = GetWindowTextLengthA(Window);
  if (n <= 0) return String();
  String s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(Window, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

}  // namespace

// ---- TBrushedControl ----

TBrushedControl::TBrushedControl(TComponent* AOwner) : TWinControl(AOwner) {
  FColor = clBtnFace;
}

TBrushedControl::~TBrushedControl() {
  // The window goes first, since it may ask for the brush for as long as it lives.
  DestroyHandle();
  if (FBrush) DeleteObject(FBrush);
}

TColor TBrushedControl::BackColor() const {
  // With FParentColor set, the parent's colour is read at each call, so a later change of it shows
  // at the next repaint.
  return FParentColor && FParent ? FParent->Color() : FColor;
}

void TBrushedControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_CTLCOLORSTATIC:
    case CN_CTLCOLORBTN: {
      TColor back = BackColor();
      // The brush is kept between messages and replaced when the colour differs from the one it
      // was made for.
      if (!FBrush || back != FBrushColor) {
        if (FBrush) DeleteObject(FBrush);
        FBrush = CreateSolidBrush(ColorToRGB(back));
        FBrushColor = back;
      }
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      // The text background needs the same colour as the brush, or the text would stand on a patch
      // of another colour.
      SetBkColor(dc, ColorToRGB(back));
      SetTextColor(dc, ColorToRGB(Font()->Color()));
      // The system paints with this brush after the handler has returned and does not delete it,
      // so it has to outlive the message. FBrush owns it.
      Message.Result = reinterpret_cast<LRESULT>(FBrush);
      return;
    }
    default:
      break;
  }
  TWinControl::WndProc(Message);
}

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TBrushedControl(AOwner) {
  FWidth = 65;
  FHeight = 17;
}

TLabel::~TLabel() {
  // Destroyed here, while the object is still a TLabel: once this destructor ends, virtual calls
  // reach the base class versions. The other controls do the same.
  DestroyHandle();
}

void TLabel::CreateParams(TCreateParams& Params) {
  TBrushedControl::CreateParams(Params);
  CreateSubClass(Params, "STATIC");
  // Without SS_NOTIFY a static control sends no STN_CLICKED, and the label would not react to
  // clicks.
  Params.Style |= SS_NOTIFY;
  switch (FAlignment) {
    case taLeftJustify:
      Params.Style |= FWordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case taRightJustify:
      Params.Style |= SS_RIGHT;
      break;
    case taCenter:
      Params.Style |= SS_CENTER;
      break;
  }
}

// The text alignment and wrapping styles are given at creation, so a change of them builds a new
// window. Without a window there is nothing to do: CreateParams reads the fields when one is made.
void TLabel::Recreate() {
  if (!HandleAllocated()) return;
  DestroyHandle();
  HandleNeeded();
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Recreate();
}

void TLabel::SetAutoSize(bool Value) {
  FAutoSize = Value;
  AdjustSize();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  Recreate();
  // Wrapping changes how many lines the text needs, so the height is measured again.
  AdjustSize();
}

// Fits the label to its text. It measures on a screen device context, so it works before the label
// has a window.
void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont.Handle());
  // An empty caption is one empty line high.
  String text = FCaption.empty() ? String(" ") : FCaption;
  // When wrapping, the present width is the limit and the height grows. Otherwise the text stays
  // on one line and the width grows from 0.
  RECT r{0, 0, FWordWrap ? std::max(FWidth, 1) : 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r,
            DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : DT_SINGLELINE));
  // The font has to be out of the device context before that is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // The blank measured in place of an empty caption supplies a height only. The width becomes 0,
  // unless wrapping keeps FWidth.
  int width = FCaption.empty() ? 0 : r.right - r.left;
  SetBounds(FLeft, FTop, FWordWrap ? FWidth : width, r.bottom - r.top);
}

void TLabel::TextChanged() {
  TBrushedControl::TextChanged();
  AdjustSize();
}

void TLabel::FontChanged() {
  TBrushedControl::FontChanged();
  AdjustSize();
}

void TLabel::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // The high word of WParam is the notification code. Other codes are dropped here and do not
    // reach the base class.
    if (HIWORD(Message.WParam) == STN_CLICKED) Click();
    return;
  }
  TBrushedControl::WndProc(Message);
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 121;
  FHeight = 21;
  FColor = clWindow;
}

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
  if (FBorderStyle == bsSingle) {
    // A 3D edit gets the sunken client edge, a flat one a thin border line, and bsNone neither.
    if (Ctl3D())
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      Params.Style |= WS_BORDER;
  }
}

void TCustomEdit::CreateWnd() {
  FSettingText = true;  // the caption given at creation is no change
  // The flag has to be cleared on failure too. Left set, it would make WndProc ignore each later
  // edit by the user.
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    FSettingText = false;
    throw;
  }
  FSettingText = false;
  // A limit of 0 means none was set, so the new window keeps its own default.
  if (HandleAllocated() && FMaxLength > 0)
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::RecreateWnd() {
  if (!HandleAllocated()) return;
  DestroyHandle();
  HandleNeeded();
}

void TCustomEdit::SetText(const String& Value) {
  SetCaption(Value);
}

// Passes a text set by the program to the window. FSettingText hides the EN_CHANGE this may raise,
// so Change runs once, at the end. The text is read back in between, which leaves FCaption with
// what the control really holds when OnChange runs.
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
  // An edit window can switch this style while it exists, so no new window is needed, unlike for
  // the border.
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, Value, 0);
}

void TCustomEdit::SetMaxLength(int Value) {
  // Negative limits become 0, which EM_LIMITTEXT takes as the largest length the control allows.
  FMaxLength = std::max(Value, 0);
  if (HandleAllocated())
    SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  // An edit has just two borders, so a value other than bsNone counts as bsSingle.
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
  // The position comes back through a pointer because the message's return value has only 16 bits
  // for it.
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int Value) {
  // Equal start and end give an empty selection, so this moves the caret and drops the old
  // selection.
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
  // The selection grows from its present start: start 3 and length 4 select positions 3 to 7. A
  // negative length selects nothing.
  SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(start),
               static_cast<LPARAM>(start + std::max(Value, 0)));
}

// Cuts the selection out of FCaption, which WndProc keeps in step with the window. For "hello"
// with start 1 and length 3 it gives "ell". An empty selection, or a start past the end, gives an
// empty string.
String TCustomEdit::SelText() {
  int start = SelStart();
  int length = SelLength();
  if (start < 0 || length <= 0 || static_cast<size_t>(start) >= FCaption.size())
    return String();
  return FCaption.substr(static_cast<size_t>(start),
                         static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const String& Value) {
  // EM_REPLACESEL reports its change through EN_CHANGE.
  SendMessageA(Handle(), EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SelectAll() {
  // Start 0 with end -1 is the message's form for the whole text.
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TCustomEdit::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    // Typing by the user arrives here. FCaption is refreshed first, so an OnChange handler reads
    // the new text.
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
  String Get(int Index) const override {
    // During an update reads see the pending lines, not the memo's text.
    if (FCache) return FCache->Strings(Index);
    // Outside an update each read splits the whole text again, so a loop over many lines is much
    // cheaper between BeginUpdate and EndUpdate.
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
      // The cache is moved out first. SetText can run OnChange, and a handler that reads the lines
      // must then find the memo's text instead of a cache on its way out.
      std::unique_ptr<TStringList> lines = std::move(FCache);
      FMemo->SetText(lines->Text());
    }
  }

 private:
  template <class F>
  void Change(F Edit) {
    // Inside an update the edit touches the cache alone, so OnChange does not run for it.
    if (FCache) {
      Edit(*FCache);
      return;
    }
    TStringList l;
    l.SetText(FMemo->Text());
    // If the edit throws, SetText below is not reached and the memo keeps its text.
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

TMemo::~TMemo() {
  DestroyHandle();
}

void TMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  // The inherited style scrolls sideways, which would stop a multiline edit from wrapping, so it
  // is removed and put back only when FWordWrap is off.
  Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (!FWordWrap) Params.Style |= ES_AUTOHSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth)
    Params.Style |= WS_VSCROLL;
  // Wrapped lines never run past the edge, so the horizontal bar is left out even if FScrollBars
  // asks for it.
  if ((FScrollBars == ssHorizontal || FScrollBars == ssBoth) && !FWordWrap)
    Params.Style |= WS_HSCROLL;
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // Scroll bars and wrapping are fixed when the window is made.
  RecreateWnd();
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateWnd();
}

// Tells whether the memo keeps Enter or Tab for its own text.
bool TMemo::WantKey(WORD Key) {
  return (Key == VK_RETURN && FWantReturns) || (Key == VK_TAB && FWantTabs);
}

// Gives the column in X and the line in Y, both from 0, for the start of the selection. In "ab", a
// line break of two characters and "cd", the position after "c" is 5; its line is 1 and begins at
// 4, so the result is (1, 1).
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
    KeyPress(key);
    Message.Result = 0;
    return;
  }
  TCustomEdit::WndProc(Message);
}

// ---- TButtonControl, TCheckBox, TRadioButton ----

TButtonControl::TButtonControl(TComponent* AOwner) : TBrushedControl(AOwner) {
  FWidth = 97;
  FHeight = 17;
}

void TButtonControl::DescribeProps(TMetaClass& C) {
  C.AddProp(MakeProp<TButtonControl>("Checked", tkEnumeration, "Boolean",
                                     &TButtonControl::Checked,
                                     &TButtonControl::SetChecked));
}

void TButtonControl::CreateParams(TCreateParams& Params) {
  TBrushedControl::CreateParams(Params);
  CreateSubClass(Params, "BUTTON");
  Params.Style |= WS_TABSTOP;
  // BS_LEFTTEXT puts the text to the left of the box or circle.
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TButtonControl::CreateWnd() {
  TBrushedControl::CreateWnd();
  // A new window starts unchecked, so the stored state is sent to it. FState goes out as a plain
  // number, so the order of TCheckBoxState has to match the BST_ values.
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, FState, 0);
}

void TButtonControl::SetAlignment(TAlignment Value) {
  // A button has no centred form, so that value is taken as text on the right.
  if (Value == taCenter) Value = taRightJustify;
  if (Value == FAlignment) return;
  FAlignment = Value;
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
  }
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {}

void TCheckBox::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // Not the automatic style: the control decides the next state.
  Params.Style |= BS_3STATE;
}

void TCheckBox::SetChecked(bool Value) {
  SetState(Value ? cbChecked : cbUnchecked);
}

void TCheckBox::SetState(TCheckBoxState Value) {
  // This test keeps Click from running when nothing changes.
  if (Value == FState) return;
  FState = Value;
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, Value, 0);
  // Click runs for changes made by the program as well as by the user, after the field and the
  // window both show the new state.
  Click();
}

void TCheckBox::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) {
      // The window does not change its own mark in this style, so the next state is worked out
      // from FState: unchecked, checked, then grayed if FAllowGrayed is set, and back to
      // unchecked.
      switch (FState) {
        case cbUnchecked:
          SetState(cbChecked);
          break;
        case cbChecked:
          SetState(FAllowGrayed ? cbGrayed : cbUnchecked);
          break;
        case cbGrayed:
          SetState(cbUnchecked);
          break;
      }
    }
    return;
  }
  TButtonControl::WndProc(Message);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  FWidth = 113;
}

void TRadioButton::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // As with the check box this is not the automatic style: SetChecked moves the mark, and so knows
  // of each change.
  Params.Style |= BS_RADIOBUTTON;
}

// Checks this button and clears the other radio buttons of the same parent, which form one group.
// Clearing a sibling calls this method again with false, which returns before the loop and before
// Click, so there is no further recursion and just the chosen button reports a click.
void TRadioButton::SetChecked(bool Value) {
  TCheckBoxState state = Value ? cbChecked : cbUnchecked;
  // A click on a button already checked ends here and does not reach Click.
  if (state == FState) return;
  FState = state;
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, state, 0);
  if (!Value) return;
  if (FParent) {
    for (int i = 0; i < FParent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TRadioButton*>(FParent->Controls(i));
      if (other && other != this) other->SetChecked(false);
    }
  }
  Click();
}

void TRadioButton::WndProc(TMessage& Message) {
  if (Message.Msg == CN_COMMAND) {
    if (HIWORD(Message.WParam) == BN_CLICKED) SetChecked(true);
    return;
  }
  TButtonControl::WndProc(Message);
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  FWidth = 185;
  FHeight = 105;
  FColor = clBtnFace;
}

void TGroupBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the box from painting over the controls inside it.
  Params.Style |= WS_CLIPCHILDREN;
}

namespace {

// AdjustClientRect and Paint both use this height, so the children start right below the caption.
// The metrics begin as zeros, which gives 0 if the query fails.
int FontLineHeight(TFont* Font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

}  // namespace

// Leaves the caption line and a 2-pixel margin free of children. With a line height of 13, a 185
// by 105 box leaves 2 to 183 across and 13 to 103 down.
void TGroupBox::AdjustClientRect(TRect& Rect) {
  Rect.Top += FontLineHeight(Font());
  Rect.Left += 2;
  Rect.Right -= 2;
  Rect.Bottom -= 2;
  // In a box smaller than its margins the area shrinks to nothing, never to a negative size.
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(*Font());
  HDC dc = c->Handle();
  int line = FontLineHeight(Font());
  // The frame starts at half the line height, so its top edge runs through the middle of the
  // caption: at 6 for a height of 13.
  RECT frame{0, line / 2, ClientWidth(), ClientHeight()};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (FCaption.empty()) return;
  HBRUSH back = CreateSolidBrush(ColorToRGB(FColor));
  RECT text{8, 0, ClientWidth() - 8, line};
  // Measures only: the rectangle shrinks to the caption's size, so the fill below clears no more
  // of the frame than it needs.
  DrawTextA(dc, FCaption.c_str(), -1, &text, DT_CALCRECT | DT_SINGLELINE);
  // Two more pixels on each side leave a gap between the frame and the caption. The left edge is
  // moved back before the text is drawn.
  text.left -= 2;
  text.right += 2;
  FillRect(dc, &text, back);
  DeleteObject(back);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Font()->Color()));
  text.left += 2;
  DrawTextA(dc, FCaption.c_str(), -1, &text, DT_SINGLELINE);
}

void TGroupBox::TextChanged() {
  // The caption is drawn by Paint, so a new one needs a repaint.
  Invalidate();
}

// ---- TListBox ----

namespace {

// The list box's items as a TStrings. It stores nothing itself: reads go to the box's FList, and
// changes of text go through InsertItem and DeleteItem so that the list and the window stay in
// step.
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
  // Returns a reference, which lets PutObj change an entry in place.
  static auto& List(TListBox* B) { return B->FList; }
};

namespace {

int TListBoxStrings::AddObject(const String& S, TObject* AObject) {
  // Index -1 leaves the place to InsertItem: the sorted position if the box is sorted, else the
  // end.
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
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(SysConst::SListIndexError, Index);
  TListBoxAccess::Insert(FBox, Index, S, nullptr);
}

String TListBoxStrings::Get(int Index) const {
  Check(Index);
  return TListBoxAccess::List(FBox)[static_cast<size_t>(Index)].S;
}

void TListBoxStrings::Put(int Index, const String& S) {
  Check(Index);
  TObject* obj = GetObj(Index);
  // The entry is replaced by a delete and an insert. The delete clears the index when it hits the
  // current item, so it is noted beforehand and set again after the insert.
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
  // The window knows nothing of the objects, so no message is needed.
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
  DestroyHandle();
}

void TListBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  CreateSubClass(Params, "LISTBOX");
  // LBS_NOTIFY is what brings the selection changes to WndProc, and LBS_HASSTRINGS makes an
  // owner-drawn list keep its texts too. LBS_SORT is left out because FList decides the order: an
  // index must mean the same item in both.
  Params.Style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS |
                  LBS_NOINTEGRALHEIGHT;
  if (FMultiSelect) Params.Style |= LBS_EXTENDEDSEL;
  if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Fills a new window from FList. The items have to be in before the selection is set, as the
// messages below refer to them by index.
void TListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (!HandleAllocated()) return;
  HWND h = Handle();
  if (FStyle == lbOwnerDrawFixed)
    SendMessageA(h, LB_SETITEMHEIGHT, 0, FItemHeight);
  for (const Item& item : FList)
    SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.S.c_str()));
  if (FMultiSelect) {
    for (size_t i = 0; i < FList.size(); ++i)
      if (FList[i].Selected) SendMessageA(h, LB_SETSEL, TRUE, i);
    if (FItemIndex >= 0)
      SendMessageA(h, LB_SETCARETINDEX, static_cast<WPARAM>(FItemIndex), 0);
  } else {
    // An index of -1 clears the selection.
    SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
  }
}

void TListBox::RecreateWnd() {
  if (!HandleAllocated()) return;
  // The user's selection lives in the window, so it is saved before the window goes. CreateWnd
  // puts it back.
  ReadSelection();
  DestroyHandle();
  HandleNeeded();
}

// Copies the window's selection into the fields; without a window these already hold it. It relies
// on both lists having the same order and length, so it has to run before either one changes.
void TListBox::ReadSelection() {
  if (!HandleAllocated()) return;
  HWND h = Handle();
  if (FMultiSelect) {
    for (size_t i = 0; i < FList.size(); ++i)
      FList[i].Selected = SendMessageA(h, LB_GETSEL, i, 0) > 0;
    // In a multiple selection FItemIndex is the item with the caret, and an empty list has none.
    FItemIndex =
        FList.empty()
            ? -1
            : static_cast<int>(SendMessageA(h, LB_GETCARETINDEX, 0, 0));
  } else {
    // LB_GETCURSEL returns -1 when nothing is selected, which is also what FItemIndex uses.
    FItemIndex = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
  }
}

void TListBox::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
}

// Adds an item to the list and the window and returns its index. An explicit index is used as it
// is, cut to the end of the list; a negative one picks the sorted place or the end.
int TListBox::InsertItem(int Index, const String& S, TObject* Obj) {
  ReadSelection();
  size_t at = FList.size();
  if (Index >= 0) {
    at = std::min(static_cast<size_t>(Index), FList.size());
  } else if (FSorted) {
    // Equal texts are passed over, so a new item goes after them: adding "b" to "a", "b", "b"
    // gives index 3.
    at = 0;
    while (at < FList.size() && AnsiCompareText(FList[at].S, S) <= 0) ++at;
  }
  FList.insert(FList.begin() + static_cast<long>(at), Item{S, Obj, false});
  // Keeps the index on the same item: with item 2 current, an insert at 1 makes it 3.
  if (FItemIndex >= static_cast<int>(at)) ++FItemIndex;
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
  // Deleting the current item leaves none current, and deleting one before it moves the index down
  // by one.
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
  // The user may have moved the selection since it was last read.
  ReadSelection();
  return FItemIndex;
}

void TListBox::SetItemIndex(int Value) {
  if (Value < -1 || Value >= Count()) Value = -1;
  FItemIndex = Value;
  if (!HandleAllocated()) {
    // With no window to ask, the flags of a single selection are kept in line with the index here.
    if (!FMultiSelect)
      for (size_t i = 0; i < FList.size(); ++i)
        FList[i].Selected = static_cast<int>(i) == Value;
    return;
  }
  // In a multiple selection this moves the caret and leaves the selected items alone.
  if (FMultiSelect)
    SendMessageA(Handle(), LB_SETCARETINDEX, static_cast<WPARAM>(Value), 0);
  else
    SendMessageA(Handle(), LB_SETCURSEL, static_cast<WPARAM>(Value), 0);
}

void TListBox::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Switching sorting off keeps the present order.
  if (!Value) return;
  ReadSelection();
  Item selected;
  bool hasSelected = FItemIndex >= 0;
  // Copied by value, since sorting moves the entries and the old index would name another item.
  if (hasSelected) selected = FList[static_cast<size_t>(FItemIndex)];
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
  // RecreateWnd is not used here: it would read the selection from the old window, still in the
  // old order, and overwrite the index just found.
  if (HandleAllocated()) {
    DestroyHandle();
    HandleNeeded();
  }
}

void TListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  // Has to run before the flag changes, because the flag decides which messages ReadSelection
  // sends to the old window. RecreateWnd would read it again in the new mode.
  ReadSelection();
  FMultiSelect = Value;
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
    // Selecting an item in a single selection replaces the current one. Deselecting has an effect
    // only if the item is the current one.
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
  // Brings the flags up to date before they are counted.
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

// Finds the item at a point. The message returns an index in the low word, and a high word other
// than 0 when the point is outside the client area. With no item there, the result is -1 if
// Existing is set, else the count, the place after the last item.
int TListBox::ItemAtPos(const TPoint& P, bool Existing) {
  if (Count() == 0) return Existing ? -1 : 0;
  LRESULT r = SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(P.X, P.Y));
  int index = LOWORD(r);
  bool outside = HIWORD(r) != 0;
  if (!outside && index < Count()) return index;
  if (Existing) return -1;
  return TRect(ItemRect(index)).Contains(P) ? index : Count();
}

TRect TListBox::ItemRect(int Index) {
  RECT r{};
  // An index out of range gives an empty rectangle at the origin.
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
  // Kept even when it cannot be applied yet: CreateWnd sends it once the list is owner-drawn.
  FItemHeight = Value;
  if (HandleAllocated() && FStyle == lbOwnerDrawFixed) {
    SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, Value);
    Invalidate();
  }
}

void TListBox::SetBorderStyle(TBorderStyle Value) {
  if (Value != bsNone) Value = bsSingle;
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
  // A handler takes over the whole drawing, background included.
  if (OnDrawItem.Assigned()) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas.FillRect(Rect);
  // An index outside the list, such as -1, gets just the background.
  if (Index >= 0 && Index < Count()) {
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
        // The fields are updated first, so a click handler sees the new selection.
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
      // Tells the system that the item has been drawn.
      Message.Result = 1;
      return;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}
