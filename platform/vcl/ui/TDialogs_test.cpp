// Message boxes and the input query answered by posted messages: what the
// window shows, and what each way of closing it returns.
#include "platform/vcl/ui/TDialogs.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TButton.h"
#include "platform/vcl/ui/TForm.h"
#include "platform/vcl/ui/TStdCtrls.h"
#include "platform/vcl/ui/UiTestSupport.h"

namespace {

using ui_test::AnswerNextWindow;

// Each test runs between its own InitializeVclUi and FinalizeVclUi, so Application exists before a
// form or a query needs its message loop, and a test's local dialogs and answers are gone before
// the library is shut down.
class DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVclUi(); }
  void TearDown() override { FinalizeVclUi(); }
};

// MessageDlg does not return while its box is open, so the answer has to be set up before the
// call. Its callback runs during the call, stores what it sees in locals captured by reference,
// and the checks follow once the call has returned.
TEST_F(DialogsTest, MessageDlgCaptionsButtonsAndResults) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int Press;  // the dialog's button id
    const char* Caption;
    TModalResult Result;
  };
  // The mtCustom row expects the program's own file name as caption, so it holds only while the
  // test program is called vcl_ui_test.
  const Case cases[] = {
      {mtConfirmation, mbOKCancel, IDOK, "Confirm", mrOk},
      {mtConfirmation, mbOKCancel, IDCANCEL, "Confirm", mrCancel},
      {mtError, TMsgDlgButtons{mbOK}, IDOK, "Error", mrOk},
      {mtWarning, mbYesNoCancel, IDNO, "Warning", mrNo},
      {mtInformation, TMsgDlgButtons{mbYes, mbNo}, IDYES, "Information", mrYes},
      {mtCustom, mbAbortRetryIgnore, IDRETRY, "vcl_ui_test", mrRetry},
  };
  for (const Case& c : cases) {
    std::string caption, text;
    bool hasPressed = false;
    AnswerNextWindow answer([&](HWND w) {
      caption = ui_test::WindowText(w);
      text = ui_test::AllText(w);
      // GetDlgItem gives null for a button the box lacks, so this shows that the chosen button set
      // really holds the one asked for.
      hasPressed = GetDlgItem(w, c.Press) != nullptr;
      ui_test::PressDialogButton(w, c.Press);
    });
    EXPECT_EQ(MessageDlg("The macro M1 will be deleted", c.Type, c.Buttons, 0),
              c.Result)
        << c.Caption;
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(caption, c.Caption);
    EXPECT_TRUE(hasPressed) << c.Caption;
    EXPECT_NE(text.find("The macro M1 will be deleted"), std::string::npos);
  }
  // Closing the box without a button is its cancel.
  AnswerNextWindow answer([](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); });
  EXPECT_EQ(MessageDlg("Sure?", mtConfirmation, mbOKCancel), mrCancel);
}

TEST_F(DialogsTest, ShowMessageHasTheApplicationsTitle) {
  std::string caption, text;
  // ShowMessage returns nothing, so all that can be checked is what the callback saw. The button
  // is found by its caption here, not by its id.
  AnswerNextWindow answer([&](HWND w) {
    caption = ui_test::WindowText(w);
    text = ui_test::AllText(w);
    EXPECT_TRUE(ui_test::PressButton(w, "OK"));
  });
  ShowMessage("Macro directory is not specified");
  EXPECT_TRUE(answer.Answered());
  EXPECT_EQ(caption, "vcl_ui_test");
  EXPECT_NE(text.find("Macro directory is not specified"), std::string::npos);
}

// Answers queue up: two boxes in a row, each answered by its own callback.
TEST_F(DialogsTest, AnswersAreTakenInOrder) {
  // Both answers wait before the first box opens. That the second is still unanswered after box
  // "one" proves that a window uses up one answer only.
  AnswerNextWindow first(
      [](HWND w) { ui_test::PressDialogButton(w, IDCANCEL); });
  AnswerNextWindow second([](HWND w) { ui_test::PressDialogButton(w, IDOK); });
  EXPECT_EQ(MessageDlg("one", mtConfirmation, mbOKCancel), mrCancel);
  EXPECT_TRUE(first.Answered());
  EXPECT_FALSE(second.Answered());
  EXPECT_EQ(MessageDlg("two", mtConfirmation, mbOKCancel), mrOk);
  EXPECT_TRUE(second.Answered());
  EXPECT_NE(first.Window(), second.Window());
}

