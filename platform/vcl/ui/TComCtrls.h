// Bars: TStatusBar over the common control "msctls_statusbar32", and
// TToolBar, a strip that lines up its TToolButtons and any other controls
// placed on it.
//
// Status bar: panels from left to right, each Width pixels wide except the
// last, which takes the rest of the bar; a panel's Text is aligned by its
// Alignment. With SimplePanel the bar shows SimpleText alone. The bar is
// aligned to the bottom of its parent by default. The panels belong to the
// bar (Panels()).
//
// Tool bar: aligned to the top by default; its visible children stand in
// the order they were put on the bar, from Indent on, buttons ButtonWidth x
// ButtonHeight (separators their own Width), other controls at their own
// size, centred in the bar's height. A child's own size change shows at the
// bar's next Realign(). Buttons draw the image ImageIndex of the bar's
// Images (not owned; forgotten when freed) and, with ShowCaptions, their
// caption. Flat bars draw a button's edge only while the mouse is over it
// or it is pressed or down. A button's click runs OnClick (separators do
// nothing); a tbsCheck button toggles Down first, and among adjacent
// Grouped check buttons at most one is down (with AllowAllUp, none need
// be).
#pragma once

#include <memory>
#include <vector>

#include "platform/vcl/ui/TCustomControl.h"
#include "platform/vcl/ui/TGraphicControl.h"

class TCustomImageList;
class TStatusBar;

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusPanel {
 public:
  explicit TStatusPanel(TStatusBar* Bar) : FBar(Bar) {}
  int Index() const;
  const String& Text() const { return FText; }
  void SetText(const String& Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TStatusPanelBevel Bevel() const { return FBevel; }
  void SetBevel(TStatusPanelBevel Value);

 private:
  TStatusBar* FBar;
  String FText;
  int FWidth = 50;
  TAlignment FAlignment = taLeftJustify;
  TStatusPanelBevel FBevel = pbLowered;
};

class TStatusPanels {
 public:
  explicit TStatusPanels(TStatusBar* Bar) : FBar(Bar) {}
  TStatusPanel* Add();
  int Count() const { return static_cast<int>(FPanels.size()); }
  // Index out of range: EListError.
  TStatusPanel* Items(int Index) const;
  void Delete(int Index);
  void Clear();

 private:
  friend class TStatusPanel;
  TStatusBar* FBar;
  std::vector<std::unique_ptr<TStatusPanel>> FPanels;
};

class TStatusBar : public TWinControl {
  VCL_DECLARE_CLASS(TStatusBar)
 public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  TStatusPanels* Panels() { return &FPanels; }
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  const String& SimpleText() const { return FSimpleText; }
  void SetSimpleText(const String& Value);
  bool SizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  // Shows the panels again (their setters call it).
  void UpdatePanels();

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

 private:
  TStatusPanels FPanels{this};
  bool FSimplePanel = false;
  String FSimpleText;
  bool FSizeGrip = true;
};

class TToolBar;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsSeparator, tbsDivider };

class TToolButton : public TGraphicControl {
  VCL_DECLARE_CLASS(TToolButton)
 public:
  explicit TToolButton(TComponent* AOwner);

  TToolButtonStyle Style() const { return FStyle; }
  void SetStyle(TToolButtonStyle Value);
  bool Down() const { return FDown; }
  void SetDown(bool Value);
  bool Grouped() const { return FGrouped; }
  void SetGrouped(bool Value) { FGrouped = Value; }
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value) { FAllowAllUp = Value; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  bool IsSeparator() const {
    return FStyle == tbsSeparator || FStyle == tbsDivider;
  }

  void Click() override;
  void Paint() override;
  void WndProc(TMessage& Message) override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 private:
  TToolBar* Bar() const;
  TToolButtonStyle FStyle = tbsButton;
  bool FDown = false;
  bool FGrouped = false;
  bool FAllowAllUp = false;
  int FImageIndex = -1;
  bool FHot = false;      // the mouse is over it
  bool FPressed = false;  // the left button is held on it
};

class TToolBar : public TCustomControl {
  VCL_DECLARE_CLASS(TToolBar)
 public:
  explicit TToolBar(TComponent* AOwner);
  ~TToolBar() override;

  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int Value);
  int ButtonHeight() const { return FButtonHeight; }
  void SetButtonHeight(int Value);
  bool ShowCaptions() const { return FShowCaptions; }
  void SetShowCaptions(bool Value);
  int Indent() const { return FIndent; }
  void SetIndent(int Value);
  int ButtonCount() const;
  // The Index-th tool button in the bar's order (EListError when none).
  TToolButton* Buttons(int Index) const;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void AlignControls() override;
  void ControlListChange(TControl* Control, bool Inserting) override;
  void Paint() override;

 private:
  bool FFlat = false;
  TCustomImageList* FImages = nullptr;
  int FButtonWidth = 23;
  int FButtonHeight = 22;
  bool FShowCaptions = false;
  int FIndent = 0;
};
