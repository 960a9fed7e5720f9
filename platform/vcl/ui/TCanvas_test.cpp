// Canvas, bitmaps and image lists drawn in memory.
#include "platform/vcl/ui/TCanvas.h"

#include "platform/vcl/ui/TApplication.h"
#include "platform/vcl/ui/TBitmap.h"
#include "platform/vcl/ui/TImageList.h"

#include <gtest/gtest.h>

namespace {

// Starts the UI library before each test and shuts it down after, so the bitmaps and lists local
// to a test body are gone before FinalizeVclUi.
class CanvasTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeVclUi(); }
  void TearDown() override { FinalizeVclUi(); }
};

TEST_F(CanvasTest, FontChangesReachTheDeviceContext) {
  TBitmap bmp;
  bmp.SetSize(200, 50);
  TCanvas* c = bmp.Canvas();
  c->Font()->SetName("Tahoma");
  c->Font()->SetSize(8);
  int small = c->TextWidth("Hello");
  int smallHeight = c->TextHeight("gh");
  c->Font()->SetSize(16);  // frees the selected font: the canvas must reselect
  EXPECT_GT(c->TextWidth("Hello"), small);
  EXPECT_GT(c->TextHeight("gh"), smallHeight);
  c->Font()->SetStyle(TFontStyles{fsBold});
  EXPECT_TRUE(c->Font()->Style().Contains(fsBold));
  EXPECT_EQ(c->Font()->Size(), 16);
  // A negative height is the character height without internal leading. At 96 pixels per inch, 16
  // points give 16 * 96 / 72 = 21.3, so -21.
  EXPECT_EQ(c->Font()->Height(), -MulDiv(16, c->Font()->PixelsPerInch(), 72));
}

TEST_F(CanvasTest, PenBrushAndPixels) {
  TBitmap bmp;
  bmp.SetSize(20, 20);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(TRect(0, 0, 10, 10));
  c->Pen()->SetColor(clBlue);
  c->MoveTo(0, 15);
  // The line covers x 0 to 19, as LineTo leaves out its end point, yet the pen position moves to
  // (20, 15).
  c->LineTo(20, 15);
  EXPECT_EQ(c->Pixel(5, 5), RGB(255, 0, 0));
  // Outside the filled square and off the line, so this also checks that a new bitmap starts
  // white.
  EXPECT_EQ(c->Pixel(15, 5), RGB(255, 255, 255));
  EXPECT_EQ(c->Pixel(7, 15), RGB(0, 0, 255));
  EXPECT_EQ(c->PenPos(), TPoint(20, 15));
  // System colours resolve to their current RGB.
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect(0, 0, 20, 5));
  EXPECT_EQ(c->Pixel(1, 1), GetSysColor(COLOR_BTNFACE));
}

TEST_F(CanvasTest, ImageListDrawsTransparently) {
  TImageList list(nullptr);
  TBitmap pic;
  pic.SetSize(16, 16);
  // Fuchsia is the mask colour, leaving a green square from 4 to 11 in both directions as the
  // visible image.
  pic.Canvas()->Brush()->SetColor(clFuchsia);
  pic.Canvas()->FillRect(TRect(0, 0, 16, 16));
  pic.Canvas()->Brush()->SetColor(clGreen);
  pic.Canvas()->FillRect(TRect(4, 4, 12, 12));
  EXPECT_EQ(list.AddMasked(&pic, clFuchsia), 0);
  EXPECT_EQ(list.Count(), 1);

  TBitmap target;
  target.SetSize(40, 20);
  target.Canvas()->Brush()->SetColor(clYellow);
  target.Canvas()->FillRect(TRect(0, 0, 40, 20));
  list.Draw(target.Canvas(), 10, 2, 0);
  list.Draw(target.Canvas(), 30, 2, 5);  // no such image: nothing drawn
  // Image pixel (8, 8) lies in the green square; image pixel (1, 1), checked next, lies in the
  // fuchsia border and must show the yellow target.
  EXPECT_EQ(target.Canvas()->Pixel(10 + 8, 2 + 8), RGB(0, 128, 0));
  EXPECT_EQ(target.Canvas()->Pixel(10 + 1, 2 + 1),
            RGB(255, 255, 0));  // masked out
  // An image drawn at (30, 2) would cover this point, so yellow proves that index 5 drew nothing.
  EXPECT_EQ(target.Canvas()->Pixel(30 + 8, 2 + 8), RGB(255, 255, 0));
}

TEST_F(CanvasTest, BitmapFileThatIsNoBitmapIsRefused) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  String path = String(dir) + "canvas_test_not_a.bmp";
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written;
  // The signature is right, but six bytes are shorter than the 14-byte file header.
  WriteFile(h, "BMxxxx", 6, &written, nullptr);
  CloseHandle(h);
  TBitmap bmp;
  EXPECT_THROW(bmp.LoadFromFile(path), EInvalidGraphic);
  EXPECT_THROW(bmp.LoadFromFile(String(dir) + "no_such_file.bmp"),
               EInvalidGraphic);
  // Neither failed load may leave a picture behind.
  EXPECT_TRUE(bmp.Empty());
  DeleteFileA(path.c_str());
}

}  // namespace
