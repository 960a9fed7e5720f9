/*
 * Checks that MakeProp accepts a function object as getter, by publishing values kept in a member
 * object of a component and reading and writing them by property name.
 */
#include "platform/vcl/core/TypInfo.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/Exception.h"
#include "platform/vcl/core/TComponent.h"

namespace {

// A component whose published values live in a member object, as a
// control's live in the document it holds.
struct TSettings {
  int Width = 3;
  String Title = "none";
};

class THolder : public TComponent {
  VCL_DECLARE_CLASS(THolder)
 public:
  explicit THolder(TComponent* AOwner) : TComponent(AOwner) {}
  TSettings Settings;
  // Counts setter calls, proving that a write by name goes through SetWidth and not straight to
  // the field.
  int Sets = 0;
  void SetWidth(int W) {
    Settings.Width = W;
    ++Sets;
  }
  static void Describe(TMetaClass& C) {
    // The getter may be a lambda, but the setter must be a member function, because SetterArg
    // takes the value type from its signature. Title passes no setter, which makes it read-only.
    C.AddProp(MakeProp<THolder>(
        "Width", tkInteger, "Integer",
        [](const THolder& H) { return H.Settings.Width; }, &THolder::SetWidth));
    C.AddProp(MakeProp<THolder>(
        "Title", tkLString, "String",
        [](const THolder& H) -> const String& { return H.Settings.Title; }));
  }
};
VCL_DEFINE_CLASS_PROPS(THolder, TComponent, &THolder::Describe)

TEST(TypInfo, AFunctionObjectReadsWhatTheSetterWrites) {
  THolder h(nullptr);
  EXPECT_EQ(GetPropValue(&h, "Width").AsInteger(), 3);
  SetPropValue(&h, "Width", Variant(12));
  EXPECT_EQ(h.Sets, 1);
  EXPECT_EQ(h.Settings.Width, 12);
  EXPECT_EQ(GetPropValue(&h, "Width").AsInteger(), 12);

  h.Settings.Title = "kept";
  EXPECT_EQ(GetPropValue(&h, "Title").AsString(), "kept");
  EXPECT_TRUE(GetPropInfo(&h, "Title")->IsReadOnly());
}

TEST(TypInfo, AFunctionObjectGetterRefusesAnObjectOfAnotherClass) {
  TComponent other(nullptr);
  // Looked up through the class, so the getter can be handed an object that is no THolder; the
  // dynamic_cast in Self then fails and raises.
  const TPropInfo* info = GetPropInfo(THolder::StaticClass(), "Width");
  ASSERT_NE(info, nullptr);
  EXPECT_THROW(info->GetValue(&other), EInvalidCast);
}

}  // namespace
