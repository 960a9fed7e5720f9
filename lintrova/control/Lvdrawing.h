// TLVDrawing: the document control. A drawing surface (TLVDrawBox) that
// owns the drawing, a TLVDrawingDoc held as a member: it paints the
// visible layers and the handles of the selection over the page, keeps the
// page settings and guides the document reads and writes, and gives the
// draw engine the surface canvas and the surface's view. Windows only.
//
// Who tells whom: the document knows the control only as its TDocListener
// (implemented privately here). It asks for the page settings, the guides
// and the font of new text, and tells of changes: DocRefresh repaints at
// once through the virtual Refresh, DocChanged broadcasts through the
// virtual SyncEnv (empty here; the editor control tells its bars and
// dialogs), AttachEngine gives the engine the surface again. The control
// calls the document. Document() gives the document itself, which the
// editor's controller, the script unit, the bars and the dialogs work on;
// the members below keep the document's operations and fields on the
// control itself for host programs (Drawing->Line(...),
// Drawing->Layers(), Drawing->DefaultPenColor() = ...). Printing and
// export draw with an engine of their own: the document's engine always
// draws on this surface with this surface's view.
//
// Ownership: the control owns its document, constructed after the bases
// (the surface it asks for is whole by then) and destroyed before them; the
// document calls its listener neither while it is constructed nor while it
// is destroyed. The control lives as long as its owner. Every new drawing
// becomes the target of the drawing's script routines (Lvscript); its
// destructor clears the target when it is this drawing.
//
// Plug-ins: libraries "*.lve" in PluginDirectory (which ends with a path
// separator) exporting, in the default calling convention of this code,
// "GetVerbs" (void (TStringList*& Verbs)) and "DoVerb" (void (int Verb,
// TStringList*& Lines)). Both fill a list the drawing made and owns; the
// lines of a verb are run by RunMacro. A plug-in is built with the same
// class library and compiler as the host and lets no exception out of
// those calls. Plug-ins stay loaded until UnLoadPlugins or the next
// LoadPlugins; the drawing's destructor leaves them loaded.
#pragma once

#include <memory>
#include <vector>

#include "lintrova/drawing/CanvasSurface_win32.h"
#include "lintrova/control/Lvdrawbox.h"
#include "lintrova/drawing/Lvdrawingdoc.h"

class TLVDrawing : public TLVDrawBox, private TDocListener {
  VCL_DECLARE_CLASS(TLVDrawing)
 private:
  // The engine's surface comes before the document, whose engine points at
  // it, and is freed after it.
  TCanvasSurface FEngineSurface;
  TLVDrawingDoc FDoc{*this};

 public:
  explicit TLVDrawing(TComponent* AOwner);
  ~TLVDrawing() override;

  // The surface's view goes to the engine when it draws on the surface.
  void ViewChanged() override;
  // Repaints the surface at once.
  void Refresh() override;
  void SyncEnv() override {}
  void DoSurfacePaint(TObject* Sender) override;

  // ---- plug-ins ----
  void SetPlugDir(const std::string& S) { FDoc.PluginDirectory = S; }
  // File names (name and extension) in the order the folder search found
  // them; nil until LoadPlugins first runs with a folder.
  std::unique_ptr<TStringList> PluginFiles;
  // Entry i belongs to line i of PluginFiles; 0 for a file that did not
  // load. One entry a file, however many the folder holds.
  std::vector<HMODULE> PluginHandles;
  // Nothing without a folder; else unloads the plug-ins loaded before and
  // loads every "*.lve" of PluginDirectory.
  void LoadPlugins();
  // Frees every library and empties PluginFiles; nothing without a list.
  void UnLoadPlugins();
  // The names without extension, in order; nil when none is listed.
  std::unique_ptr<TStringList> GetPlugins() const;
  // The verbs of plug-in Index (empty when it exports no "GetVerbs" or did
  // not load); nil for an Index that names no plug-in.
  std::unique_ptr<TStringList> GetPluginVerbs(int Index) const;
  // Runs the lines of verb Verb of plug-in Index (when there are any) by
  // RunMacro, whose errors reach the caller; nothing for an Index that
  // names no plug-in or one without "DoVerb".
  void DoPluginVerb(int Index, int Verb);

