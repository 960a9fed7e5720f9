/*
 * Exposes a drawing to the macro language as the script unit "Lintrova": routines that forward to
 * the drawing or its document, and named integer constants. LvscriptInitialize declares the unit
 * and hands over RegisterLintrovaUnit as a callback, which fills the unit's tables. The routine
 * bodies run later, when a script calls them, and find their drawing through one global target
 * that the host sets with SetControlForScripting and takes back with ReleaseControlForScripting.
 * Point lists for polygons and polylines pass through a global array that scripts fill before the
 * drawing call. InitializeScriptUnits and FinalizeScriptUnits bring this unit and the ones it
 * builds on up and down in opposite orders.
 */
#include "lintrova/control/Lvscript.h"

#include <span>

#include "lintrova/macro/ECompilerError.h"
#include "lintrova/macro/Intlists.h"
#include "lintrova/macro/Lvcomp.h"
#include "lintrova/macro/Lvsystemsc.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/ui/ColorIdents.h"

namespace {

// Not owned: nothing here deletes it. A drawing must be released with ReleaseControlForScripting
// before it is destroyed, or later script calls would use a dangling pointer.
TLVDrawing* gTarget = nullptr;
// Keeps its contents between calls and between scripts; no code here clears it.
std::array<TPoint, ScriptPointCount> gPoints{};
// Number of LvscriptInitialize calls not yet matched by LvscriptFinalize.
int gInitCount = 0;

using P = std::span<Variant>;

// The routines fetch the target at each call rather than when they are registered, so the host can
// switch drawings between script calls. With no target set the script gets an exception instead of
// a null access.
TLVDrawing* T() {
  if (!gTarget) throw ECompilerError("No drawing is the script target");
  return gTarget;
}
// Goes through T, so it throws the same error when there is no target.
TLVDrawingDoc& Doc() {
  return T()->Document();
}
// The span does not check the index, so i must be smaller than the number of pkValue entries the
// routine is registered with. The same holds for B and S.
int I(P p, int i) {
  return p[i].AsInteger();
}
bool B(P p, int i) {
  return p[i].AsBoolean();
}
String S(P p, int i) {
  return p[i].AsString();
}
Variant None() {
  return Variant();
}

TFont* Font() {
  return Doc().DocFont();
}
// Reads the whole set, changes one member and writes it back, so the other styles survive. With
// italic set, switching bold on gives italic and bold.
void SetFontStyle(TFontStyle Style, bool On) {
  TFontStyles s = Font()->Style();
  if (On)
    s.Include(Style);
  else
    s.Exclude(Style);
  Font()->SetStyle(s);
}

// Whether a script value names a member of an enumeration 0..Last. Values
// outside are ignored: an enumeration holding one would be undefined, and
// the drawing's switches know only the members.
bool Within(int Value, int Last) {
  // Relies on the enumeration running from 0 to Last without gaps. When a member is added at the
  // end, the callers must pass the new last one, or scripts cannot use it.
  return Value >= 0 && Value <= Last;
}

// Guards the raw pointer and count handed to PolyLine and Polygon. A count equal to
// ScriptPointCount is allowed, since it reads indexes 0 to ScriptPointCount - 1.
bool ValidCount(int Count) {
  return Count >= 2 && Count <= ScriptPointCount;
}

// Each entry of the tables below is one bound routine: a captureless
// lambda, so it converts to TCallBackFun.
#define FN [](TObject*, P p) -> Variant
// A procedure of one statement.
#define RUNS(statement) \
  FN {                  \
    statement;          \
    return None();      \
  }

// In these tables the braces at the end describe the parameters: one pkValue for each argument the
// body reads, or a single pkNone when it reads none. The list and the highest index used in the
// body must be changed together. RUNS is a macro, so a comma in its statement must stand inside
// parentheses; bodies with several statements use FN.
void RegisterViewRoutines() {
  AddProc("HideGrids", RUNS(T()->setGrids(false)), {pkNone});
  AddProc("ShowGrids", RUNS(T()->setGrids(true)), {pkNone});
  AddFun("Grids", FN { return Variant(T()->Grids()); }, {pkNone});
  AddProc("HidePanel", RUNS(T()->setPanelVisible(false)), {pkNone});
  AddProc("ShowPanel", RUNS(T()->setPanelVisible(true)), {pkNone});
  AddFun("Panel", FN { return Variant(T()->PanelVisible()); }, {pkNone});
  AddProc("HideRulers", RUNS(T()->setRulerVisible(false)), {pkNone});
  AddProc("ShowRulers", RUNS(T()->setRulerVisible(true)), {pkNone});
  AddFun("Rulers", FN { return Variant(T()->RulerVisible()); }, {pkNone});
  AddProc("HideGuides", RUNS(T()->setGuides(false)), {pkNone});
  AddProc("ShowGuides", RUNS(T()->setGuides(true)), {pkNone});
  AddFun("Guides", FN { return Variant(T()->GuidesVisible()); }, {pkNone});

  AddFun("GetScale", FN { return Variant(T()->Scale()); }, {pkNone});
  AddFun("GetBackground", FN { return Variant(T()->BackGround()); }, {pkNone});
  AddFun("GetGridColor", FN { return Variant(T()->GridColor()); }, {pkNone});
  AddFun("GetGridStep", FN { return Variant(T()->GridStep()); }, {pkNone});
  AddFun("GetWorkWidth", FN { return Variant(T()->WorkWidth()); }, {pkNone});
  AddFun("GetWorkHeight", FN { return Variant(T()->WorkHeight()); }, {pkNone});
  // Enumeration values go out as plain integers, the same form in which kConstants registers their
  // names, so a script can compare GetPageLayout with plA4.
  AddFun("GetPageLayout",
         FN { return Variant(static_cast<int>(T()->PageLayout())); }, {pkNone});
  AddFun("GetPageOrient",
         FN { return Variant(static_cast<int>(T()->PageOrient())); }, {pkNone});
  AddFun("GetGuideTrace",
         FN { return Variant(static_cast<int>(T()->GuideTrace())); }, {pkNone});
  AddFun("GetToolIdx", FN { return Variant(static_cast<int>(T()->ToolIdx())); },
         {pkNone});

  // The surface's setters of the document properties: each ignores a value
  // it cannot show (a zero step or size, a layout or orientation outside
  // its enumeration).
  AddProc("SetScale", RUNS(Doc().SetDocProperty(dpViewScale, I(p, 0))),
          {pkValue});
  AddProc("SetBackground", RUNS(Doc().SetDocProperty(dpBackGround, I(p, 0))),
          {pkValue});
  AddProc("SetGridColor", RUNS(Doc().SetDocProperty(dpGridColor, I(p, 0))),
          {pkValue});
  AddProc("SetGridStep", RUNS(Doc().SetDocProperty(dpGridStep, I(p, 0))),
          {pkValue});
  AddProc("SetWorkWidth", RUNS(Doc().SetDocProperty(dpWorkWidth, I(p, 0))),
          {pkValue});
  AddProc("SetWorkHeight", RUNS(Doc().SetDocProperty(dpWorkHeight, I(p, 0))),
          {pkValue});
  AddProc("SetPageLayout", RUNS(Doc().SetDocProperty(dpPageLayout, I(p, 0))),
          {pkValue});
  AddProc("SetPageOrient", RUNS(Doc().SetDocProperty(dpPageOrient, I(p, 0))),
          {pkValue});
  // The target is fetched before the range test, so a script without a drawing gets the error even
  // for a value that would be ignored.
  AddProc("SetGuideTrace",
          FN {
            TLVDrawing* d = T();
            const int v = I(p, 0);
            if (Within(v, gtSixty)) d->setGTrace(static_cast<TGuideTraces>(v));
            return None();
          },
          {pkValue});
  // toHatch is taken as the last tool; a value beyond it leaves the current tool as it was.
  AddProc("SetToolIdx",
          FN {
            TLVDrawing* d = T();
            const int v = I(p, 0);
            if (Within(v, toHatch)) d->setToolIdx(static_cast<TLVTool>(v));
            return None();
          },
          {pkValue});

  // Refresh and FitToWindow act on the visible surface, the three after them on its document.
  AddProc("Refresh", RUNS(T()->Refresh()), {pkNone});
  AddProc("FitToWindow", RUNS(T()->FitToWindow()), {pkNone});
  AddProc("Draw", RUNS(Doc().Draw()), {pkNone});
  AddProc("RefreshSelection", RUNS(Doc().RefreshSelection()), {pkNone});
  AddProc("UnDo", RUNS(Doc().UnDo()), {pkNone});
}

// Layers are addressed in two ways: NewLayer, DeleteLayer and GetLayerNbr take a name, the other
// routines with an argument take a number. A script that knows just the name can pass the result
// of GetLayerNbr on, for example to HideLayer. Names and numbers are handed to the document as
// they come, with no range check here.
void RegisterLayerRoutines() {
  AddProc("ShowAllLayers", RUNS(Doc().ShowAllLayers()), {pkNone});
  AddProc("DeleteAllUserLayers", RUNS(Doc().DeleteAllUserLayers()), {pkNone});
  AddProc("MergeAllLayers", RUNS(Doc().MergeAllLayers()), {pkNone});
  AddProc("MergeVisibleLayers", RUNS(Doc().MergeVisibleLayers()), {pkNone});
  AddFun("ActiveLayer", FN { return Variant(Doc().ActiveLayer()); }, {pkNone});
  AddFun("LayerCount", FN { return Variant(Doc().GetLayerCount()); }, {pkNone});
  AddFun("NewLayer", FN { return Variant(Doc().NewLayer(S(p, 0))); },
         {pkValue});
  AddFun("DeleteLayer", FN { return Variant(Doc().DeleteLayer(S(p, 0))); },
         {pkValue});
  AddFun("DeleteLayerWithNbr",
         FN { return Variant(Doc().DeleteLayerWithNbr(I(p, 0))); }, {pkValue});
  AddFun("GetLayerNbr", FN { return Variant(Doc().GetLayerNbr(S(p, 0))); },
         {pkValue});
  AddProc("ShowLayer", RUNS(Doc().ShowLayer(I(p, 0))), {pkValue});
  AddProc("HideLayer", RUNS(Doc().HideLayer(I(p, 0))), {pkValue});
  AddProc("FlueLayer", RUNS(Doc().FlueLayer(I(p, 0))), {pkValue});
  AddProc("ExHideLayer", RUNS(Doc().ExHideLayer(I(p, 0))), {pkValue});
  AddProc("ExFlueLayer", RUNS(Doc().ExFlueLayer(I(p, 0))), {pkValue});
  AddProc("Clear", RUNS(Doc().Clear(I(p, 0))), {pkValue});
}

// Script arguments are single values, so points and rectangles arrive as separate numbers and are
// put together in the bodies. Where a number is cast to an enumeration it is tested with Within
// first; the other numbers go to the document unchecked.
void RegisterSelectionRoutines() {
  AddProc("GroupSelection", RUNS(Doc().GroupSelection()), {pkNone});
  AddProc("UnGroupSelection", RUNS(Doc().UngroupSelection()), {pkNone});
  AddProc("RemoveSelection", RUNS(Doc().RemoveSelection()), {pkNone});
  AddProc("InvertArcsOfSelection", RUNS(Doc().InvertArcsOfSelection()),
          {pkNone});
  AddProc("SelectAll", RUNS(Doc().SelectAll(I(p, 0))), {pkValue});
  AddProc("DeSelectAll", RUNS(Doc().DeselectAll(I(p, 0))), {pkValue});
  // Doc is called before the test, so the error for an unset target does not depend on the
  // argument. A value outside 0 to osFWard does nothing and reports nothing.
  AddProc("OrderSelection",
          FN {
            TLVDrawingDoc& d = Doc();
            if (Within(I(p, 0), osFWard))
              d.OrderSelection(static_cast<TOrderStyle>(I(p, 0)));
            return None();
          },
          {pkValue});
  // Arguments 0 and 1 pass as they are; 2 and 3 form the point.
  AddProc(
      "RotateSelection",
      RUNS(Doc().RotateSelection(I(p, 0), I(p, 1), TPoint(I(p, 2), I(p, 3)))),
      {pkValue, pkValue, pkValue, pkValue});
  // The four middle arguments form two points: in a call with 1, 0, 0, 100, 0, true they become
  // (0, 0) and (100, 0), with 1 passed on as the number and true as the flag.
  AddProc("MirrorSelection",
          RUNS(Doc().MirrorSelection(I(p, 0), TPoint(I(p, 1), I(p, 2)),
                                     TPoint(I(p, 3), I(p, 4)), B(p, 5))),
          {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  AddProc("FlipImagesOfSelection",
          FN {
            TLVDrawingDoc& d = Doc();
            if (Within(I(p, 0), fmHorz))
              d.FlipImagesOfSelection(static_cast<TFlipMode>(I(p, 0)));
            return None();
          },
          {pkValue});
  AddProc("ScaleSelection",
          RUNS(Doc().ScaleSelection(I(p, 0), I(p, 1), I(p, 2),
                                    TPoint(I(p, 3), I(p, 4)))),
          {pkValue, pkValue, pkValue, pkValue, pkValue});
  // The check covers the mode alone; the value in argument 1 is passed on as it is.
  AddProc("ModifySelection",
          FN {
            TLVDrawingDoc& d = Doc();
            if (Within(I(p, 0), mmFontStyle))
              d.ModifySelection(static_cast<TModifyMode>(I(p, 0)), I(p, 1));
            return None();
          },
          {pkValue, pkValue});
  // All seven arguments are declared, but the four flags are converted just for mmFontStyle, so in
  // other modes a script may put anything in their places. The integer in argument 1 and the text
  // in argument 2 are converted for each valid mode and must therefore always be convertible.
  AddProc("ModifyTextAndFont",
          FN {
            TLVDrawingDoc& d = Doc();
            const int mode = I(p, 0);
            if (!Within(mode, mmFontStyle)) return None();
            TFontStyles styles;
            if (mode == mmFontStyle) {
              // Flags true, false, false, true give bold and strikeout. Flags that are false are
              // left out, so four false flags pass an empty set.
              if (B(p, 3)) styles.Include(fsBold);
              if (B(p, 4)) styles.Include(fsItalic);
              if (B(p, 5)) styles.Include(fsUnderline);
              if (B(p, 6)) styles.Include(fsStrikeOut);
            }
            d.ModifyTextandFont(static_cast<TModifyMode>(mode), I(p, 1),
                                S(p, 2), styles);
            return None();
          },
          {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  // A script function returns one value, so the rectangle is handed out one side per function.
  // Each of the four asks the document again; a script that changes the selection between the
  // calls gets sides of different rectangles.
  AddFun("GetSelectionRectTop",
         FN { return Variant(Doc().GetSelectionRect(I(p, 0)).Top); },
         {pkValue});
  AddFun("GetSelectionRectBottom",
         FN { return Variant(Doc().GetSelectionRect(I(p, 0)).Bottom); },
         {pkValue});
  AddFun("GetSelectionRectLeft",
         FN { return Variant(Doc().GetSelectionRect(I(p, 0)).Left); },
         {pkValue});
  AddFun("GetSelectionRectRight",
         FN { return Variant(Doc().GetSelectionRect(I(p, 0)).Right); },
         {pkValue});
  // Both alignments must be in range. One bad value stops the whole call, so a selection is never
  // aligned along just one axis because the other argument was wrong.
  AddProc("AlignSelection",
          FN {
            TLVDrawingDoc& d = Doc();
            const int h = I(p, 1), v = I(p, 2);
            if (Within(h, haDistHorz) && Within(v, vaDistVert))
              d.AlignSelection(I(p, 0), static_cast<THorzAligns>(h),
                               static_cast<TVertAligns>(v));
            return None();
          },
          {pkValue, pkValue, pkValue});
  AddFun(
      "SelectByPoint",
      FN {
        return Variant(Doc().SelectByPoint(I(p, 0), I(p, 1), I(p, 2), B(p, 3)));
      },
      {pkValue, pkValue, pkValue, pkValue});
  // Arguments 1 to 4 fill the rectangle in the order left, top, right, bottom.
  AddFun("SelectWithInArea",
         FN {
           return Variant(Doc().SelectWithInArea(
               I(p, 0), TRect(I(p, 1), I(p, 2), I(p, 3), I(p, 4)), B(p, 5)));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  AddProc("MoveSelection", RUNS(Doc().MoveSelection(I(p, 0), I(p, 1))),
          {pkValue, pkValue});
  AddProc("DuplicateSelection",
          RUNS(Doc().DuplicateSelection(I(p, 0), I(p, 1))), {pkValue, pkValue});
  AddProc("ArrayRectSelection",
          RUNS(Doc().ArrayRectSelection(I(p, 0), I(p, 1), I(p, 2), I(p, 3),
                                        I(p, 4))),
          {pkValue, pkValue, pkValue, pkValue, pkValue});
  AddProc("ArrayPolarSelection",
          RUNS(Doc().ArrayPolarSelection(I(p, 0), TPoint(I(p, 1), I(p, 2)),
                                         I(p, 3))),
          {pkValue, pkValue, pkValue, pkValue});
}

// The bodies catch nothing, so an exception from a file or clipboard operation passes out through
// the callback to whoever runs the script.
void RegisterFileRoutines() {
  AddProc("MakeSelectionBlock",
          RUNS(Doc().MakeSelectionBlock(I(p, 0), S(p, 1))), {pkValue, pkValue});
  AddProc("SaveToFile", RUNS(Doc().SaveToFile(I(p, 0), S(p, 1))),
          {pkValue, pkValue});
  AddProc("LoadFromFile", RUNS(Doc().LoadFromFile(S(p, 0))), {pkValue});
  AddProc("ExportAsWmf", RUNS(Doc().ExportAsWmf(S(p, 0))), {pkValue});
  AddProc("PrintDrawing", RUNS(Doc().Print(S(p, 0))), {pkValue});
  // The name is tried as given, then behind BlockDirectory. The two are simply joined, so the
  // directory must end in a separator: "blocks\" and "door.txt" give "blocks\door.txt". If neither
  // exists, or the file found has no lines, nothing is inserted and the script is not told. An
  // empty file at the first place also keeps the second from being tried.
  AddProc("InsertBlock",
          FN {
            TLVDrawingDoc& d = Doc();
            const String file = S(p, 1);
            TStringList lines;
            if (FileExists(file))
              lines.LoadFromFile(file);
            else if (FileExists(d.BlockDirectory + file))
              lines.LoadFromFile(d.BlockDirectory + file);
            if (lines.Count() > 0)
              d.InsertBlock(I(p, 0), lines, I(p, 2), I(p, 3));
            return None();
          },
          {pkValue, pkValue, pkValue, pkValue});
  AddProc("CopyToClipBoard", RUNS(Doc().CopyToClipBoard()), {pkNone});
  AddProc("CutToClipBoard", RUNS(Doc().CutToClipBoard()), {pkNone});
  AddProc("PasteFromClipBoard", RUNS(Doc().PasteFromClipBoard(I(p, 0))),
          {pkValue});
}

// The shape functions return the document's own result to the script. Scripts pass geometry alone;
// pen, brush and row style are read from the document's defaults at the moment of the call, so a
// script sets them beforehand with routines such as SetPenWidth.
void RegisterFigureRoutines() {
  // Stores one point for a later PolyLine or Polygon; an index outside the array is ignored. For
  // three corners a script calls it with 0, 0, 0, then 1, 50, 0, then 2, 50, 50, and passes a
  // count of 3. It is registered as a function but returns an empty value, and it works with no
  // target set.
  AddFun("SetPointArray",
         FN {
           const int i = I(p, 0);
           if (i >= 0 && i < ScriptPointCount)
             gPoints[i] = TPoint(I(p, 1), I(p, 2));
           return None();
         },
         {pkValue, pkValue, pkValue});
  // Open lines take the row style as well as the pen; the closed shapes further down take the
  // brush style and colour in its place.
  AddFun("Line",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Line(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4),
                                 d.DefaultPenWidth, d.DefaultPenStyle,
                                 d.DefaultPenColor, d.DefaultRowStyle));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue});
  AddFun("Vertex",
         FN { return Variant(Doc().Vertex(I(p, 0), I(p, 1), I(p, 2))); },
         {pkValue, pkValue, pkValue});
  // Reads points 0 to count - 1. A count out of range returns false without drawing. Points the
  // script did not set since an earlier figure still hold their old values and are used again.
  AddFun("PolyLine",
         FN {
           TLVDrawingDoc& d = Doc();
           const int n = I(p, 0), count = I(p, 1);
           if (!ValidCount(count)) return Variant(false);
           return Variant(d.PolyLine(n, gPoints.data(), count,
                                     d.DefaultPenWidth, d.DefaultPenStyle,
                                     d.DefaultPenColor, d.DefaultRowStyle));
         },
         {pkValue, pkValue});
  // Applies the same limits as PolyLine, so two points are enough here too.
  AddFun("Polygon",
         FN {
           TLVDrawingDoc& d = Doc();
           const int n = I(p, 0), count = I(p, 1);
           if (!ValidCount(count)) return Variant(false);
           return Variant(d.Polygon(n, gPoints.data(), count, d.DefaultPenWidth,
                                    d.DefaultPenStyle, d.DefaultPenColor,
                                    d.DefaultBrushStyle, d.DefaultBrushColor));
         },
         {pkValue, pkValue});
  AddFun("Rectangle",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Rectangle(
               I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), d.DefaultPenWidth,
               d.DefaultPenStyle, d.DefaultPenColor, d.DefaultBrushStyle,
               d.DefaultBrushColor));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue});
  AddFun("Ellipse",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Ellipse(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4),
                                    I(p, 5), d.DefaultPenWidth,
                                    d.DefaultPenStyle, d.DefaultPenColor,
                                    d.DefaultBrushStyle, d.DefaultBrushColor));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  AddFun("Ellipse3P",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Ellipse3P(
               I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4), I(p, 5), I(p, 6),
               d.DefaultPenWidth, d.DefaultPenStyle, d.DefaultPenColor,
               d.DefaultBrushStyle, d.DefaultBrushColor));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  // Takes the default pen but, unlike Line and PolyLine, no row style.
  AddFun("Bezier",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Bezier(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4),
                                   I(p, 5), I(p, 6), I(p, 7), I(p, 8),
                                   d.DefaultPenWidth, d.DefaultPenStyle,
                                   d.DefaultPenColor));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue,
          pkValue, pkValue});
  AddFun("Circle",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.Circle(I(p, 0), I(p, 1), I(p, 2), I(p, 3),
                                   d.DefaultPenWidth, d.DefaultPenStyle,
                                   d.DefaultPenColor, d.DefaultBrushStyle,
                                   d.DefaultBrushColor));
         },
         {pkValue, pkValue, pkValue, pkValue});
  // The eight script values are followed by the defaults and a fixed 0, which a script has no way
  // to change.
  AddFun(
      "Arc",
      FN {
        TLVDrawingDoc& d = Doc();
        return Variant(d.Arc(I(p, 0), I(p, 1), I(p, 2), I(p, 3), I(p, 4),
                             I(p, 5), I(p, 6), I(p, 7), d.DefaultPenWidth,
                             d.DefaultPenStyle, d.DefaultPenColor,
                             d.DefaultBrushStyle, d.DefaultBrushColor, 0));
      },
      {pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue, pkValue});
  AddFun(
      "InsertBitmap",
      FN {
        return Variant(Doc().InsertBitmap(I(p, 0), I(p, 1), I(p, 2), S(p, 3)));
      },
      {pkValue, pkValue, pkValue, pkValue});
  // Draws with the document font as it stands, so the SetFont routines must be called first. The
  // pen and brush defaults play no part.
  AddFun("TextOut",
         FN {
           TLVDrawingDoc& d = Doc();
           return Variant(d.TextOut(I(p, 0), I(p, 1), I(p, 2), I(p, 3), S(p, 4),
                                    *d.DocFont()));
         },
         {pkValue, pkValue, pkValue, pkValue, pkValue});
}

