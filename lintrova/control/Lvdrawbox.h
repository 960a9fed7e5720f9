// The view of a page of paper: a TLVPanel whose scroll box holds the
// drawing surface (a paint box showing the page with its shadow, grid and
// guides) and two scroll bars shown when the page does not fit.
//
// Units: drawing coordinates are tenths of a millimetre with y up, the
// origin at the page's bottom-left corner; the surface shows Dpm = Scale /
// 100 x BaseDpm pixels a millimetre. Mouse and drag events of the surface
// are converted to drawing units, snapped (CheckToSnap), raised as the
// OnSurface... events and passed to the virtual MS... handlers (nothing
// here). Guides are dragged from the rulers onto the surface and picked up
// again by pressing exactly on them. The box owns its guides, bars, panels
// and surface. Setters that would divide by zero ignore the value: a grid
// step below 1, a page width or height of 0 or less, a page layout outside
// plA0..plCustom. ZoomArea needs a rectangle of non-zero width and height.
// Windows only.
#pragma once

#include "lintrova/control/Lvpanel.h"
#include "lintrova/drawing/Lvtypesutils.h"
#include "lintrova/drawing/ViewTransform.h"
#include "platform/vcl/ui/TLVScrollBar.h"
#include "platform/vcl/ui/TPaintBoxExt.h"

#include <memory>
#include <vector>

using TMouseTraceEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TMousePushEvent = TEvent<void(TObject* Sender, TMouseButton Button,
                                    TShiftState Shift, int X, int Y)>;
using TMousePullEvent = TMousePushEvent;
using TDropDragEvent =
    TEvent<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TDragTraceEvent = TEvent<void(TObject* Sender, TObject* Source, int X,
                                    int Y, TDragState State, bool& Accept)>;
using TDragEndEvent =
    TEvent<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TDragStartEvent = TEvent<void(TObject* Sender, TObject*& DragObject)>;

// The screen cursor number of the zoom tool's cursor.
constexpr TCursor crZoom = 30;

class TGuideLine {
 public:
  TGuideLine(TGuideType AGuideType, int AGuidePos)
      : GuideType(AGuideType), GuidePos(AGuidePos) {}
  TGuideType GuideType;
  int GuidePos;  // x of a vertical guide, y of a horizontal one
};

class TLVDrawBox : public TLVPanel {
  VCL_DECLARE_CLASS(TLVDrawBox)
 public:
  explicit TLVDrawBox(TComponent* AOwner);
  ~TLVDrawBox() override;
  // Published: Scale, GuidesVisible, BackGround, Grids, GridColor,
  // GuideColor, GridStep, WorkHeight, WorkWidth, PageLayout, PageOrient,
  // GuideTrace, SnapToGuides, SnapToNearPoint, SnapToGrids, ScrollBars and
  // the twelve events below, in this order.
  static void DescribeProps(TMetaClass& Class);

  TMouseTraceEvent OnSurfaceTrace;
  TMousePushEvent OnSurfacePush;
  TMousePullEvent OnSurfacePull;
  TNotifyEvent OnSurfaceLeave;
  TNotifyEvent OnSurfaceClick;
  TNotifyEvent OnSurfaceDblClick;
  TDropDragEvent OnSurfaceDragDrop;
  TDragTraceEvent OnSurfaceDragOver;
  TDragEndEvent OnSurfaceDragEnd;
  TDragStartEvent OnSurfaceDragStart;
  TNotifyEvent OnSurfacePaint;
  TNotifyEvent OnScale;

  int Scale() const { return FScale; }
  void SetScale(int S);
  bool GuidesVisible() const { return FGuidesVisible; }
  void setGuides(bool v);
  TColor BackGround() const { return FBackGround; }
  void setBg(TColor c);
  bool Grids() const { return FGrids; }
  void setGrids(bool v);
  TColor GridColor() const { return FGridColor; }
  void setGColor(TColor c);
  TColor GuideColor() const { return FGuideColor; }
  void setGuideColor(TColor c);
  int GridStep() const { return FGridStep; }
  void setGStep(int s);
  int WorkHeight() const { return FWorkHeight; }
  void setwHeight(int h);
  int WorkWidth() const { return FWorkWidth; }
  void setwWidth(int w);
  TPageLayout PageLayout() const { return FPageLayout; }
  void setlayout(TPageLayout l);
  TPageOrient PageOrient() const { return FPageOrient; }
  void setorient(TPageOrient o);
  TGuideTraces GuideTrace() const { return FGuideTrace; }
  void setGTrace(TGuideTraces t);
  bool SnapToGuides() const { return FSnapToGuides; }
  void setSnapToGuides(bool v);
  bool SnapToNearPoint() const { return FSnapToNearPoint; }
  void setSnapToNPoint(bool v);
  bool SnapToGrids() const { return FSnapToGrids; }
  void setSnapToGrids(bool v);
  bool ScrollBars() const { return FScrollBars; }
  void SetScrollBars(bool v);
  TLVTool ToolIdx() const { return FToolIdx; }
  void setToolIdx(TLVTool t);

