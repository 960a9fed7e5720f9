/*
 * Tests the font through its public interface: the order of its notifications, assignment, the
 * conversion between points and pixels, and loading from form text. Listen() records the
 * notifications as strings, so a test can compare both their number and their order. The last test
 * takes the whole route from text to binary form to a live component that owns a font.
 */
#include "platform/vcl/graphics/TGraphicsObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/core/ObjectText.h"
#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TStream.h"
#include "platform/vcl/core/TypInfo.h"

namespace {

using TLog = std::vector<std::string>;

// Logs the font's two notifications in order; Log must outlive Font.
void Listen(TFont& Font, TLog& Log) {
  Font.OnChange = [&Log] { Log.push_back("change"); };
  Font.OnChanged = [&Log] { Log.push_back("changed"); };
}

TEST(Font, AttributeChangesNotifyBeforeAndAfterTheHandleGoes) {
  const TLog both = {"change", "changed"};
  TLog log;
  TFont font;
  Listen(font, log);
  font.SetName("MS Sans Serif");  // the default: nothing changes
  // Eight points convert to the height the constructor computed, so SetHeight() sees no difference
  // and returns early.
  font.SetSize(8);
  font.SetStyle(TFontStyles());
  font.SetCharset(1);
  EXPECT_EQ(log, TLog());
  font.SetName("Arial");
  EXPECT_EQ(log, both);
  log.clear();
  font.SetSize(12);
  EXPECT_EQ(log, both);
  log.clear();
  // The colour is not part of the window system's font: no handle goes.
  font.SetColor(clRed);
  EXPECT_EQ(log, TLog{"changed"});

  // Declared before the font because the font's destructor still writes to it through OnChange.
  TLog last;
  auto gone = std::make_unique<TFont>();
  Listen(*gone, last);
  gone.reset();
  EXPECT_EQ(last, TLog{"change"});
}

TEST(Font, AssignCopiesEveryAttributeOnce) {
  TFont from;
  from.SetName("Arial");
  from.SetSize(14);
  from.SetColor(clBlue);
  from.SetStyle(TFontStyles{fsBold, fsStrikeOut});
  from.SetCharset(204);
  TLog log;
  TFont to;
  Listen(to, log);
  // The cast selects the virtual overload, which recognises the font at run time and forwards to
  // the typed one.
  to.Assign(static_cast<TPersistent*>(&from));
  EXPECT_EQ(log, (TLog{"change", "changed"}));
  EXPECT_EQ(to.Name(), "Arial");
  EXPECT_EQ(to.Size(), 14);
  EXPECT_EQ(to.Height(), from.Height());
  EXPECT_EQ(to.Color(), clBlue);
  EXPECT_EQ(to.Style(), (TFontStyles{fsBold, fsStrikeOut}));
  EXPECT_EQ(to.Charset(), 204);

  TComponent other(nullptr);
  EXPECT_THROW(to.Assign(&other), EConvertError);
}

// Sizes in points survive the trip through pixels at the build's screen.
TEST(Font, SizeRoundTripsThroughHeight) {
  TFont font;
  EXPECT_EQ(font.Size(), 8);
  // At 96 pixels per inch, rounding to a whole pixel moves a size by at most 3/8 point, which the
  // way back rounds off: 10 points give 13 pixels, 13 pixels give 9.75, and that reads as 10.
  for (int points = 1; points <= 200; ++points) {
    font.SetSize(points);
    ASSERT_LT(font.Height(), 0);
    ASSERT_EQ(font.Size(), points);
  }
}

// A control that publishes its font, as the form files of the drawing's
// dialogs write it.
class TLettered : public TComponent {
  VCL_DECLARE_CLASS(TLettered)
 public:
  explicit TLettered(TComponent* AOwner) : TComponent(AOwner) {}
  TFont* Font() const { return FFont.get(); }
  static void Describe(TMetaClass& C) {
    // The property has a getter and no setter, so form text changes the font the component already
    // owns instead of replacing it.
    C.AddProp(MakeProp<TLettered>("Font", tkClass, "TFont", &TLettered::Font));
  }

 private:
  std::unique_ptr<TFont> FFont = std::make_unique<TFont>();
};
VCL_DEFINE_CLASS_PROPS(TLettered, TComponent, &TLettered::Describe)

TEST(Font, FormFilesSetThePublishedAttributes) {
  // The reader creates the component from the class name in the text, so the class has to be
  // registered first.
  RegisterClasses({TLettered::StaticClass()});
  TStringStream text(
      "object Lettered1: TLettered\n"
      "  Font.Charset = 204\n"
      "  Font.Color = 255\n"
      "  Font.Name = 'Arial'\n"
      "  Font.Size = 12\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "end");
  TMemoryStream form;
  ObjectTextToBinary(&text, &form);
  // Writing leaves the position at the end of the data; the reader has to start from the
  // beginning.
  form.SetPosition(0);
  std::unique_ptr<TComponent, void (*)(TObject*)> root(
      form.ReadComponent(nullptr), &Free);
  auto* lettered = dynamic_cast<TLettered*>(root.get());
  ASSERT_NE(lettered, nullptr);
  const TFont& font = *lettered->Font();
  EXPECT_EQ(font.Charset(), 204);
  // The lowest byte of a colour is red, so 255 in the text is clRed.
  EXPECT_EQ(font.Color(), clRed);
  EXPECT_EQ(font.Name(), "Arial");
  EXPECT_EQ(font.Size(), 12);
  EXPECT_EQ(font.Style(), (TFontStyles{fsBold, fsItalic}));
  UnRegisterClass(TLettered::StaticClass());
}

}  // namespace