// Getters read the default fields directly, while the pen, row and brush setters go through the
// document's methods. Assigning the fields here instead would skip what those methods do for the
// selection.
void RegisterAttributeRoutines() {
  AddFun("PenColor", FN { return Variant(Doc().DefaultPenColor); }, {pkNone});
  AddFun("PenWidth", FN { return Variant(Doc().DefaultPenWidth); }, {pkNone});
  AddFun("PenStyle", FN { return Variant(Doc().DefaultPenStyle); }, {pkNone});
  AddFun("RowStyle", FN { return Variant(Doc().DefaultRowStyle); }, {pkNone});
  AddFun("BrushColor", FN { return Variant(Doc().DefaultBrushColor); },
         {pkNone});
  AddFun("BrushStyle", FN { return Variant(Doc().DefaultBrushStyle); },
         {pkNone});
  // The setters of the defaults also give the value to the selection.
  AddProc("SetPenColor", RUNS(Doc().setPenColor(I(p, 0))), {pkValue});
  AddProc("SetPenWidth", RUNS(Doc().setPenWidth(I(p, 0))), {pkValue});
  AddProc("SetPenStyle", RUNS(Doc().setPenStyle(I(p, 0))), {pkValue});
  AddProc("SetRowStyle", RUNS(Doc().setRowStyle(I(p, 0))), {pkValue});
  AddProc("SetBrushColor", RUNS(Doc().setBrushColor(I(p, 0))), {pkValue});
  AddProc("SetBrushStyle", RUNS(Doc().setBrushStyle(I(p, 0))), {pkValue});

  // The font routines read and change the document's font object itself, the one TextOut passes
  // on. There is no separate copy for scripts.
  AddFun("FontName", FN { return Variant(Font()->Name()); }, {pkNone});
  AddFun("FontSize", FN { return Variant(Font()->Size()); }, {pkNone});
  AddFun("FontCharset",
         FN { return Variant(static_cast<int>(Font()->Charset())); }, {pkNone});
  AddFun("FontBold", FN { return Variant(Font()->Style().Contains(fsBold)); },
         {pkNone});
  AddFun("FontItalic",
         FN { return Variant(Font()->Style().Contains(fsItalic)); }, {pkNone});
  AddFun("FontUnderline",
         FN { return Variant(Font()->Style().Contains(fsUnderline)); },
         {pkNone});
  AddFun("FontStrike",
         FN { return Variant(Font()->Style().Contains(fsStrikeOut)); },
         {pkNone});
  AddProc("SetFontName", RUNS(Font()->SetName(S(p, 0))), {pkValue});
  AddProc("SetFontSize", RUNS(Font()->SetSize(I(p, 0))), {pkValue});
  // The charset is a byte: larger values keep their low byte, as the
  // platform's font record does.
  AddProc("SetFontCharset",
          RUNS(Font()->SetCharset(static_cast<BYTE>(I(p, 0)))), {pkValue});
  // The four style switches are independent, because SetFontStyle keeps the other members of the
  // set.
  AddProc("SetFontBold", RUNS(SetFontStyle(fsBold, B(p, 0))), {pkValue});
  AddProc("SetFontItalic", RUNS(SetFontStyle(fsItalic, B(p, 0))), {pkValue});
  AddProc("SetFontUnderline", RUNS(SetFontStyle(fsUnderline, B(p, 0))),
          {pkValue});
  AddProc("SetFontStrike", RUNS(SetFontStyle(fsStrikeOut, B(p, 0))), {pkValue});
}

