/*
 * Ties the drawing box to its document: page settings and guides pass through the box's accessors,
 * while the document draws on the box's surface canvas. A surface paint runs the box first, then
 * the document, then the selection. Plug-in libraries are kept as two parallel lists, file names
 * and module handles, which LoadPlugins fills and UnLoadPlugins empties, so a plug-in index is
 * valid only between those calls. A plug-in verb returns macro lines that the document runs. The
 * published properties read document fields directly but write through the control's setters.
 */
#include "lintrova/control/Lvdrawing.h"

#include "lintrova/control/Lvscript.h"
#include "platform/vcl/core/TypInfo.h"
#include "platform/vcl/ui/TScrollBox.h"

namespace {
// Declared ahead because the class registration takes its address, while the body needs DocField,
// which is defined further down.
void DescribeDrawing(TMetaClass& C);
}
VCL_DEFINE_CLASS_PROPS(TLVDrawing, TLVDrawBox, &DescribeDrawing)

TLVDrawing::TLVDrawing(TComponent* AOwner) : TLVDrawBox(AOwner) {
  SetSurfaceEngine();
  SetControlForScripting(this);
}

TLVDrawing::~TLVDrawing() {
  // Undoes the constructor's registration, with the same pointer, before the control is gone.
  ReleaseControlForScripting(this);
}

int TLVDrawing::PageProperty(TDocProperty P) const {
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
  // A property outside the list reads as 0, which a caller cannot tell from a real 0 such as
  // black.
  return 0;
}

