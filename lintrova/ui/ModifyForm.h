// TModifyForm: the form of the modify dialog. Three tabs (Pen, Brush,
// Text) over four sheets: pen style, width, line-end style and colour;
// brush style and colour; the font of text figures; and an unused info
// sheet. Colours picked through the colour dialog go into a history list
// shared by the Pen and Brush sheets.
//
// Each user action is reported through the unit's OnCommand (only when it
// is assigned) as (comId, text, integer, font styles):
//   1 pen style, 2 pen width, 3 pen colour, 4 brush colour, 5 brush style,
//   6 line-end style, 7 font name (text), 8 font colour, 9 font style (the
//   sample font's style set), 10 font size, 11 character set.
// While Updating is set (the component refilling the form) the controls'
// events send nothing.
#pragma once

#include <vector>

#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TComboBox.h"

class TPanel;
class TSpeedButton;
class TTabControl;
class TListBox;
class TCheckBox;
class TImageList;
class TColorDialog;
class TPenStyleCombo;
class TPenWidthCombo;
class TRowCombo;
class TBrushStyleCombo;
class TFontComboBox;
class TColorCombo;

using TModifyCommandEvent = TEvent<void(int comId, const String& values,
                                        int valueI, TFontStyles styles)>;

namespace ModifyForm {
// The receiver of every modify form's commands: the component constructed
// last (cleared by that component's destructor).
extern TModifyCommandEvent OnCommand;
// The roll-up button of the form created last.
extern TLVRoller* Roller;

// The character sets of the character set combo, by item index.
constexpr int CharsetCount = 18;
extern const char* const CharsetNames[CharsetCount];
extern const int CharsetValues[CharsetCount];
// The item of a character set value, -1 when it has none.
int CharsetIndex(int Value);
}  // namespace ModifyForm

// The picked colours, one a history list item: White and Black first, then
// every colour picked through the colour dialog. At most Capacity entries;
// a pick into a full history drops the oldest picked entry (White and
// Black stay).
class TColorHistory {
 public:
  static constexpr int Capacity = 501;
  static constexpr int Fixed = 2;  // White and Black
  TColorHistory() : FColors{0xFFFFFF, 0} {}
  int Count() const { return static_cast<int>(FColors.size()); }
  // Colour of entry I; EListError outside the entries.
  TColor Color(int I) const;
  // Appends C; answers the index of the entry dropped to make room, or -1.
  int Add(TColor C);

 private:
  std::vector<TColor> FColors;
};

// The editable font size box: a change of its edit's text is reported
// (OnChange) as a pick from its list is, and a picked item is its text
// before OnChange runs.
class TSizeCombo : public TCustomComboBox {
  VCL_DECLARE_CLASS(TSizeCombo)
 public:
  explicit TSizeCombo(TComponent* AOwner) : TCustomComboBox(AOwner) {}
  // Sets the edit's text without reporting a change.
  void SetText(const String& S);
  void WndProc(TMessage& Message) override;
};

class TModifyForm : public TLVDialogForm {
  VCL_DECLARE_CLASS(TModifyForm)
 public:
  // Builds the fixed controls, then FormCreate the roll-up button and the
  // others.
  explicit TModifyForm(TComponent* AOwner);
  ~TModifyForm() override;

  TTabControl* tabc;
  TPanel *pensheet, *brushsheet, *textsheet, *infosheet;
  TColorDialog* ColorD;
  TImageList* Images;

  // Made by FormCreate.
  TPenStyleCombo* PenStyleCombo = nullptr;
  TPenWidthCombo* PenWidthCombo = nullptr;
  TRowCombo* RowCombo = nullptr;
  TPanel* PenColorPanel = nullptr;
  TPanel* PenSwatch = nullptr;
  TSpeedButton* PenColorButton = nullptr;
  TListBox* HistoryList = nullptr;
  TBrushStyleCombo* BrushStyleCombo = nullptr;
  TPanel* BrushColorPanel = nullptr;
  TPanel* BrushSwatch = nullptr;
  TSpeedButton* BrushColorButton = nullptr;
  TPanel* SamplePanel = nullptr;
  TFontComboBox* FontCombo = nullptr;
  TCustomComboBox* StyleCombo = nullptr;
  TSizeCombo* SizeCombo = nullptr;
  TCustomComboBox* CharsetCombo = nullptr;
  TColorCombo* FColorCombo = nullptr;
  TCheckBox* UnderlineCheck = nullptr;
  TCheckBox* StrikeoutCheck = nullptr;

  TColorHistory& History() { return FHistory; }
  bool Updating = false;
  // Puts C on a swatch and its panel's caption: the empty look (the
  // panel's own colour on the swatch, no caption) for -1 (no colour
  // shared by the selection) and for clNone (no fill colour), else C in
  // decimal.
  static void ShowSwatch(TPanel* Panel, TPanel* Swatch, TColor C);
  // Shows the sheet of tab I and hides the others; the history list moves
  // below the pen or the brush colour panel.
  void ShowSheet(int I);
  // The size combo's text (also for the component's refill).
  String SizeText();
  void SetSizeText(const String& S);
  // Appends C to the history and its list (a full one drops its oldest
  // pick first).
  void AddToHistory(TColor C);

  void FormCreate(TObject* Sender);
  void tabcChange(TObject* Sender);
  void PenStyleChange(TObject* Sender);
  void PenWidthChange(TObject* Sender);
  void RowStyleChange(TObject* Sender);
  void BrushStyleChange(TObject* Sender);
  void PenColorClick(TObject* Sender);
  void BrushColorClick(TObject* Sender);
  void HistoryClick(TObject* Sender);
  void HistoryDrawItem(TWinControl* Control, int Index, const TRect& Rect,
                       TOwnerDrawState State);
  void FontNameChange(TObject* Sender);
  void FontColorChange(TObject* Sender);
  void StyleChange(TObject* Sender);
  void UnderlineClick(TObject* Sender);
  void StrikeoutClick(TObject* Sender);
  void SizeChange(TObject* Sender);
  void CharsetChange(TObject* Sender);

 private:
  void Send(int comId, const String& Values, int ValueI);
  void FocusStrip();
  void PickColor(TPanel* Panel, TPanel* Swatch, int comId);
  TColorHistory FHistory;
};
