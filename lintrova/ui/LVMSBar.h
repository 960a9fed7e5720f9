// The docking tool-bar framework: dock areas along the edges of a form,
// tool bars that dock in their rows or float in small tool windows of
// their own, separators between groups of a bar's controls, and the
// routines that save and restore where the bars of a form are.
//
// Ownership: docks and bars are owned by their form (any other owner is
// EInvalidOperation); a bar's float parent is owned by the form as well.
// A dock lists its bars but owns none of them. Everything runs on the UI
// thread; the arrange and bounds locks are counters, not thread locks.
//
// Errors: misuse raises EInvalidOperation with the fixed messages of the
// routine concerned; the layout routines raise Exception for a bar or dock
// without a name; ini and registry failures propagate.
#pragma once

#include <functional>
#include <vector>

#include "platform/vcl/core/TSet.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TCustomControl.h"
#include "platform/vcl/ui/TGraphicControl.h"
#include "platform/vcl/ui/TForm.h"

class TLVOfficeBar;
class TLVDock;

enum TDockPosition { dpTop, dpBottom, dpLeft, dpRight };
enum TDockType { dtNotDocked, dtTopBottom, dtLeftRight };
enum TDockBoundLinesValues { blTop, blBottom, blLeft, blRight };
using TDockBoundLines = TSet<TDockBoundLinesValues>;
// TAlign (alNone, alTop, alBottom, alLeft, alRight) is the control layer's.

struct TDockRowInfo {
  int MaxHeight = 0;
  int MaxWidth = 0;
  int DockedHeight = 0;
  int DockedWidth = 0;
};

using TInsertRemoveEvent =
    TEvent<void(TObject* Sender, bool Inserting, TLVOfficeBar* Bar)>;

TDockType GetDockTypeOf(TLVDock* Dock);

// Window metrics of floating bars. F = GetFloatingFrameWidth().
int GetSmallCaptionHeight();
int GetFloatingFrameWidth();
// Client-size rectangle to floating window rectangle and back: left and
// right move out by F, the bottom by 2 F + caption; the top stays.
void AddFloatingNCArea(TRect& R);
void RemoveFloatingNCArea(TRect& R);
void GetWorkArea(TRect& R);

TLVOfficeBar* FindParentOfficeBar(TControl* Control);
bool ControlHasParent(TControl* Control, TWinControl* Parent);
TCustomForm* GetMDIParentForm(TCustomForm* Form);
TCustomForm* GetActiveForm();
// Floating bars of Form move off screen while the application is inactive
// or the form is hidden or minimised, and back when that ends.
void UpdateFloatingBarsVisibility(TCustomForm* Form, bool ApplicationActive);
// Quicksort with a compare taking (item, pivot, Data).
using TListSortCompareEx = int (*)(void* Item1, void* Item2, void* Data);
void ListSortEx(std::vector<void*>& List, TListSortCompareEx Compare,
                void* Data);
void FlushPaintMessages();

// Hook registry: subclasses Control's window once per (Key, Control) and
// counts the installs. Proc sees every message first and returns true to
// swallow it. The entry keeps the previous window procedure, so the hook
// keeps working after the installing bar is gone while others still use
// it. Returns the previous window procedure on the first install, else
// null.
using THookProc = std::function<bool(TWinControl* Control, TMessage& Msg)>;
WNDPROC InstallHookProc(int Key, TWinControl* Control, THookProc Proc);
void RemoveHookProc(int Key, TWinControl* Control);
int HookUseCount(int Key, TWinControl* Control);

// Every outline the dragging and sizing loops draw or erase passes here
// first (null when none): a trace for tools and tests, which cannot read
// back inverted pixels of the desktop reliably.
using TDraggingOutlineTrace = std::function<void(
    const TRect* New, const TRect* Old, bool NewDocked, bool OldDocked)>;
extern TDraggingOutlineTrace DraggingOutlineTrace;

class TLVDock : public TCustomControl {
  VCL_DECLARE_CLASS(TLVDock)
 public:
  // Owner must be a form (EInvalidOperation "TLVDock must be owned by a
  // form").
  explicit TLVDock(TComponent* AOwner);
  ~TLVDock() override;

  // A bar or dock as parent: EInvalidOperation.
  void SetParent(TWinControl* AParent) override;
  // Hiding: EInvalidOperation "Cannot hide a TLVDock".
  void SetVisible(bool Value) override;
  void Loaded() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  bool AllowDrag() const { return FAllowDrag; }
  void SetAllowDrag(bool Value);
  TBitmap* Background() { return &FBackground; }
  void SetBackground(TBitmap* Value);
  bool BackgroundTransparent() const { return FBackgroundTransparent; }
  void SetBackgroundTransparent(bool Value);
  TDockBoundLines BoundLines() const { return FBoundLines; }
  void SetBoundLines(TDockBoundLines Value);
  bool FixAlign() const { return FFixAlign; }
  void SetFixAlign(bool Value);
  bool LimitToOneRow = false;
  TDockPosition Position() const { return FPosition; }
  // EInvalidOperation while the dock holds any control. Sets Align to the
  // edge: the parent's alignment places the dock, and controls aligned
  // after it (alClient) take the room it leaves.
  void SetPosition(TDockPosition Value);
  TInsertRemoveEvent OnInsertRemoveBar;
  TNotifyEvent OnResize;

