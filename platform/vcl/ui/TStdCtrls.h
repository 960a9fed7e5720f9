// The standard controls over the system window classes: TLabel ("STATIC"),
// TEdit and TMemo ("EDIT"), TCheckBox and TRadioButton ("BUTTON"), TListBox
// ("LISTBOX"), and TGroupBox, a frame with a caption drawn by the library.
//
// Every control keeps its own copy of what it shows (text, check state,
// items and selection), so it can be set before the window exists and
// survives the window being re-created. Text typed by the user is copied
// into the control as it changes, so Text() and Caption() agree.
//
// Events:
// - TEdit/TMemo OnChange after every change of the text, typed or set by
//   code (SetText, Lines(), SelText).
// - TCheckBox OnClick whenever Checked changes, by a click or by code;
//   TRadioButton OnClick when it becomes checked, by a click or by code.
// - TListBox OnClick when the user changes the selection (not when code
//   sets ItemIndex); OnDblClick on a double click anywhere in the list.
// - Key events (OnKeyDown, OnKeyPress, OnKeyUp) are TWinControl's.
//
// Labels, check boxes and radio buttons draw on their parent's colour while
// ParentColor is set (the default), else on their own Color. Index
// arguments out of range raise EListError (list boxes) or EStringListError
// (the string lists Lines() and Items()).
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TCustomControl.h"

// A control that paints on a solid background brush (its own colour or its
// parent's) for the WM_CTLCOLOR* its parent reflects.
class TBrushedControl : public TWinControl {
  VCL_DECLARE_CLASS(TBrushedControl)
 public:
  explicit TBrushedControl(TComponent* AOwner);
  ~TBrushedControl() override;
  void WndProc(TMessage& Message) override;

 protected:
  // The colour the control is painted on now.
  TColor BackColor() const;

 private:
  HBRUSH FBrush = nullptr;
  TColor FBrushColor = clNone;
};

// Static text. AutoSize (on by default) makes the control as large as its
// caption in its font (on one line unless WordWrap). "&" marks the next
// character as an accelerator ("&&" is a plain "&"). OnClick runs on a
// click.
class TLabel : public TBrushedControl {
  VCL_DECLARE_CLASS(TLabel)
 public:
  explicit TLabel(TComponent* AOwner);
  ~TLabel() override;

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void TextChanged() override;
  void FontChanged() override;

 private:
  void AdjustSize();
  void Recreate();
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  bool FWordWrap = false;
};

// The common part of TEdit and TMemo.
class TCustomEdit : public TWinControl {
  VCL_DECLARE_CLASS(TCustomEdit)
 public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  // Text is the control's Caption.
  const String& Text() const { return Caption(); }
  void SetText(const String& Value);
  void Clear() { SetText(String()); }

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  // 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  // A sunken (client edge) border rather than a flat line.
  void SetCtl3D(bool Value) override;

  // The selection, in characters from the start of the text (line breaks
  // count as two). Without a window there is no selection.
  int SelStart();
  void SetSelStart(int Value);
  int SelLength();
  void SetSelLength(int Value);
  String SelText();
  // Replaces the selection (inserts at the caret when it is empty).
  void SetSelText(const String& Value);
  void SelectAll();

  virtual void Change();
  TNotifyEvent OnChange;

  // Published: Text, ReadOnly, MaxLength, OnChange.
  static void DescribeProps(TMetaClass& Class);
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void TextChanged() override;
  // Re-creates the window after a change of style.
  void RecreateWnd();

 private:
  void ReadText();
  bool FReadOnly = false;
  int FMaxLength = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FSettingText = false;  // our own WM_SETTEXT: no EN_CHANGE wanted
};

class TEdit : public TCustomEdit {
  VCL_DECLARE_CLASS(TEdit)
 public:
  explicit TEdit(TComponent* AOwner);
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line edit. Lines() is a view of the text: its strings are the
// text's lines (split at CR LF, CR or LF; a final line break adds no empty
// line), and changing them changes the text (each line then ends with CR
// LF). Between Lines()->BeginUpdate and EndUpdate the changes are gathered
// and the text is set once. The list is the memo's: it lives as long as the
// memo.
class TMemo : public TCustomEdit {
  VCL_DECLARE_CLASS(TMemo)
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  TStrings* Lines() { return FLines.get(); }
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  // Long lines wrap at the right edge (no horizontal scrolling then).
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  // Enter types a line break (else it goes to the form's default button).
  bool WantReturns() const { return FWantReturns; }
  void SetWantReturns(bool Value) { FWantReturns = Value; }
  // Tab types a tab character.
  bool WantTabs() const { return FWantTabs; }
  void SetWantTabs(bool Value) { FWantTabs = Value; }
  // The caret's line and column (0-based).
  TPoint CaretPos();

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  bool WantKey(WORD Key) override;