#undef FN
#undef RUNS

// Holds a plain integer so that members of different enumerations can share one table.
struct NamedValue {
  const char* Name;
  int Value;
};

// In registration order; the values are the ordinals of the drawing's
// enumerations and the platform's pen and brush styles. The Win32 character
// sets (CharsetIdents) follow them.
constexpr NamedValue kConstants[] = {
    {"gtNone", gtNone},
    {"gtNinty", gtNinty},
    {"gtThirty", gtThirty},
    {"gtFortyFive", gtFortyFive},
    {"gtSixty", gtSixty},
    {"plA0", plA0},
    {"plA1", plA1},
    {"plA2", plA2},
    {"plA3", plA3},
    {"plA4", plA4},
    {"plA5", plA5},
    {"plA6", plA6},
    {"plB4", plB4},
    {"plB5", plB5},
    {"plTabloid", plTabloid},
    {"plLetter", plLetter},
    {"plCustom", plCustom},
    {"poLandscape", poLandscape},
    {"poPortrait", poPortrait},
    {"toSelect", toSelect},
    {"toLine", toLine},
    {"toTwoLine", toTwoLine},
    {"toRect", toRect},
    {"toPolygon", toPolygon},
    {"toEllipse", toEllipse},
    {"toCircle", toCircle},
    {"toArc", toArc},
    {"toBezier", toBezier},
    {"toPolyLine", toPolyLine},
    {"toPoint", toPoint},
    {"toText", toText},
    {"toScale", toScale},
    {"toMove", toMove},
    {"toDuplicate", toDuplicate},
    {"toRotate", toRotate},
    {"toMirror", toMirror},
    {"toArrayRect", toArrayRect},
    {"toArrayPol", toArrayPol},
    {"toTrim", toTrim},
    {"toKnife", toKnife},
    {"toOffset", toOffset},
    {"toStretch", toStretch},
    {"toExtend", toExtend},
    {"toZoom", toZoom},
    {"toInsertBlock", toInsertBlock},
    {"toInsertBitmap", toInsertBitmap},
    {"toHatch", toHatch},
    {"osBack", osBack},
    {"osFront", osFront},
    {"osBward", osBward},
    {"osFWard", osFWard},
    {"fmVert", fmVert},
    {"fmHorz", fmHorz},
    {"mmPenColor", mmPenColor},
    {"mmPenWidth", mmPenWidth},
    {"mmBrushColor", mmBrushColor},
    {"mmPenStyle", mmPenStyle},
    {"mmRowStyle", mmRowStyle},
    {"mmText", mmText},
    {"mmFontName", mmFontName},
    {"mmFontSize", mmFontSize},
    {"mmFontCs", mmFontCs},
    {"mmFontColor", mmFontColor},
    {"mmFontStyle", mmFontStyle},
    {"haNoChange", haNoChange},
    {"haTop", haTop},
    {"haBottom", haBottom},
    {"haCenter", haCenter},
    {"haDistHorz", haDistHorz},
    {"vaNoChange", vaNoChange},
    {"vaLeft", vaLeft},
    {"vaRight", vaRight},
    {"vaCenter", vaCenter},
    {"vaDistVert", vaDistVert},
    {"psSolid", psSolid},
    {"psDash", psDash},
    {"psDot", psDot},
    {"psDashDot", psDashDot},
    {"psDashDotDot", psDashDotDot},
    {"psClear", psClear},
    {"bsSolid", bsSolid},
    {"bsCross", bsCross},
    {"bsClear", bsClear},
    {"bsDiagCross", bsDiagCross},
    {"bsBDiagonal", bsBDiagonal},
    {"bsHorizontal", bsHorizontal},
    {"bsFDiagonal", bsFDiagonal},
    {"bsVertical", bsVertical},
    {"rsNone", rsNone},
    {"rsRightSolid", rsRightSolid},
    {"rsLeftSolid", rsLeftSolid},
    {"rsBothSolid", rsBothSolid},
    {"rsRightLight", rsRightLight},
    {"rsLeftLight", rsLeftLight},
    {"rsBothLight", rsBothLight},
};
// Stops the build when a row is lost or added unnoticed; whoever adds a constant must raise the
// number too.
static_assert(std::size(kConstants) == 95);

}  // namespace

