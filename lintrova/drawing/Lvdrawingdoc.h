// TLVDrawingDoc: the drawing document: the layer list with its one-step
// undo copy, the selection and every operation on it, figure creation,
// transforms, default attributes, the document text (drawing files), the
// clipboard text, block files, metafile import and the print converters.
// It needs no window and knows none: the page settings, the guides, the
// font of new text and repainting belong to whoever shows the document,
// and the document reaches them through its one TDocListener.
//
// Ownership: the document control (Lvdrawing.h) holds its document as a
// member and is its listener; the tests give a plain listener. The
// document borrows the listener, which must outlive it (or own it). It
// owns Layers and UndoLayers with their layers, the draw engine, the macro
// component and SelectedFigures (a list of borrowed figures). The list is
// rebuilt inside every operation that frees or swaps layers or blocks, so
// it never names a freed figure, painted or not. A view holds its
// document as a member, never as a base class.
//
// Layer numbers index Layers; 0 is "Base Layer", never deleted. For the
// selection operations (select, deselect, clear, align, arrays, selection
// rectangle) 0 means every layer. ActiveLayer is kept inside the list after
// every change of it.
//
// Errors: invalid layer numbers of figure creation, metafile import and
// setActiveLayer show "Invalid Layer Number" through ShowDrawingError and
// change nothing; other layer operations ignore them. Reading a document
// raises EReadError for a source without "DocBegin" or with an unclosed
// group, EListError and EConvertError from the layer, block and figure
// readers; whatever it raises, the open document is left as it was.
// File errors of the string list (EFOpenError, EFCreateError, EWriteError)
// reach the caller; a failed save leaves the previous file in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lintrova/drawing/Drawengine.h"
#include "lintrova/drawing/TLayer.h"
#include "lintrova/macro/Lvcomp.h"

// The properties a document file names that live on the surface.
enum TDocProperty {
  dpBackGround,
  dpGridColor,
  dpGridStep,
  dpGuideColor,
  dpPageLayout,
  dpPageOrient,
  dpWorkWidth,
  dpWorkHeight,
  dpViewScale
};

struct TGuideSpec {
  TGuideType GuideType;
  int GuidePos;
  bool operator==(const TGuideSpec&) const = default;
};

// What a document tells the one view that shows it, and what it asks of
// it: the page settings a document file names, kept by the view, and the
// notices of change. Every call comes from inside one of the document's
// operations, on the thread that works the document, once the document's
// own state is whole again; none comes while the document is constructed
// or destroyed. A listener may read and draw the document from inside a
// call; it must not destroy the document, nor free or swap its layers or
// blocks, from there: the operation that called goes on with them.
class TDocListener {
 public:
  // ---- the page ----
  // When the document text is written, and for the print's page height.
  virtual int PageProperty(TDocProperty P) const = 0;
  // When a document text is read; through the view's own setter, which
  // checks, repaints and broadcasts as it does for any caller.
  virtual void SetPageProperty(TDocProperty P, int Value) = 0;
  // The guides in the order they were made (written with the text).
  virtual std::vector<TGuideSpec> PageGuides() const = 0;
  // A guide the document text names, after those already there.
  virtual void AddPageGuide(const TGuideSpec& G) = 0;
  // The font of new text figures, and of a selection without text.
  virtual TFont* TextFont() = 0;

  // ---- notices ----
  // After an operation that freed, swapped, moved or restyled blocks or
  // layers: repaint now. A repaint that draws the document runs Draw and
  // RefreshSelection; the list of selected figures is whole without one.
  virtual void DocRefresh() = 0;
  // After a change that bars and dialogs show: layers, their states, the
  // selection, the default attributes, MapScale, an undo.
  virtual void DocChanged() = 0;
  // Before the document draws on the view: give Engine, the document's
  // own, the view's surface and mapping.
  virtual void AttachEngine(TLVDrawEngine& Engine) = 0;

 protected:
  ~TDocListener() = default;
};

