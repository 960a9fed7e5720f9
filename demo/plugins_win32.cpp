// Drawing plug-ins: a drawing on a form loads the sample plug-in from its
// folder (plugin_sample beside this program), prints each plug-in with its
// verbs, runs every verb and prints what the drawing holds after each.
#include <windows.h>

#include <cstdio>
#include <string>

#include "lintrova/drawing/Figures.h"
#include "lintrova/control/Lvdrawing.h"
#include "lintrova/control/Lvscript.h"
#include "lintrova/macro/Intlists.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

void PrintFigures(TLVDrawing& d) {
  int count = 0;
  for (TLayer* l : d.Layers())
    for (TBlockObj* b : l->Blocks)
      for (TFigure* f : b->Figures) {
        // The position belongs to the block, so figures that share a block print the same pair.
        std::printf("    %s at block (%d, %d)\n", f->ClassName(), b->BlockX,
                    b->BlockY);
        ++count;
      }
  std::printf("    %d figure(s)\n", count);
}

}  // namespace

int main() {
  InitializeScriptUnits();
  UseUnits();
  InitializeVclUi();
  int rc = 0;
  {
    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetBounds(0, 0, 640, 480);
    auto* d = new TLVDrawing(form);
    d->SetBounds(0, 0, 600, 440);
    d->SetParent(form);
    d->SetPlugDir(ProgramFolder() + "plugin_sample\\");
    d->LoadPlugins();
    // A null list means there are no plug-ins to show, and the program then exits with 1.
    auto names = d->GetPlugins();
    if (!names) {
      std::printf("no plug-in in %s\n", d->PluginDirectory().c_str());
      rc = 1;
    } else {
      for (int i = 0; i < names->Count(); ++i) {
        std::printf("plug-in %d: %s (handle %s)\n", i,
                    names->Strings(i).c_str(),
                    d->PluginHandles[i] ? "loaded" : "not loaded");
        auto verbs = d->GetPluginVerbs(i);
        for (int v = 0; verbs && v < verbs->Count(); ++v) {
          std::printf("  verb %d: %s\n", v, verbs->Strings(v).c_str());
          // Clearing first makes each listing show this verb's work alone. Otherwise verb 1 of the
          // sample, which adds no lines, would still list the frame and circle from verb 0.
          d->Clear(0);
          d->DoPluginVerb(i, v);
          std::printf("  the drawing after verb %d:\n", v);
          PrintFigures(*d);
        }
      }
    }
    d->UnLoadPlugins();
  }
  // Shutdown runs in reverse: the UI that was started last goes first, then the script units.
  FinalizeVclUi();
  FinalizeScriptUnits();
  return rc;
}