// A modal form's button opening a message box: the form's answer makes the
// answer of the box.
TEST_F(DialogsTest, NestedModalWindows) {
  // The button belongs to the form, so the delete at the end frees both, while the locals that
  // OnClick refers to still exist.
  auto* form = new TForm(Application);
  auto* b = new TButton(form);
  b->SetParent(form);
  b->SetCaption("&Delete");
  // The click runs OnClick first and gives the form its result afterwards. The order is: Delete
  // pressed, box opened, box answered with OK, inner set to mrOk, ShowModal ended with mrOk.
  b->SetModalResult(mrOk);
  TModalResult inner = mrNone;
  b->OnClick = TNotifyEvent::FromFunction([&](TObject*) {
    inner = MessageDlg("Delete?", mtConfirmation, mbOKCancel);
  });
  // Kept outside the form's callback, because a local in there would end with the callback and
  // could not be asked for Answered afterwards.
  std::unique_ptr<AnswerNextWindow> boxAnswer;
  AnswerNextWindow formAnswer([&](HWND w) {
    // Made only once the form's window has been taken by formAnswer, and before the press that
    // opens the box, so the next window is the box.
    boxAnswer = std::make_unique<AnswerNextWindow>(
        [](HWND box) { ui_test::PressDialogButton(box, IDOK); });
    EXPECT_TRUE(ui_test::PressButton(w, "Delete"));
  });
  // An assert, so that the test stops here instead of entering ShowModal with an answer that waits
  // for a new window.
  ASSERT_FALSE(form->HandleAllocated());  // made by ShowModal, answered
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(inner, mrOk);
  ASSERT_TRUE(boxAnswer);
  EXPECT_TRUE(boxAnswer->Answered());
  delete form;
}

TEST_F(DialogsTest, InputQueryAndInputBox) {
  struct Case {
    const char* Typed;  // null: leave the text
    int How;            // 0 OK button, 1 Cancel button, 2 Enter, 3 Escape,
                        // 4 closing the window
    bool Result;
    const char* Value;
  };
  // In the second row "Layer 2" is typed but Cancel pressed, so the value stays "Layer 1". The
  // last two rows tell null from empty: null leaves the preset text for OK to return, while ""
  // clears the edit and OK accepts the empty text.
  const Case cases[] = {
      {"Layer 2", 0, true, "Layer 2"},
      {"Layer 2", 1, false, "Layer 1"},
      {"typed", 2, true, "typed"},
      {"typed", 3, false, "Layer 1"},
      {"typed", 4, false, "Layer 1"},
      {nullptr, 0, true, "Layer 1"},
      {"", 0, true, ""},
  };
  for (const Case& c : cases) {
    std::string caption, text, shown;
    AnswerNextWindow answer([&](HWND w) {
      caption = ui_test::WindowText(w);
      text = ui_test::AllText(w);
      HWND edit = ui_test::FindChild(w, "TEdit");
      ASSERT_NE(edit, nullptr);
      // Read before typing, so it holds the text the query opened with.
      shown = ui_test::WindowText(edit);
      if (c.Typed) ui_test::TypeText(edit, c.Typed);
      switch (c.How) {
        case 0:
          EXPECT_TRUE(ui_test::PressButton(w, "OK"));
          break;
        case 1:
          EXPECT_TRUE(ui_test::PressButton(w, "Cancel"));
          break;
        case 2:
        case 3:
          // Posted to the edit, so the key passes through the modal loop as a real one would and
          // reaches the form's default or cancel button. The last argument is a repeat count of
          // one.
          PostMessageA(edit, WM_KEYDOWN, c.How == 2 ? VK_RETURN : VK_ESCAPE, 1);
          break;
        default:
          PostMessageA(w, WM_CLOSE, 0, 0);
          break;
      }
    });
    // Set anew for each case, so text accepted in one row cannot pass for the preset of the next.
    String value = "Layer 1";
    EXPECT_EQ(InputQuery("New Layer", "Enter Name for The layer", value),
              c.Result)
        << c.How;
    EXPECT_EQ(value, c.Value) << c.How;
    EXPECT_EQ(caption, "New Layer");
    EXPECT_EQ(shown, "Layer 1");
    EXPECT_NE(text.find("Enter Name for The layer"), std::string::npos);
  }
  {
    // The block ends this answer before the next one is made for the second InputBox.
    AnswerNextWindow answer([](HWND w) { ui_test::PressButton(w, "Cancel"); });
    EXPECT_EQ(InputBox("New Macro", "Enter a name for the new Macro", "Macro1"),
              "Macro1");
  }
  AnswerNextWindow answer([](HWND w) {
    ui_test::TypeText(ui_test::FindChild(w, "TEdit"), "Mine");
    ui_test::PressButton(w, "OK");
  });
  EXPECT_EQ(InputBox("New Macro", "Enter a name for the new Macro", "Macro1"),
            "Mine");
}