  int ToolbarCount() const { return static_cast<int>(FDockList.size()); }
  TLVOfficeBar* Toolbars(int Index) const { return FDockList.at(Index); }

  void ChangeDockList(bool Insert, TLVOfficeBar* Bar, bool BarVisible);
  void ArrangeToolbars();
  void BuildRowInfo();
  void FreeRowInfo() { FRowInfo.clear(); }
  int GetHighestRow() const;
  void RemoveBlankRows();
  void InsertRowBefore(int Row);
  // Row for a drop at P (client pixels across the rows); NewRow says a new
  // row is to be inserted before the result.
  int GetRowOf(int P, bool& NewRow) const;
  int GetDesignModeRowOf(int P) const;
  void ChangeWidthHeight(bool ClientSize, int NewWidth, int NewHeight);
  // The dock's record for Row when it exists, else Bar's own (zeros
  // without Bar).
  TDockRowInfo GetRowInfo(int Row, TLVOfficeBar* Bar) const;
  void DrawBackground(TCanvas* Canvas, const TRect& ClipRect,
                      const TRect& DrawRect);
  void InvalidateBackgrounds();
  void BackgroundChanged();
  void WndProc(TMessage& Message) override;

  void BeginArrange() { ++FArrangeLock; }
  void EndArrange() { --FArrangeLock; }
  int ArrangeLock() const { return FArrangeLock; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void AlignControls() override;

 private:
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Horizontal() const {
    return FPosition == dpTop || FPosition == dpBottom;
  }
  int BorderLeft() const { return FBoundLines.Contains(blLeft) ? 1 : 0; }
  int BorderTop() const { return FBoundLines.Contains(blTop) ? 1 : 0; }

  bool FAllowDrag = true;
  TBitmap FBackground;
  bool FBackgroundTransparent = false;
  std::unique_ptr<TBitmap> FTransparent;
  TDockBoundLines FBoundLines;
  bool FFixAlign = false;
  TDockPosition FPosition = dpTop;
  std::vector<TLVOfficeBar*> FDockList;
  std::vector<TDockRowInfo> FRowInfo;
  int FArrangeLock = 0;
};

// The hidden window floating bars belong to.
class TFloatParent : public TWinControl {
  VCL_DECLARE_CLASS(TFloatParent)
 public:
  explicit TFloatParent(TComponent* AOwner) : TWinControl(AOwner) {}

 protected:
  void CreateParams(TCreateParams& Params) override;
};

class TLVSep : public TGraphicControl {
  VCL_DECLARE_CLASS(TLVSep)
 public:
  explicit TLVSep(TComponent* AOwner);
  // Only null or a bar: EInvalidOperation "TLVSep can only be placed on a
  // TLVOfficeBar".
  void SetParent(TWinControl* AParent) override;
  bool Blank() const { return FBlank; }
  void SetBlank(bool Value);
  int SizeHorz() const { return FSizeHorz; }
  void SetSizeHorz(int Value);
  int SizeVert() const { return FSizeVert; }
  void SetSizeVert(int Value);
  void Paint() override;

 private:
  bool FBlank = false;
  int FSizeHorz = 6;
  int FSizeVert = 6;
};

class TLVOfficeBar : public TCustomControl {
  VCL_DECLARE_CLASS(TLVOfficeBar)
 public:
  // Owner must be a form. The bar starts floating and off screen; Loaded
  // (or SetNotOnScreen(false)) puts it on screen.
  explicit TLVOfficeBar(TComponent* AOwner);
  ~TLVOfficeBar() override;

  // A parent other than a dock, the owner form or a float parent:
  // EInvalidOperation. At run time the owner form means floating.
  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void SetVisible(bool Value) override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void WndProc(TMessage& Message) override;

  bool CanDockLeftRight = true;
  bool CloseButton() const { return FCloseButton; }
  void SetCloseButton(bool Value);
  TLVDock* DefaultDock() const { return FDefaultDock; }
  void SetDefaultDock(TLVDock* Value);
  TLVDock* DockedTo() const;
  void SetDockedTo(TLVDock* Value);
  int DockRow() const { return FDockRow; }
  // Clamped to 0 .. kMaxDockRow, so a stored layout can neither make row
  // building run away nor lose the bar; the bound does not depend on the
  // bars that exist yet, so a form file's rows read the same in any order.
  // The dock's arrangement closes the rows no bar uses.
  void SetDockRow(int Value);
  // Far more rows than a screen shows (a row is at least 12 pixels thick).
  static constexpr int kMaxDockRow = 255;
  int DockPos() const { return FDockPos; }
  void SetDockPos(int Value);
  TNotifyEvent OnClose, OnRecreating, OnRecreated, OnDockChanging,
      OnDockChanged;

