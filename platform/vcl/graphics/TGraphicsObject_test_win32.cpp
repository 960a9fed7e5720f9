#include <windows.h>

#include <gtest/gtest.h>

#include "platform/vcl/graphics/TGraphicsObject.h"

namespace {

// A canvas selects a stock font in OnChange: the handle it had selected is
// still a live font then, and the next Handle() has the new attributes.
TEST(FontHandle, LivesUntilTheListenerHasLetGo) {
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  HFONT old = font.Handle();
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(font.Handle(), old);  // kept while nothing changes
  DWORD seen = 0;
  font.OnChange = [&] { seen = GetObjectType(old); };
  font.SetStyle(TFontStyles{fsItalic});
  EXPECT_EQ(seen, static_cast<DWORD>(OBJ_FONT));
  LOGFONTA lf;
  ASSERT_EQ(GetObjectA(font.Handle(), sizeof lf, &lf),
            static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, font.Height());
  EXPECT_TRUE(lf.lfItalic);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(font.PixelsPerInch(), GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(nullptr, screen);
}

}  // namespace
