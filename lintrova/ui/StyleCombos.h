// Owner-drawn combo boxes that show drawing attributes as pictures: pen
// styles, line-end arrows, brush styles, pen widths, named colours, the
// installed fonts (TrueType ones marked) and captions with pictures from
// an image list.
//
// The five attribute boxes always use csOwnerDrawFixed (SetStyle ignores
// the request) and rebuild their fixed items whenever their window is
// made, selecting item 0. Selection setters ignore values without an
// item. The image list of TPictureComboBox is borrowed: the caller keeps
// it alive while the box draws. TPictureComboBox drawing raises
// EConvertError for an item whose part after "|" is no integer.
#pragma once

#include "lintrova/drawing/Lvtypesutils.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TImageList.h"

class TStyleComboBase : public TCustomComboBox {
  VCL_DECLARE_CLASS(TStyleComboBase)
 public:
  explicit TStyleComboBase(TComponent* AOwner);
  void SetStyle(TComboBoxStyle Value) override;

 protected:
  void CreateWnd() override;
  virtual void SetStyleList() = 0;
};

class TPenStyleCombo : public TStyleComboBase {
  VCL_DECLARE_CLASS(TPenStyleCombo)
 public:
  explicit TPenStyleCombo(TComponent* AOwner) : TStyleComboBase(AOwner) {}
  TPenStyle Selection() { return static_cast<TPenStyle>(ItemIndex()); }
  void SetSelection(TPenStyle Value);
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

 protected:
  void SetStyleList() override;
};

class TRowCombo : public TStyleComboBase {
  VCL_DECLARE_CLASS(TRowCombo)
 public:
  explicit TRowCombo(TComponent* AOwner) : TStyleComboBase(AOwner) {}
  TRowStyle Selection() { return static_cast<TRowStyle>(ItemIndex()); }
  void SetSelection(TRowStyle Value);
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

 protected:
  void SetStyleList() override;
};

class TBrushStyleCombo : public TStyleComboBase {
  VCL_DECLARE_CLASS(TBrushStyleCombo)
 public:
  explicit TBrushStyleCombo(TComponent* AOwner) : TStyleComboBase(AOwner) {}
  TBrushStyle Selection() { return static_cast<TBrushStyle>(ItemIndex()); }
  void SetSelection(TBrushStyle Value);
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

 protected:
  void SetStyleList() override;
};

class TPenWidthCombo : public TStyleComboBase {
  VCL_DECLARE_CLASS(TPenWidthCombo)
 public:
  explicit TPenWidthCombo(TComponent* AOwner) : TStyleComboBase(AOwner) {}
  // Width 1 .. 10; 0 when nothing is selected.
  int Selection() { return ItemIndex() + 1; }
  void SetSelection(int Width) { SetItemIndex(Width - 1); }
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

 protected:
  void SetStyleList() override;
};

class TColorCombo : public TStyleComboBase {
  VCL_DECLARE_CLASS(TColorCombo)
 public:
  explicit TColorCombo(TComponent* AOwner) : TStyleComboBase(AOwner) {}
  // clBlack when nothing (or no colour) is selected.
  TColor Selection();
  // Selects the last item naming exactly Value, or none.
  void SetSelection(TColor Value);
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;

 protected:
  void SetStyleList() override;
};

class TFontComboBox : public TCustomComboBox {
  VCL_DECLARE_CLASS(TFontComboBox)
 public:
  explicit TFontComboBox(TComponent* AOwner);
  ~TFontComboBox() override;
  bool TTonly() const { return FTTonly; }
  void SetTTOnly(bool Value);
  bool UseItemFont() const { return FUseItemFont; }
  void SetUseItemFont(bool Value);
  bool UpdateAllForms = false;
  bool IsTrueType(int Index);
  // Paints the TrueType mark into the 12 x 12 mark bitmap.
  void DrawTT(TColor Color);
  TBitmap* Mark() { return &FMark; }
  void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
  void Change() override;
  void FontChanged() override;

 protected:
  void CreateWnd() override;

 private:
  void BuildList();
  bool FTTonly = false;
  bool FUseItemFont = false;
  TBitmap FMark;
  TBitmap FMeasure;  // a memory canvas for font measuring
};

class TPictureComboBox : public TCustomComboBox {
  VCL_DECLARE_CLASS(TPictureComboBox)
 public:
  explicit TPictureComboBox(TComponent* AOwner);
  void Loaded() override;
  TCustomImageList* ImageList() const { return FImages; }
  void SetIconList(TCustomImageList* Value);
  bool Shadow = false;
  TColor ShadowColour = clBlack;
  TColor BackgroundColour = clWhite;
  int GetImageIndex(int Index);
  String DisplayString(int Index);
  void ComboBox1MeasureItem(TWinControl* Control, int Index, int& Height);
  void Drawitem(TWinControl* Control, int Index, const TRect& Rect,
                TOwnerDrawState State);

 private:
  TCustomImageList* FImages = nullptr;
};