class TLVDrawingDoc {
 public:
  explicit TLVDrawingDoc(TDocListener& Listener);
  ~TLVDrawingDoc();
  TLVDrawingDoc(const TLVDrawingDoc&) = delete;
  TLVDrawingDoc& operator=(const TLVDrawingDoc&) = delete;

  // ---- the view, through the listener ----
  int GetDocProperty(TDocProperty P) const { return FListener.PageProperty(P); }
  void SetDocProperty(TDocProperty P, int Value) {
    FListener.SetPageProperty(P, Value);
  }
  std::vector<TGuideSpec> GetGuides() const { return FListener.PageGuides(); }
  void AddGuide(const TGuideSpec& G) { FListener.AddPageGuide(G); }
  TFont* DocFont() { return FListener.TextFont(); }
  // Immediate repaint (the editor's changes end with it as the document's
  // own operations do); the view's repaint runs RefreshSelection.
  void Refresh() { FListener.DocRefresh(); }
  void SyncEnv() { FListener.DocChanged(); }
  // Gives the draw engine the view's surface and mapping again.
  void SetSurfaceEngine() { FListener.AttachEngine(*engine_); }

  // ---- fields ----
  std::vector<TFigure*> SelectedFigures;
  int MapScale = 50;
  bool HasSelection = false;
  TColor DefaultPenColor = 0;
  TColor DefaultBrushColor = clNone;
  int DefaultPenStyle = psSolid;
  int DefaultPenWidth = 1;
  int DefaultBrushStyle = bsClear;
  int DefaultRowStyle = rsNone;
  long double PrintDpm = 4.0;
  std::string BlockDirectory;
  std::string PluginDirectory;
  TLayerList UndoLayers;
  TLayerList Layers;
  // The engine that draws the document on its view: the document's own,
  // which its layers draw and measure with, for the document's lifetime.
  TLVDrawEngine& DrawEngine() { return *engine_; }
  const TLVDrawEngine& DrawEngine() const { return *engine_; }
  // Runs macro text (no owner).
  TLVComp& MacroComp() { return *macroComp_; }

  int ActiveLayer() const { return activeLayer_; }
  void setActiveLayer(int N);
  void SetMapScale(int S);
  void SetBlockDir(const std::string& S) { BlockDirectory = S; }

  // ---- drawing ----
  // Every layer that is not lost, in list order, with the draw engine.
  void Draw();
  // Rebuilds handles (reselect), draws them and the SelectedFigures list.
  void RefreshSelection();
  // The SelectedFigures list alone, without drawing.
  void RebuildSelectedFigures();

  // ---- undo ----
  void SaveState();
  void UnDo();
  static void AssignLayer(TLayerList& Dest, const TLayerList& Source);

  // ---- layers ----
  int NewLayer(const std::string& Name);
  int GetLayerCount() const { return static_cast<int>(Layers.size()); }
  int GetLayerNbr(const std::string& Name) const;
  bool DeleteLayer(const std::string& Name);
  bool DeleteLayerWithNbr(int N);
  void DeleteAllUserLayers();
  void ShowLayer(int N);
  void HideLayer(int N);
  void FlueLayer(int N);
  void ShowAllLayers();
  void ExFlueLayer(int N);
  void ExHideLayer(int N);
  void MergeAllLayers();
  void MergeVisibleLayers();
  void Clear(int N);
  TLayerInfo GetLayerInfo(int N) const;

  // ---- selection ----
  bool SelectByPoint(int Layer, int X, int Y, bool Add);
  bool SelectWithInArea(int Layer, const TRect& R, bool Add);
  TModPoint* HitTestModPoint(int X, int Y);
  void SelectAll(int N);
  void DeselectAll(int N);
  void MoveSelection(int DX, int DY);
  void RemoveSelection();
  void GroupSelection();
  void UngroupSelection();
  void OrderSelection(TOrderStyle Style);
  void ModifySelection(TModifyMode Mode, int Value);
  void ModifyTextandFont(TModifyMode Mode, int Value, const std::string& Text,
                         TFontStyles Styles);
  void InvertArcsOfSelection();
  void ArrangeArcStyleOfSelection(int Style);
  void FlipImagesOfSelection(TFlipMode Mode);
  void AlignSelection(int Layer, THorzAligns HA, TVertAligns VA);