  long double BaseDpm() const { return FBaseDpm; }
  int PageLeft() const { return FPageLeft; }
  int PageTop() const { return FPageTop; }
  int PageWidthPx() const { return FPageWidthPx; }
  int PageHeightPx() const { return FPageHeightPx; }
  bool HorzBarVisible() const { return FHorzBarVisible; }
  bool VertBarVisible() const { return FVertBarVisible; }
  TPoint TracePoint() const { return FTracePoint; }

  // The guides in the order they were made; the box owns them.
  std::vector<std::unique_ptr<TGuideLine>>& Guides() { return FGuides; }
  TPaintBoxExt* Surface() const { return FSurface; }
  TLVScrollBar* HorzBar() const { return FHorzBar; }
  TLVScrollBar* VertBar() const { return FVertBar; }
  TPanel* HorzBarPanel() const { return FHorzBarPanel; }
  TPanel* VertBarPanel() const { return FVertBarPanel; }
  TPanel* CornerPanel() const { return FCornerPanel; }

  // The surface's mapping between drawing units and its pixels, as it
  // stands; ViewChanged tells when it changes.
  TViewTransform View() const;
  // Surface pixels <-> drawing units.
  void ConvertXY(int& X, int& Y);
  void DeConvertXY(int& X, int& Y);
  void ConvertDim(int& D);
  void DeConvertDim(int& D);

  void ZoomArea(const TRect& R);
  void FitToWindow() { DoZoomFitToWindow(); }
  void DoPageLocate();
  void drawguideTrace(int X, int Y);

  void DoZoomIn() override;
  void DoZoomOut() override;
  void DoZoomArea() override;
  void DoZoomActualSize() override;
  void DoZoomFitToWindow() override;

  virtual void CheckToSnap(int& X, int& Y);
  virtual void MSPush(TObject* Sender, TMouseButton Button, TShiftState Shift,
                      int X, int Y) {}
  virtual void MSTrace(TObject* Sender, TShiftState Shift, int X, int Y) {}
  virtual void MSPull(TObject* Sender, TMouseButton Button, TShiftState Shift,
                      int X, int Y) {}
  virtual void MSDropDrag(TObject* Sender, TObject* Source, int X, int Y) {}
  virtual void MSDragOver(TObject* Sender, TObject* Source, int X, int Y,
                          TDragState State, bool& Accept) {}
  virtual void MSEndDrag(TObject* Sender, TObject* Target, int X, int Y) {}
  virtual void MSStartDrag(TObject* Sender, TObject*& DragObject) {}
  virtual void MSClick(TObject* Sender) {}
  virtual void MSDblClick(TObject* Sender) {}
  virtual void MSLeave(TObject* Sender) {}
  virtual void DoSurfacePaint(TObject* Sender);
  virtual void Refresh() {}
  // Ends an action under way; setToolIdx calls it when the tool changes.
  virtual void ResetActions() {}

  // The surface's event handlers (wired in the constructor).
  void SurfacePush(TObject* Sender, TMouseButton Button, TShiftState Shift,
                   int X, int Y);
  void SurfacePull(TObject* Sender, TMouseButton Button, TShiftState Shift,
                   int X, int Y);
  void SurfaceMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void SurfaceClick(TObject* Sender);
  void SurfaceDblClick(TObject* Sender);
  void SurfaceLeave(TObject* Sender);
  void SurfaceDragDrop(TObject* Sender, TObject* Source, int X, int Y);
  void SurfaceDragOver(TObject* Sender, TObject* Source, int X, int Y,
                       TDragState State, bool& Accept);
  void SurfaceDragEnd(TObject* Sender, TObject* Target, int X, int Y);
  void SurfaceDragStart(TObject* Sender, TObject*& DragObject);
  void SurfaceResize(TObject* Sender);
  void BarChange(TObject* Sender);
  void LostFocus(TObject* Sender);

 private:
  void setHorzBarVisible(bool v);
  void setVertBarVisible(bool v);
  void SurfacePaintHandler(TObject* Sender) { DoSurfacePaint(Sender); }
  void RepaintSurface();
  int GridCount(int Extent) const;

  bool FScrollBars = true;
  TPoint FTracePoint{-5000, -5000};
  int FGuideDragX = -5000, FGuideDragY = -5000;
  bool FVertBarVisible = false, FHorzBarVisible = false;
  int FWorkHeight = 1000, FWorkWidth = 1000;
  int FScale = 100;
  long double FBaseDpm = 4.0L;
  int FPageLeft = 5, FPageTop = 5, FPageWidthPx = 0, FPageHeightPx = 0;
  bool FGuidesVisible = true, FGrids = true;
  TColor FBackGround = 0xFFFFFF;
  TColor FGridColor = 0xC0C0C0, FGuideColor = 0x008000;
  int FGridStep = 50;
  TPageOrient FPageOrient = poPortrait;
  TPageLayout FPageLayout = plCustom;
  TGuideTraces FGuideTrace = gtNone;
  TLVTool FToolIdx = toSelect;
  bool FSnapToGuides = false, FSnapToNearPoint = false, FSnapToGrids = false;
  std::vector<std::unique_ptr<TGuideLine>> FGuides;
  TLVScrollBar* FHorzBar = nullptr;
  TLVScrollBar* FVertBar = nullptr;
  TPanel* FHorzBarPanel = nullptr;
  TPanel* FVertBarPanel = nullptr;
  TPanel* FCornerPanel = nullptr;
  TPaintBoxExt* FSurface = nullptr;
};
