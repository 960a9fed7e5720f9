// TLayer: one layer of a drawing (name, state, blocks in z-order, the
// handles of its selected blocks) and TModPoint, a modification handle.
//
// Ownership: the layer owns its blocks (index 0 drawn first) and its
// handles; it does not own Engine, the document's draw engine, which must
// outlive the layer's drawing, text measuring and hit tests (nil is
// allowed: nothing is drawn or measured then). Handles exist only for
// selected blocks and are valid until the next change of the selection.
//
// Text: GetSourceText appends LayerName, LayerVisible and every block
// between "BlockBegin" and "BlockEnd"; CreateFromSource reads them back. A
// "BlockBegin" without its "BlockEnd" raises EListError; block and figure
// errors pass through.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lintrova/drawing/TBlockObj.h"

class TModPointChain;

class TModPoint {
 public:
  TModPoint(TFigure* Figure, TBlockObj* Block, TModPointType ModPointType,
            TPointType PointType, TColor Color, int X, int Y, int Index);
  TModPoint(const TModPoint&) = delete;
  TModPoint& operator=(const TModPoint&) = delete;
  int X;
  int Y;
  int Index;
  TModPointType ModPointType;
  TPointType PointType;
  TFigure* Figure;
  TBlockObj* Block;
  TColor Color;
  bool IsPointIn(int X, int Y, int Tolerance) const;

 private:
  friend class TModPointChain;
  TModPointChain* chain_ = nullptr;
  TModPoint* prev_ = nullptr;
  TModPoint* next_ = nullptr;
};

// The handles of a layer in the order they were registered. Each handle
// knows its place, so appending and removing one take constant time and
// selecting or deselecting every block of a large layer stays linear. The
// chain owns its handles.
class TModPointChain {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TModPoint*;
    using difference_type = std::ptrdiff_t;
    using pointer = TModPoint* const*;
    using reference = TModPoint*;
    iterator() = default;
    explicit iterator(TModPoint* At) : at_(At) {}
    TModPoint* operator*() const { return at_; }
    iterator& operator++() {
      at_ = at_->next_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    TModPoint* at_ = nullptr;
  };

  TModPointChain() = default;
  ~TModPointChain() { clear(); }
  TModPointChain(const TModPointChain&) = delete;
  TModPointChain& operator=(const TModPointChain&) = delete;

  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(nullptr); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Appends a handle the chain takes over.
  void push_back(TModPoint* M);
  // Deletes M when it belongs to this chain; false (and nothing done)
  // otherwise.
  bool erase(TModPoint* M);
  // Deletes every handle.
  void clear();
  // Moves every handle of From to the end of this chain, in order.
  void splice(TModPointChain& From);

 private:
  TModPoint* first_ = nullptr;
  TModPoint* last_ = nullptr;
  size_t size_ = 0;
};

// Shows a message box (error icon, OK button) in the Windows build; tests
// replace it to see the text.
extern std::function<void(const std::string& Text)> ShowDrawingError;

class TLayer {
 public:
  static constexpr size_t kMaxNameLength = 20;

  explicit TLayer(const std::string& Name);
  ~TLayer();
  TLayer(const TLayer&) = delete;
  TLayer& operator=(const TLayer&) = delete;

  std::string Name;
  std::vector<TBlockObj*> Blocks;
  TModPointChain ModPoints;
  TShow State = seen;
  TLVDrawEngine* Engine = nullptr;

  void SetName(const std::string& N) { Name = N.substr(0, kMaxNameLength); }
  // Deletes the layer without its blocks, which another layer has taken.
  void destroybody();
  // A deep copy: same name, engine and state; copies of selected blocks are
  // selected without handles (reselect builds them). The caller owns it.
  TLayer* Duplicate();
  void clear();
  void draw(TLVDrawEngine& Engine);
  void drawSelectionPoints(TLVDrawEngine& Engine);
  void selectall();
  void deselectall();
  void reselect();
  TModPoint* RegisterModPoint(TFigure* Figure, TBlockObj* Block,
                              TModPointType ModPointType, TPointType PointType,
                              TColor Color, int X, int Y, int Index);
  void UnRegisterModPoint(TModPoint* Handle);
  // The first handle within 3 pixels (in drawing units through the
  // engine), else nil.
  TModPoint* HitTestModPoint(int X, int Y);
  // The block of the lines, appended; nil (and nothing appended) when the
  // lines yield no figure.
  TBlockObj* addblockfromsource(TStringList& Lines);
  void collectSelection(std::vector<TBlockObj*>* List);
  void collectSelectedFigures(std::vector<TFigure*>* List);