  // ---- blocks ----
  // Raises the file's error when it cannot be written.
  void MakeSelectionBlock(int N, const std::string& FileName);
  void InsertBlock(int N, TStringList& Lines, int X, int Y);

  // ---- figure creation (true when made) ----
  bool Line(int N, int X1, int Y1, int X2, int Y2, int Width, int Style,
            TColor Color, int RowStyle);
  bool Vertex(int N, int X, int Y);
  bool PolyLine(int N, const TPoint* Points, int Count, int Width, int Style,
                TColor Color, int RowStyle);
  bool Polygon(int N, const TPoint* Points, int Count, int Width, int Style,
               TColor Color, int BrushStyle, TColor BrushColor);
  bool Ellipse3P(int N, int CX, int CY, int X2, int Y2, int X3, int Y3,
                 int Width, int Style, TColor Color, int BrushStyle,
                 TColor BrushColor);
  bool Ellipse(int N, int CX, int CY, int A, int B, int Angle, int Width,
               int Style, TColor Color, int BrushStyle, TColor BrushColor);
  bool Circle(int N, int CX, int CY, int Radius, int Width, int Style,
              TColor Color, int BrushStyle, TColor BrushColor);
  bool Arc(int N, int CX, int CY, int Radius, int X2, int Y2, int X3, int Y3,
           int Width, int Style, TColor Color, int BrushStyle,
           TColor BrushColor, int ArcStyle);
  bool Bezier(int N, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
              int Y4, int Width, int Style, TColor Color);
  bool Rectangle(int N, int X1, int Y1, int X2, int Y2, int Width, int Style,
                 TColor Color, int BrushStyle, TColor BrushColor);
  // Raises the picture's error when the file cannot be read (the undo copy
  // is taken already).
  bool InsertBitmap(int N, int X, int Y, const std::string& FileName);
  bool TextOut(int N, int X, int Y, int Unused, const std::string& Text,
               const TFont& Font);

  // ---- transforms ----
  void MirrorSelection(int N, const TPoint& P1, const TPoint& P2, bool Copy);
  void RotateSelection(int N, int Angle, const TPoint& Centre);
  void ScaleSelection(int N, int PercentX, int PercentY, const TPoint& Centre);
  void TrimSelection(int N, int X, int Y);
  void DuplicateSelection(int DX, int DY);
  void ArrayRectSelection(int N, int DX, int DY, int Columns, int Rows);
  // Steps outside 1..3600 are ignored.
  void ArrayPolarSelection(int N, const TPoint& Centre, int Step);
  // (0, 0, 0, 0) when nothing is selected or N is out of range.
  TRect GetSelectionRect(int N);

  // ---- default attributes and shared attributes of the selection ----
  void setPenColor(TColor C);
  void setBrushColor(TColor C);
  void setPenWidth(int W);
  void setPenStyle(int S);
  void setBrushStyle(int S);
  void setRowStyle(int S);
  int GetSlcPenStyle() const;
  int GetSlcPenWidth() const;
  TColor GetSlcPenColor() const;
  int GetSlcRowStyle() const;
  int GetSlcBrushStyle() const;
  TColor GetSlcBrushColor() const;
  // The one selected text's font; nil for two or more; DocFont for none.
  TFont* GetSlcFont();

  // ---- document text and files ----
  void GetSourceText(TStringList& Lines) const;
  void GetSourceText(TSourceWriter& Out) const;
  // False (and "Invalid Layer Number") when N is no layer number. Writes a
  // temporary file beside FileName and replaces FileName with it.
  bool SaveToFile(int N, const std::string& FileName) const;
  void LoadFromFile(const std::string& FileName);
  void LoadFromSource(TStringList& Lines);
  // The document of scanned lines (what the two above read). The page
  // orientation the text stores is applied after its size.
  void ReadDocument(const TSourceLines& Lines);

