// Answering the system file dialogs in tests, by messages: from a DoShow
// override or an OnShow handler of a TOpenDialog (DialogHandle() is the
// dialog then), or from a window hook that sees the dialog appear. The
// dialog's modal loop handles the posted press after the handler returns.
#pragma once

#include <windows.h>

#include <dlgs.h>

#include "platform/vcl/core/SysTypes.h"

namespace ui_test {

// Types Name into the file name box and presses OK. Several names are
// given quoted: "\"a.txt\" \"b.txt\"".
inline void ConfirmFileDialog(HWND Dialog, const String& Name) {
  HWND box = GetDlgItem(Dialog, cmb13);
  if (!box) box = GetDlgItem(Dialog, edt1);
  SetWindowTextA(box, Name.c_str());
  PostMessageA(Dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

inline void CancelFileDialog(HWND Dialog) {
  PostMessageA(Dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace ui_test
