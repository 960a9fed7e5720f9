// The edits over the system class "EDIT": one line (TEdit) or many (TMemo).
#pragma once

#include <memory>

#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/TWinControl.h"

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