  TRect FloatingRect;
  int FloatingRightX = 0;
  const TDockRowInfo& SizeInfo() const { return FSizeInfo; }
  bool NotOnScreen() const { return FNotOnScreen; }

  // Control not on the bar: EInvalidOperation "Control is not a child of
  // the toolbar".
  int GetOrderIndex(TControl* Control);
  void SetOrderIndex(TControl* Control, int Index);
  // Horz shows only in horizontal layouts, Vert only in vertical ones. A
  // pair is dropped when either control leaves the bar.
  void SetSlaveControl(TControl* Horz, TControl* Vert);
  int SlaveCount() const { return static_cast<int>(FSlaves.size()); }

  // Modal loops: run until the button is released or the drag is given
  // up; they take the mouse position from the messages they retrieve.
  void BeginMoving(int X, int Y);
  void BeginSizing(int HitTest);
  void ArrangeControls(bool Move, bool Resize, TDockType SortType,
                       TLVDock* Target, int WrapWidth, TPoint* OutSize);
  void AutoArrangeControls();
  void MoveOnScreen(bool OnlyIfFullyOffScreen);
  TRect GetVirtualBoundsRect();
  void SetVirtualBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetVirtualBoundsRect(const TRect& R) {
    SetVirtualBounds(R.Left, R.Top, R.Width(), R.Height());
  }
  void SetNotOnScreen(bool Value);
  void DrawDraggingOutline(HDC DC, const TRect* New, const TRect* Old,
                           bool NewDocked, bool OldDocked);
  void DrawNCArea(HRGN Region, bool Frame, bool Caption, bool Close);
  void MouseDown(bool Left, bool Double, int X, int Y);

  // Divider lines of the wrapped floating layout: (offset, blank).
  struct TDivider {
    int Offset;
    bool Blank;
  };
  const std::vector<TDivider>& Dividers() const { return FDividers; }
  TCustomForm* TopForm() const { return FTopForm; }

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void ControlListChange(TControl* Control, bool Inserting) override;

 private:
  struct TGroup {
    std::vector<TControl*> Controls;
    int Width = 0, Height = 0;
  };
  bool Designing() const { return ComponentState().Contains(csDesigning); }
  bool Floating() const;
  bool Draggable();
  bool ShouldBeVisible(TControl* C, TDockType T, bool Set);
  void BuildGroupInfo(std::vector<TGroup>& Groups, bool SlaveRule,
                      TDockType SortType, TDockType Layout);
  TRect CaptionRect();
  TRect CloseRect();
  void CloseButtonLoop();

  TCustomForm* FOwnerForm = nullptr;
  TCustomForm* FTopForm = nullptr;
  TWinControl* FFloatParent = nullptr;
  bool FCloseButton = true;
  TLVDock* FDefaultDock = nullptr;
  int FDockRow = 0;
  int FDockPos = -1;
  TDockRowInfo FSizeInfo{8, 8, 12, 12};
  std::vector<TControl*> FOrder;
  std::vector<std::pair<TControl*, TControl*>> FSlaves;
  std::vector<TGroup> FGroups;
  std::vector<TDivider> FDividers;
  bool FNotOnScreen = false;
  int FVirtualLeft = 0;
  bool FHooked = false;
  bool FClosePressed = false;
  int FArrangeLock = 0;
  int FBoundsLock = 0;
  int FDockChangeHiding = 0;
};

// Layout persistence: one section per bar (its Name) with the keys
// "Visible", "DockedTo" ("nil" when floating), "DockRow", "DockPos",
// "FloatLeft", "FloatTop", "FloatRight", "FloatBottom", "FloatRightX", in
// this order. The floating rectangle is stored without frame and caption.
using TPositionReadInt = std::function<int(const String& Bar, const String& Key,
                                           int Default, void* Data)>;
using TPositionReadString = std::function<String(
    const String& Bar, const String& Key, const String& Default, void* Data)>;
using TPositionWriteInt = std::function<void(
    const String& Bar, const String& Key, int Value, void* Data)>;
using TPositionWriteString = std::function<void(
    const String& Bar, const String& Key, const String& Value, void* Data)>;

void CustomLoadToolbarPositions(TCustomForm* Form,
                                const TPositionReadInt& ReadInt,
                                const TPositionReadString& ReadString,
                                void* Data);
void CustomSaveToolbarPositions(TCustomForm* Form,
                                const TPositionWriteInt& WriteInt,
                                const TPositionWriteString& WriteString,
                                void* Data);
void IniLoadToolbarPositions(TCustomForm* Form, const String& FileName);
void IniSaveToolbarPositions(TCustomForm* Form, const String& FileName);
// Key is below HKEY_CURRENT_USER.
void RegLoadToolbarPositions(TCustomForm* Form, const String& Key);
void RegSaveToolbarPositions(TCustomForm* Form, const String& Key);
