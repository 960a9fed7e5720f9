// A control over a real window. Its window is created on demand
// (Handle(), HandleNeeded()) from CreateParams, after its parent's; it is
// destroyed with the control or by DestroyHandle.
//
// Windows of the library's own classes are registered under the class name
// that CreateParams chooses (the control's class name by default);
// controls over a system window class (buttons) superclass it
// (CreateSubClass) so that their messages reach WndProc first.
// Exceptions thrown by message handlers are caught at the window
// procedure and handed to Application->HandleException.
#pragma once

#include "platform/vcl/ui/TControl.h"

#include <vector>

// The control of a window made by this library, or null.
TWinControl* FindControl(HWND Handle);

class TWinControl : public TControl {
  VCL_DECLARE_CLASS(TWinControl)
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  void DestroyHandle();

  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const {
    return FControls.at(static_cast<size_t>(Index));
  }
  // The visible child (window or not) under P, in client coordinates, or
  // null; the last child in z-order wins.
  TControl* ControlAtPos(const TPoint& P, bool AllowDisabled = false);
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  TRect ClientRect() override;
  void SetClientSize(int AWidth, int AHeight) override;
  void SetVisible(bool Value) override;
  void SetEnabled(bool Value) override;
  void Invalidate() override;
  void Update();
  void WndProc(TMessage& Message) override;
  void DefaultHandler(TMessage& Message);
  // Lays the aligned children out again (after a size, alignment or
  // visibility change).
  void Realign();
  void SetFocus();
  bool Focused();
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // Keys reach the focused control's handlers first. Enter and Escape that
  // the control does not want (WantKey) go on to the default or cancel
  // button of its form (CM_DIALOGKEY); Tab (with Shift: backwards) moves
  // the focus to the next control of the form with a tab stop, when the
  // control has one itself and does not want the key. The character such
  // a key would type is dropped.
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  // Sends CM_DIALOGKEY to every control under the top-most parent; true when
  // one took the key.
  bool DialogKey(WORD Key);

  // Kept for the form file: the Tab key follows the window styles and the
  // order of the children, and only edits draw Ctl3D (their border).
  bool Ctl3D() const { return FCtl3D; }
  virtual void SetCtl3D(bool Value) { FCtl3D = Value; }
  bool ParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value) { FParentCtl3D = Value; }
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int Value) { FTabOrder = Value; }
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value) { FTabStop = Value; }
  TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(TImeMode Value) { FImeMode = Value; }
  const String& ImeName() const { return FImeName; }
  void SetImeName(const String& Value) { FImeName = Value; }

  // Declared for descendants to publish: Ctl3D, ImeMode, ImeName,
  // ParentCtl3D, TabOrder, TabStop and the events OnEnter, OnExit,
  // OnKeyDown, OnKeyPress, OnKeyUp.
  static void DescribeProps(TMetaClass& Class);

 protected:
  virtual void CreateParams(TCreateParams& Params);
  // Makes Params superclass the system class ClassName.
  void CreateSubClass(TCreateParams& Params, const char* ClassName);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  void CreateHandle();
  virtual void PaintWindow(HDC DC) {}
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  // Whether the control uses Enter, Escape or Tab itself (a memo wants
  // Enter).
  virtual bool WantKey(WORD Key) { return false; }
  void PaintHandler(TMessage& Message);
  void PaintControls(HDC DC);
  void TextChanged() override;
  void FontChanged() override;
  void UpdateBounds();
  // Lays out the children; the base places the aligned ones.
  virtual void AlignControls();
  // A child joined (Inserting) or left this control's list of children.
  virtual void ControlListChange(TControl* Control, bool Inserting) {}
  // The part of the client area that aligned children share (a panel
  // leaves its bevels out).
  virtual void AdjustClientRect(TRect& Rect) {}

 public:
  TPoint ClientOrigin() override { return TPoint(0, 0); }

 private:
  friend LRESULT CALLBACK VclWindowProc(HWND, UINT, WPARAM, LPARAM);
  void MouseWindowMessage(TMessage& Message);
  // WndProc's message groups. Those that return bool answer true when they
  // have answered the message, false to leave it to DefaultHandler.
  bool PaintMessage(TMessage& Message);
  void FillBackground(HDC DC);
  // Sends a child window's notification back to its control as
  // CN_BASE + Msg; a zero answer leaves the message to DefaultHandler
  // unless AnswerZero (colour messages: zero means no colour of its own).
  bool ReflectToChild(TMessage& Message, HWND Child, bool AnswerZero);
  // After DefaultHandler: moved, resized, focused or unfocused.
  void WindowChanged(UINT Msg);
  void MouseLeft();
  void CaptureChanged(HWND NewCapture);
  bool CursorMessage(TMessage& Message);
  bool ContextMenuMessage(TMessage& Message);
  bool KeyDownMessage(TMessage& Message);
  bool KeyUpMessage(TMessage& Message);
  bool CharMessage(TMessage& Message);
  void SetMouseControl(TControl* Control);
  HWND FHandle = nullptr;
  WNDPROC FDefWndProc = nullptr;
  std::vector<TControl*> FControls;
  TControl* FMouseCapture = nullptr;  // graphic child pressed, until release
  TControl* FMouseControl = nullptr;  // graphic child under the mouse
  bool FTrackingLeave = false;
  bool FAligning = false;
  bool FDropDialogChar = false;  // a dialog key's WM_CHAR is still to come
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  int FTabOrder = -1;
  bool FTabStop = false;
  TImeMode FImeMode = imDontCare;
  String FImeName;
};
