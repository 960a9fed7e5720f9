// What the macro components need of the host's user interface: the screen
// and application objects every script sees, whether a component is a form,
// and a message box. The win32 build takes them from the component library's
// user-interface layer; the native build has no screen, no application and
// writes messages to standard error.
#pragma once

#include <functional>
#include <string>

class TComponent;
class TObject;

// nil where the host has none.
TComponent* HostScreen();
TComponent* HostApplication();

// A form, as the library's "as TForm" sees it: the object's class is TForm
// or descends from a class of that name.
bool IsForm(const TObject* Obj);

// Shows text in a message box, or passes it to MacroMessageHook when one is
// set (tests and hosts without windows set it).
void ShowMacroMessage(const std::string& text);
extern std::function<void(const std::string&)> MacroMessageHook;
