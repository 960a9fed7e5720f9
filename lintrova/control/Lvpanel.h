// The view shell of the drawing surface: a panel with a top and a left
// ruler, a bottom panel of five zoom buttons and a white client scroll box.
//
// The panel owns its rulers, button panel, buttons and scroll box (as their
// owner; they are freed with it). The rulers count from RulerOrigin, a
// screen point, in the unit RulerType chooses, Dpm pixels a millimetre;
// they repaint when the origin, Dpm or RulerType change. The zoom buttons
// run the virtual Do... hooks (nothing here; the drawing surface overrides
// them) and then the matching On... event. Windows only.
#pragma once

#include "platform/vcl/ui/TCanvasPanel.h"
#include "platform/vcl/ui/TPanel.h"
#include "platform/vcl/ui/TScrollBox.h"
#include "platform/vcl/ui/TSpeedButton.h"

#include <array>

enum TRulerType {
  rtDeciMilim,
  rtHalfMilim,
  rtMilim,
  rtHalfCMeter,
  rtCentiMeter,
  rtDeciMeter
};

// A ruler: its type lets a drop target tell a drag from a ruler.
class TRulerPanel : public TCanvasPanel {
  VCL_DECLARE_CLASS(TRulerPanel)
 public:
  explicit TRulerPanel(TComponent* AOwner) : TCanvasPanel(AOwner) {}
};

class TLVPanel : public TCustomPanel {
  VCL_DECLARE_CLASS(TLVPanel)
 public:
  explicit TLVPanel(TComponent* AOwner);
  ~TLVPanel() override;
  // Published: RulerVisible, PanelVisible, Align, BevelInner, BevelOuter,
  // Visible and the five zoom events, in this order.
  static void DescribeProps(TMetaClass& Class);

  bool RulerVisible() const { return FRulerVisible; }
  void setRulerVisible(bool v);
  bool PanelVisible() const { return FPanelVisible; }
  void setPanelVisible(bool v);
  long double Dpm() const { return FDpm; }
  void setDpm(long double d);
  TRulerType RulerType() const { return FRulerType; }
  void setRulerType(TRulerType t);
  TPoint RulerOrigin() const { return FRulerOrigin; }
  // Moves the rulers' origin (a screen point); repaints only the ruler
  // whose coordinate changed.
  void setRuler(const TPoint& P);
  TPoint MarkerPoint() const { return FMarkerPoint; }
  // Moves the pointer markers of both rulers to P (a screen point).
  void setPosition(const TPoint& P);
  void RefreshHorzRuler();
  void RefreshVertRuler();

  TRulerPanel* HorzRuler() const { return FHorzRuler; }
  TRulerPanel* VertRuler() const { return FVertRuler; }
  TPanel* ButtonPanel() const { return FButtonPanel; }
  TScrollBox* ScrollBox() const { return FScrollBox; }
  // Buttons by Tag - 1: zoom in, zoom out, zoom area, actual size, fit.
  TSpeedButton* ZoomButtons(int Index) const {
    return FZoomButtons.at(static_cast<size_t>(Index));
  }

  TNotifyEvent OnZoomIn;
  TNotifyEvent OnZoomOut;
  TNotifyEvent OnZoomArea;
  TNotifyEvent OnZoomActualSize;
  TNotifyEvent OnZoomFitToWindow;

  virtual void DoZoomIn() {}
  virtual void DoZoomOut() {}
  virtual void DoZoomArea() {}
  virtual void DoZoomActualSize() {}
  virtual void DoZoomFitToWindow() {}
  virtual void SyncEnv() {}
  // The mapping between drawing units and the surface's pixels changed
  // (the scale, or where the page lies).
  virtual void ViewChanged() {}

  void raiseEvent(TObject* Sender);
  void WhenResize(TObject* Sender);
  void WhenPaint(TObject* Sender);
  void WhenDOver(TObject* Sender, TObject* Source, int X, int Y,
                 TDragState State, bool& Accept);

 private:
  void DrawMarkers();

  bool FRulerVisible = true;
  bool FPanelVisible = true;
  TPoint FRulerOrigin{-5000, -5000};
  int FOriginX = 0, FOriginY = 0;
  std::array<TSpeedButton*, 5> FZoomButtons{};
  long double FDpm = 4.0L;
  TPoint FMarkerPoint{-5000, -5000};
  TRulerType FRulerType = rtMilim;
  TRulerPanel* FHorzRuler = nullptr;
  TRulerPanel* FVertRuler = nullptr;
  TPanel* FButtonPanel = nullptr;
  TScrollBox* FScrollBox = nullptr;
};

// The 16 x 16 glyph of zoom button N (1..5) and the zoom cursor, drawn in
// code; the caller owns the cursor.
void MakeZoomGlyph(int N, TBitmap& Glyph);
HCURSOR MakeZoomCursor();
