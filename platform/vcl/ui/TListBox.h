#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TWinControl.h"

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
