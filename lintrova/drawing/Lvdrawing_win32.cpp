/*
 * Connects the drawing control to its scrolling surface. Page settings are read and written by
 * property number, and the draw engine receives the surface's canvas and the control's coordinate
 * converters during construction. Each surface paint runs the inherited painting, then the
 * drawing, then the selection.
 */
#include "lintrova/drawing/Lvdrawing.h"

#include "platform/vcl/ui/TScrollBox.h"

VCL_DEFINE_CLASS(TLVDrawing, TLVDrawBox)

TLVDrawing::TLVDrawing(TComponent* AOwner) : TLVDrawBox(AOwner) {
  SetSurfaceEngine();
}

TLVDrawing::~TLVDrawing() = default;

int TLVDrawing::GetDocProperty(TDocProperty P) const {
  // The getters called below are not const, so constness is cast away here; the switch itself only
  // reads.
  auto* self = const_cast<TLVDrawing*>(this);
  switch (P) {
    case dpBackGround:
      return self->BackGround();
    case dpGridColor:
      return self->GridColor();
    case dpGridStep:
      return self->GridStep();
    case dpGuideColor:
      return self->GuideColor();
    case dpPageLayout:
      return self->PageLayout();
    case dpPageOrient:
      return self->PageOrient();
    case dpWorkWidth:
      return self->WorkWidth();
    case dpWorkHeight:
      return self->WorkHeight();
    case dpViewScale:
      return self->Scale();
  }
  return 0;
}

void TLVDrawing::SetDocProperty(TDocProperty P, int Value) {
  switch (P) {
    case dpBackGround:
      setBg(Value);
      break;
    case dpGridColor:
      setGColor(Value);
      break;
    case dpGridStep:
      setGStep(Value);
      break;
    case dpGuideColor:
      setGuideColor(Value);
      break;
    case dpPageLayout:
      setlayout(static_cast<TPageLayout>(Value));
      break;
    case dpPageOrient:
      // Any other number is dropped before the cast, so the orientation keeps its present value.
      if (Value == poLandscape || Value == poPortrait)
        setorient(static_cast<TPageOrient>(Value));
      break;
    case dpWorkWidth:
      setwWidth(Value);
      break;
    case dpWorkHeight:
      setwHeight(Value);
      break;
    case dpViewScale:
      SetScale(Value);
      break;
  }
}

std::vector<TGuideSpec> TLVDrawing::GetGuides() const {
  std::vector<TGuideSpec> out;
  for (auto& g : const_cast<TLVDrawing*>(this)->Guides())
    out.push_back({g->GuideType, g->GuidePos});
  return out;
}

void TLVDrawing::AddGuide(const TGuideSpec& G) {
  Guides().push_back(std::make_unique<TGuideLine>(G.GuideType, G.GuidePos));
  Surface()->Invalidate();
}

void TLVDrawing::SetSurfaceEngine() {
  DrawEngine->SetCanvas(Surface()->Canvas());
  // These four callbacks capture this, so the engine may call them only while the control exists.
  DrawEngine->ConvertXY = [this](int& x, int& y) { ConvertXY(x, y); };
  DrawEngine->DeConvertXY = [this](int& x, int& y) { DeConvertXY(x, y); };
  DrawEngine->ConvertDim = [this](int& d) { ConvertDim(d); };
  DrawEngine->DeConvertDim = [this](int& d) { DeConvertDim(d); };
}

void TLVDrawing::Refresh() {
  Surface()->Invalidate();
  // Invalidate only marks the surface for a later paint; Update carries it out at once, and is
  // skipped while the scroll box has no window.
  if (ScrollBox()->HandleAllocated()) ScrollBox()->Update();
}

void TLVDrawing::DoSurfacePaint(TObject* Sender) {
  TLVDrawBox::DoSurfacePaint(Sender);
  // Draw comes first so that the selection is painted over the figures.
  Draw();
  RefreshSelection();
}
