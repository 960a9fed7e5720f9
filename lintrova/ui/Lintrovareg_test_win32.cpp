/*
 * Checks that registering the package's components fills the palette pages and makes each class
 * findable by name. kPalette holds the expected pages and classes in order, and the test compares
 * whole lists after registering twice, so a missing, extra, doubled or moved entry fails it.
 */
#include "lintrova/ui/Lintrovareg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/core/ComponentPalette.h"

namespace {

struct PageSpec {
  const char* Page;
  std::vector<std::string> Classes;
};

// The palette as the package defines it.
const std::vector<PageSpec> kPalette = {
    {"LintrovaBars",
     {"TLVDock", "TLVAlignBar", "TLVToolsBar", "TLVTransformBar",
      "TLVModifyBar", "TLVFileBar", "TLVEditBar", "TLVArrangeBar"}},
    {"LintrovaDialogs",
     {"TLVAlignDlg", "TLVModifyDlg", "TLVLayerDlg", "TLVOptionsDlg",
      "TLVPageDlg", "TLVTransformDlg", "TLVMacroDialog", "TLVBlockDlg",
      "TLVOpenDialog", "TLVSaveDialog"}},
    {"Lintrova", {"TLVDrawing", "TLintrova"}},
};

std::vector<std::string> NamesOn(const String& page) {
  std::vector<std::string> names;
  for (TClass c : PaletteClasses(page)) names.push_back(c->ClassName());
  return names;
}

TEST(Lintrovareg, RegisterFillsTheThreePagesInOrder) {
  // The palette is shared state, so it is emptied before and after the test; pages left by other
  // code would upset the comparison of PalettePages.
  ClearPalette();
  Lintrovareg::Register();
  Lintrovareg::Register();  // a second installation places nothing twice
  std::vector<String> pages;
  for (const PageSpec& p : kPalette) pages.push_back(p.Page);
  EXPECT_EQ(PalettePages(), pages);
  for (const PageSpec& p : kPalette) {
    EXPECT_EQ(NamesOn(p.Page), p.Classes) << p.Page;
    // Form files can name every component on the palette.
    for (const std::string& c : p.Classes) EXPECT_NE(GetClass(c), nullptr) << c;
  }
  ClearPalette();
}

}  // namespace