 private:
  std::unique_ptr<TStrings> FLines;
  TScrollStyle FScrollBars = ssNone;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The common part of check boxes and radio buttons: the caption on the
// right of the box (Alignment taRightJustify, the default) or on its left
// (taLeftJustify).
class TButtonControl : public TBrushedControl {
  VCL_DECLARE_CLASS(TButtonControl)
 public:
  explicit TButtonControl(TComponent* AOwner);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool Checked() const { return FState == cbChecked; }
  virtual void SetChecked(bool Value) = 0;
  // Published: Checked.
  static void DescribeProps(TMetaClass& Class);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  TCheckBoxState FState = cbUnchecked;

 private:
  TAlignment FAlignment = taRightJustify;
};

// A click toggles the box: unchecked -> checked -> (grayed, when
// AllowGrayed) -> unchecked.
class TCheckBox : public TButtonControl {
  VCL_DECLARE_CLASS(TCheckBox)
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetChecked(bool Value) override;
  TCheckBoxState State() const { return FState; }
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;

 private:
  bool FAllowGrayed = false;
};

// Checking a radio button unchecks the other radio buttons of its parent.
class TRadioButton : public TButtonControl {
  VCL_DECLARE_CLASS(TRadioButton)
 public:
  explicit TRadioButton(TComponent* AOwner);
  void SetChecked(bool Value) override;
  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
};

// A frame with the caption in its top edge; holds other controls (aligned
// children share the inside of the frame).
class TGroupBox : public TCustomControl {
  VCL_DECLARE_CLASS(TGroupBox)
 public:
  explicit TGroupBox(TComponent* AOwner);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
  void TextChanged() override;
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed };

// A list of strings, each with an object the list does not own. Items() is
// the list's own string list (it lives as long as the list box); with
// Sorted, Add inserts in order without regard to case (Insert puts the
// string where asked). Owner-drawn lists (lbOwnerDrawFixed) draw every item
// through DrawItem (OnDrawItem, by default the item's text on the canvas
// brush), items ItemHeight high; the canvas is valid only then.
class TListBox : public TWinControl {
  VCL_DECLARE_CLASS(TListBox)
 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TStrings* Items() { return FItems.get(); }
  int Count() const { return static_cast<int>(FList.size()); }
  void Clear();
  // The selected item (the focused one with MultiSelect), -1 for none.
  int ItemIndex();
  void SetItemIndex(int Value);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // Several items may be selected (shift and control clicks).
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool Selected(int Index);
  void SetSelected(int Index, bool Value);
  int SelCount();
  int TopIndex();
  void SetTopIndex(int Value);
  // The item at P (client coordinates); -1 when there is none there (with
  // Existing false: the index after the last item below the items).
  int ItemAtPos(const TPoint& P, bool Existing);
  TRect ItemRect(int Index);

  TListBoxStyle Style() const { return FStyle; }
  void SetStyle(TListBoxStyle Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  TCanvas* Canvas() { return &FCanvas; }
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  TDrawItemEvent OnDrawItem;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  friend class TListBoxAccess;
  struct Item {
    String S;
    TObject* Obj = nullptr;
    bool Selected = false;
  };
  void CheckIndex(int Index) const;
  int InsertItem(int Index, const String& S, TObject* Obj);
  void DeleteItem(int Index);
  void ReadSelection();
  void RecreateWnd();
  std::unique_ptr<TStrings> FItems;
  std::vector<Item> FList;
  int FItemIndex = -1;
  bool FSorted = false;
  bool FMultiSelect = false;
  TListBoxStyle FStyle = lbStandard;
  int FItemHeight = 16;
  TBorderStyle FBorderStyle = bsSingle;
  TCanvas FCanvas;
};
