// What the macro components need of the host's user interface: the screen
// and application objects every script sees, whether a component is a form,
// and a message box. The screen, the application and the showing of forms
// come from the window host that the host with windows installs (the
// package's start-up); until one is, there is no screen and no application
// and forms are not shown. Message boxes are the platform's own in the win32
// build; the native build writes messages to standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TComponent;
class TObject;
class TMetaClass;

class TMacroWindowHost {
 public:
  virtual TComponent* Screen() = 0;
  virtual TComponent* Application() = 0;
  // Shows the form, modally when asked; the modal result.
  virtual int ShowForm(TComponent* Form, bool Modal) = 0;

 protected:
  ~TMacroWindowHost() = default;
};

// Borrowed: the host must stay alive until it is replaced or removed (nil).
void SetMacroWindowHost(TMacroWindowHost* Host);
TMacroWindowHost* MacroWindowHost();

// nil where the host has none.
TComponent* HostScreen();
TComponent* HostApplication();

// A form, as the library's "as TForm" sees it: the object's class is TForm
// or descends from a class of that name.
bool IsForm(const TObject* Obj);
bool IsFormClass(const TMetaClass* Class);

// A new form of the class (a plain form, the registered class "TForm", when
// the class is nil or no form class), owned by the application. Exception
// "No form class is registered" when there is none.
TComponent* HostNewForm(const TMetaClass* Class);
// Shows the form, modally when asked; the modal result (0 without a window
// host). ShowFormHook, when set, does it instead.
int HostShowForm(TComponent* Form, bool Modal);
extern std::function<int(TComponent* Form, bool Modal)> ShowFormHook;

// Shows text in a message box, or passes it to MacroMessageHook when one is
// set (tests and hosts without windows set it).
void ShowMacroMessage(const std::string& text);
extern std::function<void(const std::string&)> MacroMessageHook;

// Dialogs of the script unit System. Where the hook is set it answers
// instead of a dialog (tests, hosts without windows). Without a hook the
// win32 build shows the dialog; the native build answers as a user who
// cancels: MessageDlg gives mrCancel (2), InputQuery false.
// buttons: the mb numbers (mbYes 0 ... mbHelp 10); the result is the mr
// number of the button pressed. x, y below 0: the dialog is centred.
int HostMessageDlg(const std::string& text, int type,
                   const std::vector<int>& buttons, int x, int y);
bool HostInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value);
extern std::function<int(const std::string& text, int type,
                         const std::vector<int>& buttons)>
    MessageDlgHook;
extern std::function<bool(const std::string& caption, const std::string& prompt,
                          std::string& value)>
    InputQueryHook;