// Range checks are left to the box's setters, which silently ignore bad values: a grid step of 0
// or a scale of 3001 leaves the old setting. Read the property back to learn whether a value was
// taken.
void TLVDrawing::SetPageProperty(TDocProperty P, int Value) {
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
      // Checked before the cast, so no other integer reaches setorient as an orientation.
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

std::vector<TGuideSpec> TLVDrawing::PageGuides() const {
  std::vector<TGuideSpec> out;
  for (auto& g : const_cast<TLVDrawing*>(this)->Guides())
    out.push_back({g->GuideType, g->GuidePos});
  return out;
}

void TLVDrawing::AddPageGuide(const TGuideSpec& G) {
  Guides().push_back(std::make_unique<TGuideLine>(G.GuideType, G.GuidePos));
  // Appending to the guide list does not repaint by itself.
  Surface()->Invalidate();
}

void TLVDrawing::AttachEngine(TLVDrawEngine& Engine) {
  FEngineSurface.SetCanvas(Surface()->Canvas());
  // The engine keeps the address of a member of this control, so it must not draw once the control
  // is destroyed.
  Engine.SetCanvas(&FEngineSurface);
  Engine.View = View();
}

void TLVDrawing::ViewChanged() {
  FDoc.DrawEngine().View = View();
}

void TLVDrawing::Refresh() {
  Surface()->Invalidate();
  // Invalidate only marks the surface; Update paints it at once, through the scroll box's window,
  // and is skipped while that window does not exist.
  if (ScrollBox()->HandleAllocated()) ScrollBox()->Update();
}

void TLVDrawing::DoSurfacePaint(TObject* Sender) {
  // The box fills the page, so it must paint first or it would cover the document's shapes.
  TLVDrawBox::DoSurfacePaint(Sender);
  FDoc.Draw();
  FDoc.RefreshSelection();
}

// ---- plug-ins ----

namespace {

using TGetVerbsProc = void (*)(TStringList*& Verbs);
using TDoVerbProc = void (*)(int Verb, TStringList*& Lines);

// The export as an untyped address (a FARPROC cast straight to another
// function type draws a warning); nil for a library that did not load,
// since GetProcAddress of a null module would search the program itself.
void* PluginProc(HMODULE Handle, const char* Name) {
  return Handle ? reinterpret_cast<void*>(GetProcAddress(Handle, Name))
                : nullptr;
}

}  // namespace

void TLVDrawing::LoadPlugins() {
  if (FDoc.PluginDirectory.empty()) return;
  UnLoadPlugins();
  PluginFiles = std::make_unique<TStringList>();
  WIN32_FIND_DATAA found;
  // The pattern is joined without a separator, so the directory must already end in one.
  HANDLE search =
      FindFirstFileA((FDoc.PluginDirectory + "*.lve").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        PluginFiles->Add(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // A file that is no library must not stop the run with a system dialog.
  const UINT mode =
      SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // One slot per file: a library that fails to load leaves a null, which keeps later indexes in
  // step with the names.
  PluginHandles.assign(PluginFiles->Count(), nullptr);
  for (int i = 0; i < PluginFiles->Count(); ++i)
    PluginHandles[i] =
        LoadLibraryA((FDoc.PluginDirectory + PluginFiles->Strings(i)).c_str());
  // The error mode belongs to the whole process, so the earlier one is put back.
  SetErrorMode(mode);
}

void TLVDrawing::UnLoadPlugins() {
  if (!PluginFiles) return;
  for (HMODULE h : PluginHandles)
    if (h) FreeLibrary(h);
  PluginHandles.clear();
  PluginFiles->Clear();
}

std::unique_ptr<TStringList> TLVDrawing::GetPlugins() const {
  if (!PluginFiles || PluginFiles->Count() == 0) return nullptr;
  auto names = std::make_unique<TStringList>();
  for (int i = 0; i < PluginFiles->Count(); ++i) {
    const std::string& file = PluginFiles->Strings(i);
    // Drops the four-character extension: "shapes.lve" has 10 characters and keeps the first 6.
    names->Add(file.substr(0, file.size() >= 4 ? file.size() - 4 : 0));
  }
  return names;
}

// Returns null for an index out of range, but an empty list for a plug-in that did not load or
// does not export GetVerbs.
std::unique_ptr<TStringList> TLVDrawing::GetPluginVerbs(int Index) const {
  if (!PluginFiles || Index < 0 || Index >= PluginFiles->Count())
    return nullptr;
  auto verbs = std::make_unique<TStringList>();
  if (auto proc = reinterpret_cast<TGetVerbsProc>(
          PluginProc(PluginHandles[Index], "GetVerbs"))) {
    TStringList* list = verbs.get();
    proc(list);
  }
  return verbs;
}

void TLVDrawing::DoPluginVerb(int Index, int Verb) {
  if (!PluginFiles || Index < 0 || Index >= PluginFiles->Count()) return;
  auto proc =
      reinterpret_cast<TDoVerbProc>(PluginProc(PluginHandles[Index], "DoVerb"));
  if (!proc) return;
  // The list lives on the stack, so the plug-in may fill it but must not free it.
  TStringList lines;
  TStringList* list = &lines;
  proc(Verb, list);
  if (lines.Count() > 0) FDoc.RunMacro(&lines);
}

// ---- published properties ----

namespace {

// A published field of the document, read through the control.
template <class F>
auto DocField(F TLVDrawingDoc::*Field) {
  // Captures just the member pointer and fetches the document on each read, so the getter follows
  // the live field.
  return
      [Field](const TLVDrawing& D) -> const F& { return D.Document().*Field; };
}

void DescribeDrawing(TMetaClass& C) {
  using T = TLVDrawing;
  using D = TLVDrawingDoc;
  C.AddProp(MakeProp<T>("DefaultPenColor", tkInteger, "TColor",
                        DocField(&D::DefaultPenColor), &T::setPenColor));
  C.AddProp(MakeProp<T>("DefaultBrushColor", tkInteger, "TColor",
                        DocField(&D::DefaultBrushColor), &T::setBrushColor));
  C.AddProp(MakeProp<T>("DefaultPenWidth", tkInteger, "Integer",
                        DocField(&D::DefaultPenWidth), &T::setPenWidth));
  // Names stand for enum values by position, counted from 0, so their order must match the enum.
  C.AddProp(MakeEnumProp<T>("DefaultPenStyle", tkEnumeration, "TPenStyle",
                            {"psSolid", "psDash", "psDot", "psDashDot",
                             "psDashDotDot", "psClear", "psInsideFrame"},
                            DocField(&D::DefaultPenStyle), &T::setPenStyle));
  C.AddProp(
      MakeEnumProp<T>("DefaultBrushStyle", tkEnumeration, "TBrushStyle",
                      {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                       "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"},
                      DocField(&D::DefaultBrushStyle), &T::setBrushStyle));
  C.AddProp(
      MakeEnumProp<T>("DefaultRowStyle", tkEnumeration, "TRowStyle",
                      {"rsNone", "rsRightSolid", "rsLeftSolid", "rsBothSolid",
                       "rsRightLight", "rsLeftLight", "rsBothLight"},
                      DocField(&D::DefaultRowStyle), &T::setRowStyle));
  C.AddProp(MakeProp<T>("BlockDirectory", tkLString, "String",
                        DocField(&D::BlockDirectory), &T::SetBlockDir));
  C.AddProp(MakeProp<T>("PluginDirectory", tkLString, "String",
                        DocField(&D::PluginDirectory), &T::SetPlugDir));
  C.AddProp(MakeProp<T>("LayerCount", tkInteger, "Integer", &T::GetLayerCount));
  C.AddProp(MakeProp<T>("MapScale", tkInteger, "Integer",
                        DocField(&D::MapScale), &T::SetMapScale));
  C.Publish({"Font"});
}

}  // namespace
