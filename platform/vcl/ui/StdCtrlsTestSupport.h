// The fixture of the standard controls' tests: a shown form to put them
// on, and keys, characters and clicks posted to a control's window and
// handled before the call returns.
#pragma once

#include <gtest/gtest.h>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TForm.h"

namespace ui_test {

class StdCtrlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    form = new TForm(Application);
    form->SetBounds(50, 50, 400, 300);
    form->Show();
  }
  void TearDown() override {
    delete form;
    FinalizeVclUi();
  }
  template <class T>
  T* Make(TWinControl* parent = nullptr) {
    auto* c = new T(form);
    c->SetParent(parent ? parent : form);
    return c;
  }
  static void Type(TWinControl* c, const char* text) {
    for (const char* p = text; *p; ++p)
      PostMessageA(c->Handle(), WM_CHAR, static_cast<unsigned char>(*p), 1);
    Application->ProcessMessages();
  }
  static void Key(TWinControl* c, WORD key) {
    PostMessageA(c->Handle(), WM_KEYDOWN, key, 1);
    Application->ProcessMessages();
  }
  static void Click(TWinControl* c) {
    PostMessageA(c->Handle(), BM_CLICK, 0, 0);
    Application->ProcessMessages();
  }
  TForm* form = nullptr;
};

}  // namespace ui_test
