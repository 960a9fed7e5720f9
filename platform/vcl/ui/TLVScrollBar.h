// A scroll bar over the system "SCROLLBAR" class with the full 32-bit range
// and a page size.
//
// Position stays within Min..Max, and with a page size of 2 or more within
// Min..Max - PageSize + 1; a page size never exceeds Max - Min + 1. Every
// change of Position runs Change (OnChange). A scroll action of the user
// (the system's scroll notification, reflected by the parent) computes a new
// position from its code, clamps it, lets Scroll (OnScroll) change it and
// sets it. Setting Max below Min raises EInvalidOperation and changes
// nothing. SmallChange and LargeChange are at least 1 (smaller values are
// taken as 1). Published: Ctl3D, DragCursor, DragMode, Enabled, Kind,
// LargeChange, Max, Min, PageSize, ParentCtl3D, ParentShowHint, PopupMenu,
// Position, ShowHint, SmallChange, TabOrder, TabStop, Visible and the
// events OnChange, OnDragDrop, OnDragOver, OnEndDrag, OnEnter, OnExit,
// OnKeyDown, OnKeyPress, OnKeyUp, OnScroll, OnStartDrag.
#pragma once

#include "platform/vcl/ui/TWinControl.h"

enum TScrollBarKind { sbHorizontal, sbVertical };
enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,
  scTrack,
  scTop,
  scBottom,
  scEndScroll
};
using TScrollEvent =
    TEvent<void(TObject* Sender, TScrollCode ScrollCode, int& ScrollPos)>;

class TLVScrollBar : public TWinControl {
  VCL_DECLARE_CLASS(TLVScrollBar)
 public:
  explicit TLVScrollBar(TComponent* AOwner);

  TScrollBarKind Kind() const { return FKind; }
  void SetKind(TScrollBarKind Value);
  unsigned PageSize() const { return FPageSize; }
  void SetPageSize(unsigned Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int SmallChange() const { return FSmallChange; }
  void SetSmallChange(int Value) { FSmallChange = Value < 1 ? 1 : Value; }
  int LargeChange() const { return FLargeChange; }
  void SetLargeChange(int Value) { FLargeChange = Value < 1 ? 1 : Value; }

  void SetParams(int APosition, int AMin, int AMax);
  void SetParams32(int APosition, int AMin, int AMax, unsigned APageSize);

  TNotifyEvent OnChange;
  TScrollEvent OnScroll;

  void WndProc(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  virtual void Change();
  virtual void Scroll(TScrollCode ScrollCode, int& ScrollPos);

 private:
  void DoScroll(WPARAM Code);
  TScrollBarKind FKind = sbHorizontal;
  unsigned FPageSize = 0;
  int FPosition = 0;
  int FMin = 0;
  int FMax = 100;
  int FSmallChange = 1;
  int FLargeChange = 1;
};