  // Adding primitives: a new selected block on top at the first point (or
  // centre) holding the one figure. Each returns the new block.
  TBlockObj* Line(int X1, int Y1, int X2, int Y2, int Width, int Style,
                  TColor Color, int RowStyle);
  TBlockObj* Vertex(int X, int Y);
  TBlockObj* PolyLine(const TPoint* Points, int Count, int Width, int Style,
                      TColor Color, int RowStyle);
  TBlockObj* Polygon(const TPoint* Points, int Count, int Width, int Style,
                     TColor Color, int BrushStyle, TColor BrushColor);
  TBlockObj* Ellipse(int CX, int CY, int ALen, int BLen, int Angle, int Width,
                     int Style, TColor Color, int BrushStyle,
                     TColor BrushColor);
  TBlockObj* Ellipse3P(int CX, int CY, int X2, int Y2, int X3, int Y3,
                       int Width, int Style, TColor Color, int BrushStyle,
                       TColor BrushColor);
  TBlockObj* EllipticArc(int CX, int CY, int ALen, int BLen, int Angle,
                         int StartAngle, int DrawAngle, int Width, int Style,
                         TColor Color, int BrushStyle, TColor BrushColor,
                         int ArcStyle);
  TBlockObj* Bezier(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                    int Y4, int Width, int Style, TColor Color);
  TBlockObj* Circle(int CX, int CY, int Radius, int Width, int Style,
                    TColor Color, int BrushStyle, TColor BrushColor);
  TBlockObj* Arc(int CX, int CY, int Radius, int X1, int Y1, int X2, int Y2,
                 int Width, int Style, TColor Color, int BrushStyle,
                 TColor BrushColor, int ArcStyle);
  TBlockObj* Rectangle(int X1, int Y1, int X2, int Y2, int Width, int Style,
                       TColor Color, int BrushStyle, TColor BrushColor);
  // Raises the file's error when the bitmap cannot be loaded.
  TBlockObj* InsertPicture(int X, int Y, const std::string& FileName);
  TBlockObj* TextOut(int X, int Y, int N, const std::string& Text,
                     const TFont& Font);

  // Operations on every selected block, in list order.
  void moveSelection(int DX, int DY);
  void ModifySelection(TModifyMode Mode, int Value);
  void ModifyTextandFont(TModifyMode Mode, int Value, const std::string& Text,
                         TFontStyles Styles);
  void mirrorSelection(const TPoint& L1, const TPoint& L2);
  void InvertArcsOfSelection();
  void ArrangeArcStyleOfSelection(int Style);
  void FlipImagesOfSelection(TFlipMode Mode);
  void rotateSelection(int Angle, const TPoint& Centre);
  void scaleSelection(int PercentX, int PercentY, const TPoint& Centre);
  void trimSelection(int X, int Y) {}
  void remSelection();
  void BlockSelection(const std::string& FileName);
  void groupSelection();
  void ungroupSelection();
  void orderSelection(TOrderStyle Style);
  bool selectbypoint(int X, int Y, int Ignored, bool Add);
  int checkbypoint(int X, int Y);
  bool selectwithinArea(const TRect& R, bool Add);

  static TLayer* CreateFromSource(TStringList& Lines, TLVDrawEngine* Engine);
  static TLayer* CreateFromSource(const TSourceRange& Lines,
                                  TLVDrawEngine* Engine);
  void GetSourceText(TStringList& Lines);
  void GetSourceText(TSourceWriter& Out);

 private:
  template <class F>
  TBlockObj* Add(int X, int Y, F make);
};

// The layers of a drawing, each owned by the list: a layer added becomes
// the list's, and one that leaves it (Erase, PopBack, Clear, a new
// content, the list's end) is freed. Indexing and iteration lend the
// layers as plain pointers.
class TLayerList {
  using Store = std::vector<std::unique_ptr<TLayer>>;

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TLayer*;
    using difference_type = std::ptrdiff_t;
    using pointer = TLayer* const*;
    using reference = TLayer*;
    const_iterator() = default;
    explicit const_iterator(Store::const_iterator At) : FAt(At) {}
    TLayer* operator*() const { return FAt->get(); }
    const_iterator& operator++() {
      ++FAt;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(FAt++); }
    bool operator==(const const_iterator&) const = default;

   private:
    Store::const_iterator FAt;
  };

  TLayerList() = default;
  TLayerList(TLayerList&&) noexcept = default;
  TLayerList& operator=(TLayerList&&) noexcept = default;
  TLayerList(const TLayerList&) = delete;
  TLayerList& operator=(const TLayerList&) = delete;

  std::size_t size() const { return FLayers.size(); }
  bool empty() const { return FLayers.empty(); }
  TLayer* operator[](std::size_t I) const { return FLayers[I].get(); }
  TLayer* front() const { return FLayers.front().get(); }
  TLayer* back() const { return FLayers.back().get(); }
  const_iterator begin() const { return const_iterator(FLayers.begin()); }
  const_iterator end() const { return const_iterator(FLayers.end()); }

  void push_back(std::unique_ptr<TLayer> Layer) {
    FLayers.push_back(std::move(Layer));
  }
  void Erase(std::size_t I) { FLayers.erase(FLayers.begin() + I); }
  void PopBack() { FLayers.pop_back(); }
  void Clear() { FLayers.clear(); }
  void swap(TLayerList& Other) noexcept { FLayers.swap(Other.FLayers); }

 private:
  Store FLayers;
};
