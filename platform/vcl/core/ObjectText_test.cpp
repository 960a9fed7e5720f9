/*
 * Checks the text-to-binary conversion from three sides: the exact bytes for a small form, a round
 * trip in which the component reader rebuilds objects from the output, and the message and line
 * number of syntax errors. The tests share Convert, which runs the conversion over string streams
 * and returns the raw bytes. TBox exists for the round trip and offers a property for several
 * kinds of value.
 */
#include "platform/vcl/core/ObjectText.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TReader.h"
#include "platform/vcl/core/TStrings.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

String Convert(const String& Text) {
  TStringStream in(Text), out;
  ObjectTextToBinary(&in, &out);
  return out.DataString();
}

TEST(ObjectTextToBinary, EncodesTheBinaryFormByteForByte) {
  String got = Convert(
      "object Form1: TForm1\n"
      "  Left = 200\n"
      "  Tag = -70000\n"
      "  Caption = 'It''s'#13#10 +\n"
      "    'ok'\n"
      "  Visible = False\n"
      "  Anchors = [akLeft, akTop]\n"
      "  OnClick = Form1Click\n"
      "  Ratio = 1.5\n"
      "  object Button1: TButton\n"
      "  end\n"
      "end\n");
  // Pieces containing zero bytes pass an explicit length, because a plain literal would end at the
  // first zero. Literals are also split after some escapes: in "\x07" "Caption" the C would
  // otherwise be read as another hex digit. The Tag value -70000 is 0xFFFEEE90, so its bytes run
  // 90 EE FE FF.
  String want = String("TPF0") +
                "\x06TForm1"
                "\x05"
                "Form1" +
                "\x04Left" + String("\x03\xC8\x00", 3) + "\x03Tag" +
                String("\x04\x90\xEE\xFE\xFF", 5) +
                "\x07"
                "Caption" +
                "\x06\x08It's\r\nok" + "\x07Visible\x08" +
                "\x07"
                "Anchors" +
                "\x0B\x06"
                "akLeft"
                "\x05"
                "akTop" +
                String("\x00", 1) + "\x07OnClick" +
                "\x07\x0A"
                "Form1Click" +
                "\x05Ratio" + "\x05" +
                String("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F", 10) +
                String("\x00", 1) +
                "\x07TButton"
                "\x07"
                "Button1" +
                String("\x00\x00", 2) + String("\x00", 1);
  EXPECT_EQ(got, want);
}

class TBox : public TComponent {
  VCL_DECLARE_CLASS(TBox)
 public:
  explicit TBox(TComponent* AOwner) : TComponent(AOwner) {}
  TStrings* Items() const { return FItems.get(); }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  String Text() const { return FText; }
  void SetText(const String& v) { FText = v; }
  std::vector<Byte> Data;
  // Data is not among the properties in Describe, so it is read here. Returning false tells the
  // reader that the name isn't handled.
  bool ReadDefinedProperty(const String& Name, TReader& Reader) override {
    if (Name != "Data") return false;
    Data = Reader.ReadBinary();
    return true;
  }
  static void Describe(TMetaClass& C) {
    // Has no setter, so reading Items.Strings has to fill the list that TBox already owns.
    C.AddProp(MakeProp<TBox>("Items", tkClass, "TStrings", &TBox::Items));
    C.AddProp(MakeProp<TBox>("Ratio", tkFloat, "Double", &TBox::Ratio,
                             &TBox::SetRatio));
    C.AddProp(MakeProp<TBox>("Text", tkLString, "String", &TBox::Text,
                             &TBox::SetText));
  }

 private:
  std::unique_ptr<TStringList> FItems = std::make_unique<TStringList>();
  double FRatio = 0;
  String FText;
};
VCL_DEFINE_CLASS_PROPS(TBox, TComponent, &TBox::Describe)

TEST(ObjectTextToBinary, ReadsBackThroughTheReader) {
  // The binary form holds only the class name, so the reader needs TBox registered to create it.
  // The last line of the test undoes this.
  RegisterClasses({TBox::StaticClass()});
  String text =
      "object Box1: TBox\n"
      "  Items.Strings = (\n"
      "    'one'\n"
      "    'two')\n"
      "  Ratio = -2.25E2\n"
      "  Text = #65'b'#$43\n"
      "  Data = {0102FF\n 10}\n"
      "  object Box2: TBox\n"
      "    Tag = 3\n"
      "  end\n"
      "end";
  TStringStream bin(Convert(text));
  TComponent* root = bin.ReadComponent(nullptr);
  auto* box = dynamic_cast<TBox*>(root);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Name(), "Box1");
  ASSERT_EQ(box->Items()->Count(), 2);
  EXPECT_EQ(box->Items()->Strings(1), "two");
  // The text -2.25E2 arrives as a '-' symbol and a float token, and comes back as -225.
  EXPECT_EQ(box->Ratio(), -225);
  EXPECT_EQ(box->Text(), "AbC");
  EXPECT_EQ(box->Data, (std::vector<Byte>{1, 2, 255, 16}));
  ASSERT_EQ(box->ComponentCount(), 1);
  EXPECT_EQ(box->Components(0)->Tag(), 3);
  // The root was read with no owner, so the test frees it, and Box2 goes with it.
  Free(root);
  UnRegisterClass(TBox::StaticClass());
}

// Each case breaks one rule, and its message has to match in full. {123} fails because three
// digits don't make whole bytes.
TEST(ObjectTextToBinary, SyntaxErrorsNameTheLine) {
  struct Case {
    const char* Text;
    const char* Message;
  } cases[] = {
      {"thing Form1: TForm1\nend", "'object' expected on line 1"},
      {"object Form1: TForm1\n  Left 5\nend", "'=' expected on line 2"},
      {"object Form1: TForm1\n  Caption = 'abc\nend",
       "Unterminated string on line 2"},
      {"object Form1: TForm1\n  Data = {123}\nend",
       "Invalid binary value on line 2"},
      {"object Form1: TForm1\nend\nextra",
       "Text after the last 'end' on line 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      Convert(c.Text);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EParserError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

}  // namespace