// Gives null when no target is set, where the script routines would throw, so callers must test
// the result.
TLVDrawing* CadControl() {
  return gTarget;
}

// There is one target for all scripts. A new drawing replaces the old one without notice to it,
// and null leaves scripts without a target.
void SetControlForScripting(TLVDrawing* Drawing) {
  gTarget = Drawing;
}

// Clears the target just when it is still this drawing. If A is set and then B, a late release of
// A leaves B in place, so a drawing can call this on its way out without knowing whether it is the
// target.
void ReleaseControlForScripting(TLVDrawing* Drawing) {
  if (gTarget == Drawing) gTarget = nullptr;
}

// Returns the array itself, not a copy: what the host writes is what PolyLine and Polygon read
// next, and the host sees the points a script has stored.
std::array<TPoint, ScriptPointCount>& ScriptPoints() {
  return gPoints;
}

// Needs no target drawing, because the lambdas look it up when they are called, not when they are
// registered.
void RegisterLintrovaUnit() {
  RegisterViewRoutines();
  RegisterLayerRoutines();
  RegisterSelectionRoutines();
  RegisterFileRoutines();
  RegisterFigureRoutines();
  RegisterAttributeRoutines();
  // The values are copied into Variants as integers, which suits the integer arguments of the
  // setters above.
  for (const NamedValue& c : kConstants) AddConst(c.Name, Variant(c.Value));
  for (const TCharsetIdent& c : CharsetIdents())
    AddConst(c.Name, Variant(c.Value));
}

