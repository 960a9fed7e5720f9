// TLVDrawing: the document control. A drawing surface (TLVDrawBox) that
// owns the drawing (TLVDrawingDoc): it paints the visible layers and the
// handles of the selection over the page, hands the document the surface's
// page settings and guides, and gives the draw engine the surface canvas
// and the surface's view. Windows only.
//
// Ownership: as its two bases; the control lives as long as its owner.
// Every new drawing becomes the target of the drawing's script routines
// (Lvscript); its destructor clears the target when it is this drawing.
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

#include "lintrova/drawing/CanvasSurface.h"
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
  // The surface's view goes to the engine when it draws on the surface.
  void ViewChanged() override;

  // Both bases' hooks.
  void Refresh() override;
  void SyncEnv() override {}
  void DoSurfacePaint(TObject* Sender) override;

  // ---- plug-ins ----
  void SetPlugDir(const std::string& S) { PluginDirectory = S; }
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

  using TLVDrawingDoc::Clear;
  using TLVDrawingDoc::Draw;
  using TLVDrawingDoc::Print;

 private:
  // The engine's surface while it draws on the control's own canvas.
  TCanvasSurface FEngineSurface;
};
