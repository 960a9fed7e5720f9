// The package library as a host meets it: loaded by path, its entries
// found by their undecorated names, started, registered and stopped.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using Proc = void(__stdcall*)();
using PaletteProc = int(__stdcall*)(char*, int);

// Each test loads the library named by the environment variable QBX_LINTROVAPACK_DLL and frees it
// afterwards, looking entries up as it needs them.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("QBX_LINTROVAPACK_DLL");
    ASSERT_NE(path, nullptr);
    lib_ = LoadLibraryA(path);
    ASSERT_NE(lib_, nullptr) << path;
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp has failed, and lib_ is then still null.
    if (lib_) FreeLibrary(lib_);
  }
  template <class T>
  T Entry(const char* name) {
    // The step through void* also lets T be void* itself, for tests that only ask whether a name
    // is exported.
    return reinterpret_cast<T>(
        reinterpret_cast<void*>(GetProcAddress(lib_, name)));
  }
  std::string Palette() {
    auto get = Entry<PaletteProc>("GetPalette");
    // The first call only measures. The 0x7f fill makes the later check of text[n] prove that the
    // library wrote the terminating zero.
    const int n = get(nullptr, 0);
    std::string text(n + 1, '\x7f');
    EXPECT_EQ(get(text.data(), n + 1), n);
    EXPECT_EQ(text[n], '\0');
    text.resize(n);
    return text;
  }
  HMODULE lib_ = nullptr;
};

TEST_F(PackageTest, RegisterPlacesTheComponentsOnTheirPages) {
  for (const char* name : {"Initialize", "Finalize", "Register", "GetPalette"})
    ASSERT_NE(Entry<void*>(name), nullptr) << name;
  Entry<Proc>("Initialize")();
  // Still empty after Initialize: the pages come from Register alone.
  EXPECT_EQ(Palette(), "");
  Entry<Proc>("Register")();
  EXPECT_EQ(Palette(),
            "LintrovaBars=TLVDock,TLVAlignBar,TLVToolsBar,TLVTransformBar,"
            "TLVModifyBar,TLVFileBar,TLVEditBar,TLVArrangeBar\r\n"
            "LintrovaDialogs=TLVAlignDlg,TLVModifyDlg,TLVLayerDlg,"
            "TLVOptionsDlg,TLVPageDlg,TLVTransformDlg,TLVMacroDialog,"
            "TLVBlockDlg,TLVOpenDialog,TLVSaveDialog\r\n"
            "Lintrova=TLVDrawing,TLintrova\r\n");
  // A short buffer gets what fits and its terminating zero.
  char small[6];
  // Six bytes hold five characters and the zero, yet the result is the full length.
  EXPECT_GT(Entry<PaletteProc>("GetPalette")(small, sizeof small), 6);
  EXPECT_STREQ(small, "Lintr");
  Entry<Proc>("Finalize")();
}

TEST_F(PackageTest, CarriesTheGlyphsOfEveryUnit) {
  for (const char* glyph : {"SNP1", "SNP6"})
    EXPECT_NE(FindResourceA(lib_, glyph, RT_BITMAP), nullptr) << glyph;
}

}  // namespace
