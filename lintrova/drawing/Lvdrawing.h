// TLVDrawing: the document control. A drawing surface (TLVDrawBox) that
// owns the drawing (TLVDrawingDoc): it paints the visible layers and the
// handles of the selection over the page, hands the document the surface's
// page settings and guides, and gives the draw engine the surface canvas
// and converters. Windows only.
//
// Ownership: as its two bases; the control lives as long as its owner.
#pragma once

#include "lintrova/drawing/Lvdrawbox.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

class TLVDrawing : public TLVDrawBox, public TLVDrawingDoc {
  VCL_DECLARE_CLASS(TLVDrawing)
 public:
  explicit TLVDrawing(TComponent* AOwner);
  ~TLVDrawing() override;

  int GetDocProperty(TDocProperty P) const override;
  void SetDocProperty(TDocProperty P, int Value) override;
  std::vector<TGuideSpec> GetGuides() const override;
  void AddGuide(const TGuideSpec& G) override;
  TFont* DocFont() override { return Font(); }
  void SetSurfaceEngine() override;

  // Both bases' hooks.
  void Refresh() override;
  void SyncEnv() override {}
  void DoSurfacePaint(TObject* Sender) override;

  using TLVDrawingDoc::Clear;
  using TLVDrawingDoc::Draw;
  using TLVDrawingDoc::Print;
};
