/*
 * Checks the component palette through its public calls, using small component classes declared
 * here. Each test fills pages with RegisterComponents and reads the result back through
 * PalettePages, PaletteClasses and PalettePageOf, with GetClass showing what reached the class
 * registry. Palette and class registry both outlive a single test, so the fixture resets the
 * palette before and after and takes the three main classes out of the registry afterwards.
 * Without that, a class left by one test would change what the next one sees.
 */
#include "platform/vcl/core/ComponentPalette.h"

#include <gtest/gtest.h>

#include "platform/vcl/core/TComponent.h"
#include "platform/vcl/core/TStrings.h"

namespace {

class TPalOne : public TComponent {
  VCL_DECLARE_CLASS(TPalOne)
 public:
  using TComponent::TComponent;
};
class TPalTwo : public TComponent {
  VCL_DECLARE_CLASS(TPalTwo)
 public:
  using TComponent::TComponent;
};
// Reaches TComponent only through TPalOne, so registering it covers indirect descent.
class TPalThree : public TPalOne {
  VCL_DECLARE_CLASS(TPalThree)
 public:
  using TPalOne::TPalOne;
};
VCL_DEFINE_CLASS(TPalOne, TComponent)
VCL_DEFINE_CLASS(TPalTwo, TComponent)
VCL_DEFINE_CLASS(TPalThree, TPalOne)

// Same name as TPalOne, another class.
namespace other {
// Exists to clash by name with the outer TPalOne. Its one registration is refused, which is why
// TearDown has no entry for it.
class TPalOne : public TComponent {
  VCL_DECLARE_CLASS(TPalOne)
 public:
  using TComponent::TComponent;
};
VCL_DEFINE_CLASS(TPalOne, TComponent)
}  // namespace other

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearPalette(); }
  void TearDown() override {
    ClearPalette();
    // ClearPalette leaves the class registry alone, so the classes are removed one by one.
    // RefusedCallsPlaceNothing relies on this when it expects GetClass("TPalTwo") to be nil.
    for (TClass c : {TPalOne::StaticClass(), TPalTwo::StaticClass(),
                     TPalThree::StaticClass()})
      UnRegisterClass(c);
  }
};

TEST_F(PaletteTest, PagesAndClassesKeepTheirRegistrationOrder) {
  RegisterComponents("Second", {TPalTwo::StaticClass()});
  RegisterComponents("First",
                     {TPalThree::StaticClass(), TPalOne::StaticClass()});
  // A later call appends to its page; a class given again stays where it is.
  RegisterComponents("Second",
                     {TPalTwo::StaticClass(), TPalTwo::StaticClass()});
  EXPECT_EQ(PalettePages(), (std::vector<String>{"Second", "First"}));
  EXPECT_EQ(
      PaletteClasses("First"),
      (std::vector<TClass>{TPalThree::StaticClass(), TPalOne::StaticClass()}));
  EXPECT_EQ(PaletteClasses("Second"),
            (std::vector<TClass>{TPalTwo::StaticClass()}));
  EXPECT_TRUE(PaletteClasses("first").empty());  // page names are exact
  EXPECT_EQ(PalettePageOf(TPalOne::StaticClass()), "First");
  EXPECT_EQ(PalettePageOf(TComponent::StaticClass()), "");
  // The form reader finds what is on the palette.
  EXPECT_EQ(GetClass("tpalthree"), TPalThree::StaticClass());
}

// Every refused list starts with the acceptable TPalTwo. If classes were entered before the whole
// list had been checked, the final expectations would find TPalTwo or a page "Second".
TEST_F(PaletteTest, RefusedCallsPlaceNothing) {
  RegisterComponents("First", {TPalOne::StaticClass()});
  EXPECT_THROW(RegisterComponents("", {TPalTwo::StaticClass()}),
               EComponentError);
  EXPECT_THROW(RegisterComponents("Second", {TPalTwo::StaticClass(), nullptr}),
               EComponentError);
  EXPECT_THROW(RegisterComponents("Second", {TPalTwo::StaticClass(),
                                             TStringList::StaticClass()}),
               EComponentError);
  EXPECT_THROW(RegisterComponents(
                   "Second", {TPalTwo::StaticClass(), TPalOne::StaticClass()}),
               EComponentError);
  EXPECT_THROW(RegisterComponents("Second", {TPalTwo::StaticClass(),
                                             other::TPalOne::StaticClass()}),
               EInvalidOperation);
  EXPECT_EQ(PalettePages(), (std::vector<String>{"First"}));
  EXPECT_EQ(GetClass("TPalTwo"), nullptr);
}

TEST_F(PaletteTest, ClearingEmptiesThePaletteButNotTheClassRegistry) {
  RegisterComponents("First", {TPalOne::StaticClass()});
  ClearPalette();
  EXPECT_TRUE(PalettePages().empty());
  EXPECT_EQ(GetClass("TPalOne"), TPalOne::StaticClass());
  // A class may sit on one page only, so this call would throw if ClearPalette had kept the old
  // placement on "First".
  RegisterComponents("Other", {TPalOne::StaticClass()});
  EXPECT_EQ(PalettePageOf(TPalOne::StaticClass()), "Other");
}

}  // namespace
