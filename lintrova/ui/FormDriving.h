// Helpers of the dialog tests: an editor control on a host form, and the
// user's input to a dialog form's controls as the window messages the
// system delivers for it (clicks, typed characters, list picks, tabs).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "lintrova/control/Lintrova.h"
#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TComboBox.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TTabControl.h"

namespace form_driving {

// An editor that counts its repaints.
class TCountingEditor : public TLintrova {
 public:
  using TLintrova::TLintrova;
  int Refreshes = 0;
  void Refresh() override {
    ++Refreshes;
    TLintrova::Refresh();
  }
};

class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(host);
    host->SetBounds(0, 0, 640, 480);
    cad = new TCountingEditor(host);
    cad->SetBounds(0, 0, 600, 440);
    cad->SetParent(host);
    host->Show();
    Application->ProcessMessages();
  }
  void TearDown() override { FinalizeVclUi(); }

  // Every block of layer 0 (the base layer), in z-order.
  const std::vector<TBlockObj*>& Blocks() { return cad->Layers()[0]->Blocks; }
  // The bounds of all blocks of layer 0 (Top the largest y).
  TRect UnionOfBlocks() {
    TRect u = Blocks().at(0)->GetBounds();
    for (TBlockObj* b : Blocks()) {
      TRect r = b->GetBounds();
      u.Left = std::min(u.Left, r.Left);
      u.Right = std::max(u.Right, r.Right);
      u.Top = std::max(u.Top, r.Top);
      u.Bottom = std::min(u.Bottom, r.Bottom);
    }
    return u;
  }

  TForm* host = nullptr;
  TCountingEditor* cad = nullptr;
};

// A left click in the middle of the control: a windowed control gets the
// press and release itself, a graphic one through its parent's window.
inline void Click(TControl* C) {
  auto* w = dynamic_cast<TWinControl*>(C);
  HWND target = w ? w->Handle() : C->Parent()->Handle();
  int x = C->Width() / 2, y = C->Height() / 2;
  if (!w) {
    x += C->Left();
    y += C->Top();
  }
  PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Application->ProcessMessages();
}

// The characters as typed into the focused window C.
inline void Type(TWinControl* C, const std::string& Text) {
  for (char ch : Text)
    PostMessageA(C->Handle(), WM_CHAR, static_cast<unsigned char>(ch), 1);
  Application->ProcessMessages();
}

// The user picks item I of the combo's list: the list selects it and the
// combo tells its parent.
inline void Pick(TCustomComboBox* C, int I) {
  HWND h = C->Handle();
  SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(I), 0);
  SendMessageA(GetParent(h), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(h), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(h));
  Application->ProcessMessages();
}

// A click on tab I.
inline void ClickTab(TTabControl* T, int I) {
  TRect r = T->TabRect(I);
  const LPARAM at = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  PostMessageA(T->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(T->Handle(), WM_LBUTTONUP, 0, at);
  Application->ProcessMessages();
}

}  // namespace form_driving
