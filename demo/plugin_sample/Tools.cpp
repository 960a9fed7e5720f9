// A sample drawing plug-in: a library that the document control loads
// from its plug-in folder. It lists two verbs; the first answers a macro
// that draws a frame with a circle in it through the drawing's script
// routines, the second answers no lines at all.
//
// The exports are looked up by name, in the host's own calling
// convention; the lists belong to the host, and the plug-in only adds to
// them (through the list's own virtual members, so the host's code does
// the work).
#include "platform/vcl/core/TStrings.h"

extern "C" {

__declspec(dllexport) void GetVerbs(TStringList*& Verbs) {
  Verbs->Add("Frame and circle");
  Verbs->Add("Nothing");
}

__declspec(dllexport) void DoVerb(int Verb, TStringList*& Lines) {
  if (Verb != 0) return;
  Lines->Add("begin");
  Lines->Add("  Rectangle(0, 100, 100, 900, 700);");
  Lines->Add("  Circle(0, 500, 400, 200);");
  Lines->Add("end.");
}
}