// The colour dialog opens on Color and the custom colours it kept, and
// only OK changes Color. The fully opened dialog's red, green and blue
// edits (706-708) set the colour as typed.
TEST_F(DialogsTest, ColorDialog) {
  // No owner: the dialog is a local and is destroyed by its scope.
  TColorDialog dialog(nullptr);
  dialog.SetFullOpen(true);
  dialog.SetColor(RGB(1, 2, 3));
  dialog.SetCustomColor(0, RGB(9, 9, 9));
  // Indexes run from 0 to 15, so 16 is the first one refused.
  EXPECT_THROW(dialog.SetCustomColor(16, 0), EListError);
  std::string shown;
  // Notes the three values on show before overwriting them, so shown tells what the dialog opened
  // with: "1,2,3" on the first run.
  auto type = [&](HWND w, const char* r, const char* g, const char* b) {
    shown = ui_test::WindowText(GetDlgItem(w, 706)) + "," +
            ui_test::WindowText(GetDlgItem(w, 707)) + "," +
            ui_test::WindowText(GetDlgItem(w, 708));
    ui_test::TypeText(GetDlgItem(w, 706), r);
    ui_test::TypeText(GetDlgItem(w, 707), g);
    ui_test::TypeText(GetDlgItem(w, 708), b);
  };
  {
    AnswerNextWindow answer([&](HWND w) {
      type(w, "10", "20", "30");
      ui_test::PressDialogButton(w, IDOK);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_TRUE(answer.Answered());
  }
  EXPECT_EQ(shown, "1,2,3");
  EXPECT_EQ(dialog.Color(), RGB(10, 20, 30));
  {
    AnswerNextWindow answer([&](HWND w) {
      type(w, "200", "0", "0");
      ui_test::PressDialogButton(w, IDCANCEL);
    });
    EXPECT_FALSE(dialog.Execute());
  }
  EXPECT_EQ(shown, "10,20,30");  // opened with the last choice
  EXPECT_EQ(dialog.Color(), RGB(10, 20, 30));
  // Slot 0 comes through both an accepted and a cancelled run unchanged.
  EXPECT_EQ(dialog.CustomColor(0), RGB(9, 9, 9));
}

// The font dialog opens on Font; OK takes the dialog's font, Cancel keeps
// the old one. Its face name box is control 1136; the faces it offers are
// the machine's, so the test takes one of them.
TEST_F(DialogsTest, FontDialog) {
  TFontDialog dialog(nullptr);
  // A name that no list should offer, so a Cancel that wrongly stored the dialog's face would
  // show.
  dialog.Font()->SetName("No Such Face");
  std::string offered;
  {
    AnswerNextWindow answer([&](HWND w) {
      char text[LF_FACESIZE] = {};
      // Takes entry 0 of the face list rather than the selected face, since the name asked for
      // need not select one.
      SendDlgItemMessageA(w, 1136, CB_GETLBTEXT, 0,
                          reinterpret_cast<LPARAM>(text));
      offered = text;
      ui_test::PressDialogButton(w, IDCANCEL);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(answer.Answered());
  }
  ASSERT_FALSE(offered.empty());
  EXPECT_EQ(dialog.Font()->Name(), "No Such Face");
  // From here the font is one the dialog can show. OK is pressed without touching anything, so
  // face, size 12, bold and red must all survive the way into the dialog and back.
  dialog.Font()->SetName(offered);
  dialog.Font()->SetSize(12);
  dialog.Font()->SetStyle(TFontStyles{fsBold});
  dialog.Font()->SetColor(clRed);
  std::string face;
  {
    AnswerNextWindow answer([&](HWND w) {
      face = ui_test::WindowText(GetDlgItem(w, 1136));
      ui_test::PressDialogButton(w, IDOK);
    });
    EXPECT_TRUE(dialog.Execute());
  }
  EXPECT_EQ(face, offered);
  EXPECT_EQ(dialog.Font()->Name(), offered);
  EXPECT_EQ(dialog.Font()->Size(), 12);
  EXPECT_TRUE(dialog.Font()->Style().Contains(fsBold));
  EXPECT_FALSE(dialog.Font()->Style().Contains(fsItalic));
  // Compared as plain RGB values, so it does not matter in which form the colour is stored.
  EXPECT_EQ(ColorToRGB(dialog.Font()->Color()), RGB(255, 0, 0));
}

}  // namespace
