// Combo boxes over the system "COMBOBOX" class.
//
// The control keeps its own copy of the items and the selection, so they
// survive the window being re-created and can be set before it exists.
// Owner-drawn styles draw every item through DrawItem (by default: fill
// with the canvas brush, then the item's text), reached by the WM_DRAWITEM
// that the parent reflects as CN_DRAWITEM; the canvas is valid only during
// DrawItem. Item heights come from ItemHeight. Index arguments out of range
// raise EListError.
#pragma once

#include <functional>
#include <memory>

#include <vector>

#include "platform/vcl/core/TSet.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/TWinControl.h"

enum TComboBoxStyle {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};
enum TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odComboBoxEdit
};
using TOwnerDrawState = TSet<TOwnerDrawStateItem>;
// Draws one owner-drawn item of a list or combo box through draw: the
// canvas is bound to the item's device context with the control's font and
// colours (the highlight ones for a selected item), then released and the
// context restored, whatever draw does.
void DrawOwnerItem(
    TWinControl& control, TCanvas& canvas, const DRAWITEMSTRUCT& d,
    const std::function<void(int, const TRect&, TOwnerDrawState)>& draw);

using TDrawItemEvent = TEvent<void(TWinControl* Control, int Index,
                                   const TRect& Rect, TOwnerDrawState State)>;
using TMeasureItemEvent =
    TEvent<void(TWinControl* Control, int Index, int& Height)>;

class TCustomComboBox : public TWinControl {
  VCL_DECLARE_CLASS(TCustomComboBox)
 public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  virtual void SetStyle(TComboBoxStyle Value);
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  int DropDownCount = 8;
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);

  int ItemCount() const { return static_cast<int>(FItems.size()); }
  const String& Item(int Index) const;
  // Appends (or, when Sorted, inserts in order, without case); returns the
  // index.
  int AddItem(const String& S);
  void InsertItem(int Index, const String& S);  // EListError out of 0..Count
  // The items as a string list, valid as long as the combo box.
  TStrings* Items();
  void DeleteItem(int Index);
  void ClearItems();
  int IndexOfItem(const String& S) const;
  // -1 when nothing is selected.
  int ItemIndex();
  void SetItemIndex(int Value);
  // The selected item's text (or the edit text of an editable style).
  String Text();
  // Selects the item of that text; an editable style without such an item
  // shows the text in its edit.
  void SetText(const String& Value);
  // Characters the edit of an editable style takes; 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);

  TCanvas* Canvas() { return &FCanvas; }
  virtual void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State);
  virtual void Change();
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;  // the list is about to drop down

  void WndProc(TMessage& Message) override;
  // Declares DropDownCount, ItemHeight, Items, MaxLength, Sorted, Style,
  // Text and the events OnChange, OnDrawItem, OnDropDown and OnMeasureItem
  // for descendants to publish.
  static void DescribeProps(TMetaClass& Class);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  TComboBoxStyle FStyle = csDropDown;
  int FItemHeight = 16;
  bool FSorted = false;
  class TItemStrings;
  std::vector<String> FItems;
  int FItemIndex = -1;
  int FMaxLength = 0;
  String FText;
  std::unique_ptr<TItemStrings> FItemStrings;
  TCanvas FCanvas;
};

class TComboBox : public TCustomComboBox {
  VCL_DECLARE_CLASS(TComboBox)
 public:
  explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};