  // ---- the document ----
  // The document itself. The members below give its programming interface
  // on the control, one forwarder an operation and one accessor a field,
  // grouped as the document groups them (Lvdrawingdoc.h says what each
  // does).
  TLVDrawingDoc& Document() { return FDoc; }
  const TLVDrawingDoc& Document() const { return FDoc; }

  // ---- the page, as the document reaches it ----
  // The control's own answers, without the round trip through the document.
  void SetDocProperty(TDocProperty P, int Value) { SetPageProperty(P, Value); }
  TFont* DocFont() { return TextFont(); }
  void SetSurfaceEngine() { AttachEngine(FDoc.DrawEngine()); }

  // ---- fields: the document's own ----
  std::vector<TFigure*>& SelectedFigures() { return FDoc.SelectedFigures; }
  const std::vector<TFigure*>& SelectedFigures() const {
    return FDoc.SelectedFigures;
  }
  int& MapScale() { return FDoc.MapScale; }
  int MapScale() const { return FDoc.MapScale; }
  bool& HasSelection() { return FDoc.HasSelection; }
  bool HasSelection() const { return FDoc.HasSelection; }
  TColor& DefaultPenColor() { return FDoc.DefaultPenColor; }
  TColor DefaultPenColor() const { return FDoc.DefaultPenColor; }
  TColor& DefaultBrushColor() { return FDoc.DefaultBrushColor; }
  TColor DefaultBrushColor() const { return FDoc.DefaultBrushColor; }
  int& DefaultPenStyle() { return FDoc.DefaultPenStyle; }
  int DefaultPenStyle() const { return FDoc.DefaultPenStyle; }
  int& DefaultPenWidth() { return FDoc.DefaultPenWidth; }
  int DefaultPenWidth() const { return FDoc.DefaultPenWidth; }
  int& DefaultBrushStyle() { return FDoc.DefaultBrushStyle; }
  int DefaultBrushStyle() const { return FDoc.DefaultBrushStyle; }
  int& DefaultRowStyle() { return FDoc.DefaultRowStyle; }
  int DefaultRowStyle() const { return FDoc.DefaultRowStyle; }
  long double& PrintDpm() { return FDoc.PrintDpm; }
  long double PrintDpm() const { return FDoc.PrintDpm; }
  std::string& BlockDirectory() { return FDoc.BlockDirectory; }
  const std::string& BlockDirectory() const { return FDoc.BlockDirectory; }
  std::string& PluginDirectory() { return FDoc.PluginDirectory; }
  const std::string& PluginDirectory() const { return FDoc.PluginDirectory; }
  TLayerList& UndoLayers() { return FDoc.UndoLayers; }
  const TLayerList& UndoLayers() const { return FDoc.UndoLayers; }
  TLayerList& Layers() { return FDoc.Layers; }
  const TLayerList& Layers() const { return FDoc.Layers; }
  // The document's engine: drawn with, never replaced.
  TLVDrawEngine& DrawEngine() { return FDoc.DrawEngine(); }
  const TLVDrawEngine& DrawEngine() const { return FDoc.DrawEngine(); }
  TLVComp& MacroComp() { return FDoc.MacroComp(); }
  int ActiveLayer() const { return FDoc.ActiveLayer(); }
  void setActiveLayer(int N) { FDoc.setActiveLayer(N); }
  void SetMapScale(int S) { FDoc.SetMapScale(S); }
  void SetBlockDir(const std::string& S) { FDoc.SetBlockDir(S); }