void LvscriptInitialize() {
  // The first call sees 0, goes on and leaves 1; a second sees 1, leaves 2 and returns, so the
  // unit is not declared twice while it is in use.
  if (gInitCount++ > 0) return;
  // The unit has to be declared before any unit is loaded. One loaded unit is enough to refuse.
  for (int i = 0; i < UnitList->Count(); ++i)
    if (UnitList->Items(i)->Loaded) {
      // Undoes the count before throwing. Otherwise the next call would take the unit for declared
      // and return without doing anything.
      gInitCount = 0;
      throw Exception(
          "Script unit Lintrova declared after the units were used");
    }
  // Passes the function without calling it; registration is left to the unit machinery.
  DeclareUnit("Lintrova", RegisterLintrovaUnit);
}

// Stops at zero, so an extra call does no harm to the count. It withdraws no declaration and
// leaves the target and the points alone.
void LvscriptFinalize() {
  if (gInitCount > 0) --gInitCount;
}

// The order matters: LvscriptInitialize walks UnitList, so the list has to be in place by then,
// which is why this unit comes last. If one step throws, those after it do not run.
void InitializeScriptUnits() {
  IntlistsInitialize();
  LvcompInitialize();
  LvsystemscInitialize();
  LvsysutilsscInitialize();
  LvscriptInitialize();
}

// Exactly the reverse of InitializeScriptUnits, so a unit is taken down before the ones it was
// built on. A unit added to one list must be added at the mirrored place in the other.
void FinalizeScriptUnits() {
  LvscriptFinalize();
  LvsysutilsscFinalize();
  LvsystemscFinalize();
  LvcompFinalize();
  IntlistsFinalize();
}
