// Pens and brushes: the drawing attributes a TCanvas selects into its
// device context, beside the font and the base they share
// (platform/vcl/graphics/TGraphicsObject.h, whose contract they follow:
// each owns the GDI handle it makes on demand and tells its listener before
// the handle goes).
//
// As published sub-objects of components (Pen, Brush) they publish their
// attributes, which a form file sets as "Pen.Color" and so on.
#pragma once

#include "platform/vcl/graphics/TGraphicsObject.h"
#include "platform/vcl/ui/Types.h"

VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);

class TBrush : public TGraphicsObject {
  VCL_DECLARE_CLASS(TBrush)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TBrush() = default;
  ~TBrush() override;

  void Assign(const TBrush& other);
  void Assign(TPersistent* Source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TBrushStyle Style() const { return style_; }
  void SetStyle(TBrushStyle style);
  HBRUSH Handle();

 protected:
  void FreeHandle() override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  HBRUSH handle_ = nullptr;
  bool stock_ = false;  // handle_ is the stock null brush
};

class TPen : public TGraphicsObject {
  VCL_DECLARE_CLASS(TPen)
 public:
  static void DescribeProps(TMetaClass& Class);
  using TPersistent::Assign;
  TPen() = default;
  ~TPen() override;

  void Assign(const TPen& other);
  void Assign(TPersistent* Source) override;
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  int Width() const { return width_; }
  void SetWidth(int width);
  TPenStyle Style() const { return style_; }
  void SetStyle(TPenStyle style);
  TPenMode Mode() const { return mode_; }
  void SetMode(TPenMode mode);
  HPEN Handle();

 protected:
  void FreeHandle() override;

 private:
  TColor color_ = clBlack;
  int width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  HPEN handle_ = nullptr;
};
