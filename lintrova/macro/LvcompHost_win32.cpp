/*
 * Shows messages and dialogs with the Windows API, unless a hook answers first. HostMessageDlg
 * maps the buttons asked for to one of the fixed message box styles. HostInputQuery builds a
 * dialog template in memory, word by word, and runs it with InputProc, which fills the edit field
 * and copies its text back on OK. Both sides share an InputState, passed through the dialog's
 * creation parameter.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include "lintrova/macro/LvcompHost.h"

void ShowMacroMessage(const std::string& text) {
  if (MacroMessageHook) {
    MacroMessageHook(text);
    return;
  }
  MessageBoxA(GetActiveWindow(), text.c_str(), "", MB_OK);
}

namespace {

bool Has(const std::vector<int>& buttons, int b) {
  return std::find(buttons.begin(), buttons.end(), b) != buttons.end();
}

}  // namespace

// The platform's message box offers fixed sets of buttons: the smallest set
// that holds the buttons asked for. Its results (IDOK 1 ... IDNO 7) are the
// modal results of the same buttons.
int HostMessageDlg(const std::string& text, int type,
                   const std::vector<int>& buttons, int, int) {
  if (MessageDlgHook) return MessageDlgHook(text, type, buttons);
  // The order gives each name its mb number, so it must not change.
  enum { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };
  UINT style = MB_OK;
  // The first match wins, and the box may show more than was asked: {mbYes, mbCancel} gives Yes,
  // No and Cancel. Buttons not tested here fall back to OK.
  if (Has(buttons, mbYes) || Has(buttons, mbNo))
    style = Has(buttons, mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
  else if (Has(buttons, mbAbort) || Has(buttons, mbIgnore))
    style = MB_ABORTRETRYIGNORE;
  else if (Has(buttons, mbRetry))
    style = MB_RETRYCANCEL;
  else if (Has(buttons, mbCancel))
    style = MB_OKCANCEL;
  static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION,
                               MB_ICONQUESTION, 0};
  // Type 4 adds no icon, and a number outside the table is ignored.
  if (type >= 0 && type < 5) style |= icons[type];
  return MessageBoxA(GetActiveWindow(), text.c_str(), "", style);
}

namespace {

// A dialog built in memory: prompt, edit, OK and Cancel.
struct InputState {
  std::string* value;
};

INT_PTR CALLBACK InputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // Only WM_INITDIALOG brings the pointer, so it is stored in the dialog for the later
      // WM_COMMAND.
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      auto* st = reinterpret_cast<InputState*>(lp);
      SetDlgItemTextA(dlg, 100, st->value->c_str());
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        auto* st =
            reinterpret_cast<InputState*>(GetWindowLongPtrA(dlg, DWLP_USER));
        char buf[4096];
        GetDlgItemTextA(dlg, 100, buf, sizeof buf);
        *st->value = buf;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Windows expects each item of a template on a 4-byte boundary. The units are 2 bytes, so an odd
// count needs one more: 13 words (26 bytes) become 14 (28 bytes).
void Align4(std::vector<WORD>& t) {
  if (t.size() % 2) t.push_back(0);
}

void Text(std::vector<WORD>& t, const std::string& s) {
  for (unsigned char c : s) t.push_back(c);  // Windows-1252 below 0x80
  t.push_back(0);
}

void Item(std::vector<WORD>& t, DWORD style, short x, short y, short cx,
          short cy, WORD id, WORD cls, const std::string& text) {
  Align4(t);
  const DWORD s = style | WS_CHILD | WS_VISIBLE;
  t.push_back(LOWORD(s));
  t.push_back(HIWORD(s));
  t.push_back(0);  // extended style
  t.push_back(0);
  for (short v : {x, y, cx, cy}) t.push_back(static_cast<WORD>(v));
  t.push_back(id);
  // Says that the next word is the number of a predefined window class and not the text of a class
  // name.
  t.push_back(0xFFFF);
  t.push_back(cls);
  Text(t, text);
  t.push_back(0);  // no creation data
}

}  // namespace

bool HostInputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) {
  if (InputQueryHook) return InputQueryHook(caption, prompt, value);
  std::vector<WORD> t;
  const DWORD style = DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP |
                      WS_CAPTION | WS_SYSMENU;
  t.push_back(LOWORD(style));
  t.push_back(HIWORD(style));
  t.push_back(0);
  t.push_back(0);
  // Must equal the number of Item calls below.
  t.push_back(4);  // items
  for (short v : {0, 0, 200, 70}) t.push_back(static_cast<WORD>(v));
  t.push_back(0);  // menu
  t.push_back(0);  // class
  Text(t, caption);
  // The font size and name are expected here because style contains DS_SETFONT.
  t.push_back(8);
  Text(t, "MS Sans Serif");
  Item(t, SS_LEFT, 7, 7, 186, 10, 101, 0x0082, prompt);
  // The id 100 is the one InputProc uses to fill and read the field.
  Item(t, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 20, 186, 12, 100, 0x0081,
       "");
  Item(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 46, 60, 14, IDOK, 0x0080, "OK");
  Item(t, BS_PUSHBUTTON | WS_TABSTOP, 130, 46, 60, 14, IDCANCEL, 0x0080,
       "Cancel");
  // The dialog edits a copy, so value stays as it was after Cancel or when the dialog can't be
  // created, which returns -1.
  std::string edited = value;
  InputState st{&edited};
  const INT_PTR r = DialogBoxIndirectParamA(
      GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(t.data()),
      GetActiveWindow(), InputProc, reinterpret_cast<LPARAM>(&st));
  if (r != IDOK) return false;
  value = edited;
  return true;
}