  // ---- drawing ----
  void Draw() { FDoc.Draw(); }
  void RefreshSelection() { FDoc.RefreshSelection(); }
  void RebuildSelectedFigures() { FDoc.RebuildSelectedFigures(); }

  // ---- undo ----
  void SaveState() { FDoc.SaveState(); }
  void UnDo() { FDoc.UnDo(); }
  static void AssignLayer(TLayerList& Dest, const TLayerList& Source) {
    TLVDrawingDoc::AssignLayer(Dest, Source);
  }

  // ---- layers ----
  int NewLayer(const std::string& Name) { return FDoc.NewLayer(Name); }
  int GetLayerCount() const { return FDoc.GetLayerCount(); }
  int GetLayerNbr(const std::string& Name) const {
    return FDoc.GetLayerNbr(Name);
  }
  bool DeleteLayer(const std::string& Name) { return FDoc.DeleteLayer(Name); }
  bool DeleteLayerWithNbr(int N) { return FDoc.DeleteLayerWithNbr(N); }
  void DeleteAllUserLayers() { FDoc.DeleteAllUserLayers(); }
  void ShowLayer(int N) { FDoc.ShowLayer(N); }
  void HideLayer(int N) { FDoc.HideLayer(N); }
  void FlueLayer(int N) { FDoc.FlueLayer(N); }
  void ShowAllLayers() { FDoc.ShowAllLayers(); }
  void ExFlueLayer(int N) { FDoc.ExFlueLayer(N); }
  void ExHideLayer(int N) { FDoc.ExHideLayer(N); }
  void MergeAllLayers() { FDoc.MergeAllLayers(); }
  void MergeVisibleLayers() { FDoc.MergeVisibleLayers(); }
  void Clear(int N) { FDoc.Clear(N); }
  TLayerInfo GetLayerInfo(int N) const { return FDoc.GetLayerInfo(N); }

  // ---- selection ----
  bool SelectByPoint(int Layer, int X, int Y, bool Add) {
    return FDoc.SelectByPoint(Layer, X, Y, Add);
  }
  bool SelectWithInArea(int Layer, const TRect& R, bool Add) {
    return FDoc.SelectWithInArea(Layer, R, Add);
  }
  TModPoint* HitTestModPoint(int X, int Y) {
    return FDoc.HitTestModPoint(X, Y);
  }
  void SelectAll(int N) { FDoc.SelectAll(N); }
  void DeselectAll(int N) { FDoc.DeselectAll(N); }
  void MoveSelection(int DX, int DY) { FDoc.MoveSelection(DX, DY); }
  void RemoveSelection() { FDoc.RemoveSelection(); }
  void GroupSelection() { FDoc.GroupSelection(); }
  void UngroupSelection() { FDoc.UngroupSelection(); }
  void OrderSelection(TOrderStyle Style) { FDoc.OrderSelection(Style); }
  void ModifySelection(TModifyMode Mode, int Value) {
    FDoc.ModifySelection(Mode, Value);
  }
  void ModifyTextandFont(TModifyMode Mode, int Value, const std::string& Text,
                         TFontStyles Styles) {
    FDoc.ModifyTextandFont(Mode, Value, Text, Styles);
  }
  void InvertArcsOfSelection() { FDoc.InvertArcsOfSelection(); }
  void ArrangeArcStyleOfSelection(int Style) {
    FDoc.ArrangeArcStyleOfSelection(Style);
  }
  void FlipImagesOfSelection(TFlipMode Mode) {
    FDoc.FlipImagesOfSelection(Mode);
  }
  void AlignSelection(int Layer, THorzAligns HA, TVertAligns VA) {
    FDoc.AlignSelection(Layer, HA, VA);
  }

  // ---- blocks ----
  void MakeSelectionBlock(int N, const std::string& FileName) {
    FDoc.MakeSelectionBlock(N, FileName);
  }
  void InsertBlock(int N, TStringList& Lines, int X, int Y) {
    FDoc.InsertBlock(N, Lines, X, Y);
  }

