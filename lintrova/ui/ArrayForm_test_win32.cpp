// The rows-and-columns form on its own: its look and its key filter.
#include "lintrova/ui/ArrayForm.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/TApplication.h"

namespace {

class TableFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(main);
    // Owned by main, so the fixture does not delete it.
    form = new TTableForm(main);
    // A change handler's error would otherwise wait in a message box.
    Application->OnException = TExceptionEvent::FromFunction(
        [this](TObject*, const Exception&) { ++errors; });
  }
  void TearDown() override { FinalizeVclUi(); }
  TForm* main = nullptr;
  TTableForm* form = nullptr;
  int errors = 0;
};

TEST_F(TableFormTest, LaysOutItsControls) {
  EXPECT_EQ(form->Caption(), "Rectangular Object Array");
  EXPECT_EQ(form->BorderStyle(), bsDialog);
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_EQ(form->ClientWidth(), 256);
  EXPECT_EQ(form->ClientHeight(), 120);
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  EXPECT_EQ(form->Label1->Caption(), "Number of Rows");
  EXPECT_EQ(form->Label2->Caption(), "Number of Columns");
  EXPECT_EQ(form->Button1->Caption(), "&OK");
  EXPECT_EQ(form->Button2->Caption(), "&CANCEL");
  EXPECT_LT(form->Label1->Top(), form->Edit1->Top());
  EXPECT_LT(form->Label2->Top(), form->Edit2->Top());
}

TEST_F(TableFormTest, KeepsDigitsAndAFewOtherCharacters) {
  // Starts at 1 because 0 is the value that marks a discarded key. Where char is signed, codes
  // from 128 up turn negative in the cast; they fall outside the digit range and are expected to
  // be discarded like other unlisted characters.
  for (int c = 1; c < 256; ++c) {
    char key = static_cast<char>(c);
    form->Edit1KeyPress(form->Edit1, key);
    const bool kept = (c >= '0' && c <= '9') || c == '.' || c == 13 || c == 8 ||
                      c == '(' || c == '&' || c == '%' || c == '\'';
    EXPECT_EQ(key, kept ? static_cast<char>(c) : '\0') << "character " << c;
  }
}

TEST_F(TableFormTest, EditsWriteRowsAndColumns) {
  // Both start at 9, so the 12 and the 0 checked below can only come from the change handlers.
  ArrayForm::rows = ArrayForm::cols = 9;
  form->Edit1->SetText("12");
  // The handler is also called directly, so the result does not depend on SetText firing the
  // change event.
  form->Edit1Change(form->Edit1);
  form->Edit2->SetText("");
  form->Edit2Change(form->Edit2);
  EXPECT_EQ(ArrayForm::rows, 12);
  EXPECT_EQ(ArrayForm::cols, 0);
  try {
    form->Edit2->SetText("(");  // the change raises, or reports it
  } catch (const EConvertError&) {
  }
  // ReadCount throws before the assignment to cols takes place, which is why the 0 from the empty
  // edit is still there afterwards.
  EXPECT_THROW(form->Edit2Change(form->Edit2), EConvertError);
  EXPECT_EQ(ArrayForm::cols, 0);
}

}  // namespace
