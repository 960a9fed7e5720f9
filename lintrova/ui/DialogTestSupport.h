// Shared by the tests of the dialog components: an editor control on a
// shown host form, and the user's actions on a dialog form's controls as
// the messages that Windows delivers for them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "lintrova/control/Lintrova.h"
#include "lintrova/ui/DlgForm.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TForm.h"

namespace dlg_test {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    host = new TForm(Application);
    host->SetBounds(0, 0, 700, 560);
    ed = new TLintrova(host);
    ed->SetBounds(0, 0, 660, 500);
    ed->SetParent(host);
    host->Show();
    Pump();
  }
  void TearDown() override { FinalizeVclUi(); }
  static void Pump() { Application->ProcessMessages(); }

  TForm* host = nullptr;
  TLintrova* ed = nullptr;
};

// Records what a form unit's OnCommand receives and passes it on; the
// previous receiver is back when the spy goes.
class CommandSpy {
 public:
  using Sent = std::tuple<int, std::string, int>;
  explicit CommandSpy(TCommandEvent& Event) : FEvent(Event), FReal(Event) {
    TCommandEvent real = FReal;
    FEvent = TCommandEvent::FromFunction(
        [this, real](int id, const String& values, int valueI) {
          sent.emplace_back(id, values, valueI);
          real(id, values, valueI);
        });
  }
  ~CommandSpy() { FEvent = FReal; }
  CommandSpy(const CommandSpy&) = delete;
  CommandSpy& operator=(const CommandSpy&) = delete;
  std::vector<Sent> sent;

 private:
  TCommandEvent& FEvent;
  TCommandEvent FReal;
};

// A left click in the middle of the control (or at X, Y of it), pressed
// and released on the window that it is drawn on.
inline void ClickControl(TControl* C, int X = -1, int Y = -1) {
  if (X < 0) X = C->Width() / 2;
  if (Y < 0) Y = C->Height() / 2;
  HWND window;
  if (auto* w = dynamic_cast<TWinControl*>(C)) {
    window = w->Handle();
  } else {
    window = C->Parent()->Handle();
    X += C->Left();
    Y += C->Top();
  }
  SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(X, Y));
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(X, Y));
}

inline void DoubleClickControl(TWinControl* C) {
  const LPARAM at = MAKELPARAM(C->Width() / 2, C->Height() / 2);
  SendMessageA(C->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(C->Handle(), WM_LBUTTONUP, 0, at);
  SendMessageA(C->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageA(C->Handle(), WM_LBUTTONUP, 0, at);
}

// The user picks item Index of a drop-down list: the list's selection
// changes and it tells its parent.
inline void PickItem(TCustomComboBox* C, int Index) {
  HWND h = C->Handle();
  SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  SendMessageA(GetParent(h), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(h));
}

// Characters typed into a window, one WM_CHAR each ("\r" is Enter).
inline void TypeChars(HWND Window, const std::string& Text) {
  for (char ch : Text)
    SendMessageA(Window, WM_CHAR, static_cast<unsigned char>(ch), 1);
}

// The edit's text replaced as by typing over a selection of all of it (the
// edit reports the change; no key events).
inline void TypeText(HWND Edit, const std::string& Text) {
  SendMessageA(Edit, EM_SETSEL, 0, -1);
  SendMessageA(Edit, EM_REPLACESEL, TRUE,
               reinterpret_cast<LPARAM>(Text.c_str()));
}

}  // namespace dlg_test
