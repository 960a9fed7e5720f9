// TLVModifyBar: the drawing attributes of the bound editor as picture combo
// boxes and buttons: pen style, pen width, line ends, brush style, font
// name and size, pen, brush and font colour, bold, italic and underline.
// A change sets the editor's default attribute and the selection's (the
// font controls change the selected texts); Syncronize shows what the
// selection shares (a box shows nothing for a mixed value). The colour
// buttons ask in the bar's one colour dialog, which opens with the colour
// last chosen in it.
//
// VisibleControls picks the controls on the bar; a bar made in code shows
// all twelve until it is first assigned (a form file always assigns it).
// A font size that is no integer raises EConvertError from the change.
#pragma once

#include <array>

#include "lintrova/ui/BarBase.h"
#include "lintrova/ui/StyleCombos.h"
#include "platform/vcl/core/TSet.h"

class TColorDialog;
class TComboBox;

enum TControlTypes {
  LineStyle,
  LineWidth,
  LineColor,
  RowStyle,
  BrushColor,
  BrushStyle,
  FontName,
  FontStyle,
  FontSize,
  FontColor
};
using TControlSet = TSet<TControlTypes>;

class TLVModifyBar : public TBarBase {
  VCL_DECLARE_CLASS(TLVModifyBar)
 public:
  // Raises EResNotFound when a glyph resource is missing.
  explicit TLVModifyBar(TComponent* AOwner);

  TControlSet VisibleControls() const { return FVisibleControls; }
  void SetVisControls(TControlSet Value);
  // The set's bits, for the published property.
  int VisibleControlsBits() const;
  void SetVisibleControlsBits(int Bits);

  void TrapEvent(TObject* Sender);
  // The bar's OnRecreated: the rebuilt controls show the editor again.
  void ReCreate(TObject* Sender);
  void Syncronize() override;

  // The controls, owned by the bar.
  TPenStyleCombo* PenStyleBox() const { return FPenStyle; }
  TPenWidthCombo* PenWidthBox() const { return FPenWidth; }
  TRowCombo* RowBox() const { return FRow; }
  TBrushStyleCombo* BrushStyleBox() const { return FBrushStyle; }
  TFontComboBox* FontNameBox() const { return FFontName; }
  TComboBox* FontSizeBox() const { return FFontSize; }
  // 1 pen colour, 2 brush colour, 3 bold, 4 italic, 5 underline, 6 font
  // colour (the glyphs "M1" .. "M6").
  TSpeedButton* Buttons(int N) const { return FButtons.at(N); }
  TColorDialog* ColorDialog() const { return FColorDialog; }

  // Published: VisibleControls.
  static void DescribeProps(TMetaClass& Class);

 private:
  TPenStyleCombo* FPenStyle = nullptr;
  TPenWidthCombo* FPenWidth = nullptr;
  TRowCombo* FRow = nullptr;
  TBrushStyleCombo* FBrushStyle = nullptr;
  TFontComboBox* FFontName = nullptr;
  TComboBox* FFontSize = nullptr;
  std::array<TSpeedButton*, 7> FButtons{};
  TColorDialog* FColorDialog = nullptr;
  TControlSet FVisibleControls;
};