  // ---- figure creation (true when made) ----
  bool Line(int N, int X1, int Y1, int X2, int Y2, int Width, int Style,
            TColor Color, int RowStyle) {
    return FDoc.Line(N, X1, Y1, X2, Y2, Width, Style, Color, RowStyle);
  }
  bool Vertex(int N, int X, int Y) { return FDoc.Vertex(N, X, Y); }
  bool PolyLine(int N, const TPoint* Points, int Count, int Width, int Style,
                TColor Color, int RowStyle) {
    return FDoc.PolyLine(N, Points, Count, Width, Style, Color, RowStyle);
  }
  bool Polygon(int N, const TPoint* Points, int Count, int Width, int Style,
               TColor Color, int BrushStyle, TColor BrushColor) {
    return FDoc.Polygon(N, Points, Count, Width, Style, Color, BrushStyle,
                        BrushColor);
  }
  bool Ellipse3P(int N, int CX, int CY, int X2, int Y2, int X3, int Y3,
                 int Width, int Style, TColor Color, int BrushStyle,
                 TColor BrushColor) {
    return FDoc.Ellipse3P(N, CX, CY, X2, Y2, X3, Y3, Width, Style, Color,
                          BrushStyle, BrushColor);
  }
  bool Ellipse(int N, int CX, int CY, int A, int B, int Angle, int Width,
               int Style, TColor Color, int BrushStyle, TColor BrushColor) {
    return FDoc.Ellipse(N, CX, CY, A, B, Angle, Width, Style, Color, BrushStyle,
                        BrushColor);
  }
  bool Circle(int N, int CX, int CY, int Radius, int Width, int Style,
              TColor Color, int BrushStyle, TColor BrushColor) {
    return FDoc.Circle(N, CX, CY, Radius, Width, Style, Color, BrushStyle,
                       BrushColor);
  }
  bool Arc(int N, int CX, int CY, int Radius, int X2, int Y2, int X3, int Y3,
           int Width, int Style, TColor Color, int BrushStyle,
           TColor BrushColor, int ArcStyle) {
    return FDoc.Arc(N, CX, CY, Radius, X2, Y2, X3, Y3, Width, Style, Color,
                    BrushStyle, BrushColor, ArcStyle);
  }
  bool Bezier(int N, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
              int Y4, int Width, int Style, TColor Color) {
    return FDoc.Bezier(N, X1, Y1, X2, Y2, X3, Y3, X4, Y4, Width, Style, Color);
  }
  bool Rectangle(int N, int X1, int Y1, int X2, int Y2, int Width, int Style,
                 TColor Color, int BrushStyle, TColor BrushColor) {
    return FDoc.Rectangle(N, X1, Y1, X2, Y2, Width, Style, Color, BrushStyle,
                          BrushColor);
  }
  bool InsertBitmap(int N, int X, int Y, const std::string& FileName) {
    return FDoc.InsertBitmap(N, X, Y, FileName);
  }
  bool TextOut(int N, int X, int Y, int Unused, const std::string& Text,
               const TFont& Font) {
    return FDoc.TextOut(N, X, Y, Unused, Text, Font);
  }

  // ---- transforms ----
  void MirrorSelection(int N, const TPoint& P1, const TPoint& P2, bool Copy) {
    FDoc.MirrorSelection(N, P1, P2, Copy);
  }
  void RotateSelection(int N, int Angle, const TPoint& Centre) {
    FDoc.RotateSelection(N, Angle, Centre);
  }
  void ScaleSelection(int N, int PercentX, int PercentY, const TPoint& Centre) {
    FDoc.ScaleSelection(N, PercentX, PercentY, Centre);
  }
  void TrimSelection(int N, int X, int Y) { FDoc.TrimSelection(N, X, Y); }
  void DuplicateSelection(int DX, int DY) { FDoc.DuplicateSelection(DX, DY); }
  void ArrayRectSelection(int N, int DX, int DY, int Columns, int Rows) {
    FDoc.ArrayRectSelection(N, DX, DY, Columns, Rows);
  }
  void ArrayPolarSelection(int N, const TPoint& Centre, int Step) {
    FDoc.ArrayPolarSelection(N, Centre, Step);
  }
  TRect GetSelectionRect(int N) { return FDoc.GetSelectionRect(N); }

