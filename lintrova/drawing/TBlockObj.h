// TBlockObj: the unit of selection and editing in a layer: a position in
// layer coordinates and an ordered list of figures whose points are
// relative to it.
//
// Ownership: the block owns its figures (deleted with it) and lists its
// handles, which its layer owns; it does not own its Layer, which must
// outlive it. Every figure of Figures has Block == this; ModPoints is empty
// exactly when Selected is false.
//
// Text: GetSourceText appends the block's lines (BlockX, BlockY, FigCount,
// then each figure between "FigureBegin" and "FigureEnd"); CreateFromSource
// reads them back. A text without any "FigureBegin", or a "FigureBegin"
// without its "FigureEnd", raises EListError; a text that yields no figure
// yields no block (nil); numbers that do not convert raise EConvertError.
#pragma once

#include <vector>

#include "lintrova/drawing/TFigure.h"

class TLayer;

class TBlockObj {
 public:
  TBlockObj(int X, int Y, TLayer* Layer);
  ~TBlockObj();
  TBlockObj(const TBlockObj&) = delete;
  TBlockObj& operator=(const TBlockObj&) = delete;

  TLayer* Layer;
  int BlockX;
  int BlockY;
  std::vector<TFigure*> Figures;
  bool Selected = false;
  bool Picked = false;
  TModPointList ModPoints;

  void DestroyFigures();
  void ResetRegion();
  void Draw(TLVDrawEngine& Engine);
  bool checkpoint(int X, int Y);
  void Select();
  void Deselect();
  void move(int DX, int DY);
  void mirror(const TPoint& L1, const TPoint& L2);
  void Rotate(int Angle, const TPoint& Centre);
  void scale(int PercentX, int PercentY, const TPoint& Centre);
  void ModifySelection(TModifyMode Mode, int Value);
  void ModifyTextandFont(TModifyMode Mode, int Value, const std::string& Text,
                         TFontStyles Styles);
  void ArrangeArcStyleOfSelection(int Style);
  void InvertArcsOfSelection();
  void FlipImagesOfSelection(TFlipMode Mode);
  // Layer coordinates, Top >= Bottom; all zero for a block without figures.
  TRect GetBounds();
  void drawselectionpoints(TLVDrawEngine& Engine);
  bool CheckifInArea(const TRect& R);
  // A copy at (BlockX + DX, BlockY + DY), neither added to the layer nor
  // selected; the caller owns it.
  TBlockObj* duplicate(int DX, int DY);
  // No figure class trims, so this leaves the block as it is: false.
  bool trim(int X, int Y);

  static TBlockObj* CreateFromSource(TStringList& Lines, TLayer* Layer);
  static TBlockObj* CreateFromSource(const TSourceRange& Lines, TLayer* Layer);
  void GetSourceText(TStringList& Lines);
  void GetSourceText(TSourceWriter& Out);
  // Appends a figure the block takes over.
  void Add(TFigure* Figure);
  // A layer point relative to the block.
  TPoint ToBlock(const TPoint& P) const;
};