  // ---- clipboard ----
  // The clipboard text of the blocks: "LintrovaClipBoard" and the length
  // the reader allocates, then each block between the block markers.
  static std::string BuildClipboardText(const std::vector<TBlockObj*>& Blocks);
  // Appends the blocks of a clipboard text to Layer, selected, and answers
  // true; false (nothing added) when the text lacks the marker. The length
  // after the marker is not trusted: the whole text is read. A group that
  // reaches the end without "BlockEnd" is dropped; reader errors are raised
  // with nothing added.
  static bool ParseClipboardText(const std::string& Text, TLayer* Layer);
  void CopyToClipBoard();
  void CutToClipBoard();
  void PasteFromClipBoard(int N);

  // ---- macros ----
  // Compiles Lines with "Self" naming MacroComp() and runs them; compile and
  // run errors (ECompilerError and the routines' own) reach the caller.
  void RunMacro(TStrings* Lines);

  // ---- metafiles and printing ----
  // Imports the records of an enhanced-metafile image (the bytes of the
  // file) into layer N at (X, Y) as one grouped, selected block. False
  // when N is invalid (message shown), the bytes hold no usable header, or
  // the header's bounds are empty in both directions. Records whose size
  // does not fit the buffer end the import.
  bool InsertEMFBits(int N, int X, int Y, const std::uint8_t* Bits,
                     std::size_t Size);
  // The print's view: PrintDpm pixels a millimetre, y flipped against the
  // page height; printed pixels do not map back to the drawing.
  TViewTransform PrintView() const;
  void prConvertXY(int& X, int& Y) const;
  void prConvertDim(int& D) const;
  // Sets PrintDpm to Dpm and draws every layer that is not lost on Canvas
  // with an engine of its own over Canvas at the print's view, whatever
  // the view's scale; the document's engine and its view stay as they
  // are.
  void DrawForOutput(TDrawSurface* Canvas, long double Dpm);
  // Reads a Windows or enhanced metafile and imports it as InsertEMFBits
  // does. Raises EFOpenError when the file cannot be read; false for a
  // file that is no metafile (or, in the native build, a Windows one).
  bool InsertWMF(int N, int X, int Y, const std::string& FileName);
  // The visible layers as an enhanced metafile at 4 pixels a millimetre
  // (the size at 100 %). Raises EFCreateError when the file cannot be made
  // and EInvalidOperation in the native build, which has no metafiles.
  void ExportAsWmf(const std::string& FileName);
  // One page on the default printer at its resolution, the page's top-left
  // at the printable area's. Raises EInvalidOperation when there is no
  // printer (always in the native build).
  void Print(const std::string& Title);

 private:
  bool ValidLayer(int N) const {
    return N >= 0 && N < static_cast<int>(Layers.size());
  }
  bool CheckLayerForCreation(int N) const;
  // What every change of layers or blocks ends with.
  void AfterChange();
  void ClampActiveLayer();
  void Collect(int N, std::vector<TBlockObj*>& Blocks) const;
  TLayer* NewDocLayer(const std::string& Name);

  std::unique_ptr<TLVDrawEngine> engine_;
  std::unique_ptr<TLVComp> macroComp_;
  TDocListener& FListener;
  int activeLayer_ = 0;
};

// An enhanced-metafile image of the bytes of a Windows metafile (with or
// without its placeable header); false where the platform cannot convert.
bool WinMetafileToEnhanced(const std::vector<std::uint8_t>& Wmf,
                           std::vector<std::uint8_t>& Emf);

// Clipboard text of the platform (CF_TEXT in the Windows build; a process
// store in the native one).
void SetClipboardText(const std::string& Text);
bool GetClipboardText(std::string& Text);