  // ---- default attributes and shared attributes of the selection ----
  void setPenColor(TColor C) { FDoc.setPenColor(C); }
  void setBrushColor(TColor C) { FDoc.setBrushColor(C); }
  void setPenWidth(int W) { FDoc.setPenWidth(W); }
  void setPenStyle(int S) { FDoc.setPenStyle(S); }
  void setBrushStyle(int S) { FDoc.setBrushStyle(S); }
  void setRowStyle(int S) { FDoc.setRowStyle(S); }
  int GetSlcPenStyle() const { return FDoc.GetSlcPenStyle(); }
  int GetSlcPenWidth() const { return FDoc.GetSlcPenWidth(); }
  TColor GetSlcPenColor() const { return FDoc.GetSlcPenColor(); }
  int GetSlcRowStyle() const { return FDoc.GetSlcRowStyle(); }
  int GetSlcBrushStyle() const { return FDoc.GetSlcBrushStyle(); }
  TColor GetSlcBrushColor() const { return FDoc.GetSlcBrushColor(); }
  TFont* GetSlcFont() { return FDoc.GetSlcFont(); }

  // ---- document text and files ----
  void GetSourceText(TStringList& Lines) const { FDoc.GetSourceText(Lines); }
  void GetSourceText(TSourceWriter& Out) const { FDoc.GetSourceText(Out); }
  bool SaveToFile(int N, const std::string& FileName) const {
    return FDoc.SaveToFile(N, FileName);
  }
  void LoadFromFile(const std::string& FileName) {
    FDoc.LoadFromFile(FileName);
  }
  void LoadFromSource(TStringList& Lines) { FDoc.LoadFromSource(Lines); }
  void ReadDocument(const TSourceLines& Lines) { FDoc.ReadDocument(Lines); }

  // ---- clipboard ----
  void CopyToClipBoard() { FDoc.CopyToClipBoard(); }
  void CutToClipBoard() { FDoc.CutToClipBoard(); }
  void PasteFromClipBoard(int N) { FDoc.PasteFromClipBoard(N); }

  // ---- macros ----
  void RunMacro(TStrings* Lines) { FDoc.RunMacro(Lines); }

  // ---- metafiles and printing ----
  bool InsertEMFBits(int N, int X, int Y, const std::uint8_t* Bits,
                     std::size_t Size) {
    return FDoc.InsertEMFBits(N, X, Y, Bits, Size);
  }
  void prConvertXY(int& X, int& Y) const { FDoc.prConvertXY(X, Y); }
  void prConvertDim(int& D) const { FDoc.prConvertDim(D); }
  void DrawForOutput(TDrawSurface* Canvas, long double Dpm) {
    FDoc.DrawForOutput(Canvas, Dpm);
  }
  bool InsertWMF(int N, int X, int Y, const std::string& FileName) {
    return FDoc.InsertWMF(N, X, Y, FileName);
  }
  void ExportAsWmf(const std::string& FileName) { FDoc.ExportAsWmf(FileName); }
  void Print(const std::string& Title) { FDoc.Print(Title); }

 private:
  // ---- the document's listener ----
  int PageProperty(TDocProperty P) const override;
  void SetPageProperty(TDocProperty P, int Value) override;
  std::vector<TGuideSpec> PageGuides() const override;
  void AddPageGuide(const TGuideSpec& G) override;
  TFont* TextFont() override { return Font(); }
  void DocRefresh() override { Refresh(); }
  void DocChanged() override { SyncEnv(); }
  void AttachEngine(TLVDrawEngine& Engine) override;
};
