// The style combo boxes on a real form: their items and selections, and
// the pictures they draw, read back from a bitmap that the form's
// WM_DRAWITEM reflection hands to the box.
#include "lintrova/ui/StyleCombos.h"

#include <gtest/gtest.h>

#include "platform/vcl/ui/ColorIdents.h"
#include "platform/vcl/ui/TApplication.h"

namespace {

constexpr int kW = 100, kH = 18;
constexpr std::uint32_t kBlack = 0x000000;

// Every test gets its own form and a 100 x 18 bitmap; boxes are made on that form, and their items
// are drawn into the bitmap and judged by pixel values.
class ComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeVclUi();
    Application->CreateForm(form);
    form->SetBounds(60, 60, 300, 200);
    form->Show();
    shot.SetSize(kW, kH);
  }
  void TearDown() override { FinalizeVclUi(); }

  template <class T>
  T* Make() {
    auto* c = new T(form);
    c->SetBounds(10, 10, 150, 24);
    c->SetParent(form);
    c->SetColor(clWhite);
    return c;
  }
  // Item Index drawn into the bitmap by way of the form.
  void DrawVia(TCustomComboBox* box, int Index, TRect R = TRect(0, 0, kW, kH)) {
    // White first, so that pixels left by an earlier DrawVia can't be counted for this item.
    shot.Canvas()->Brush()->SetColor(clWhite);
    shot.Canvas()->FillRect(TRect(0, 0, kW, kH));
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.itemID = static_cast<UINT>(Index);
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = box->Handle();
    d.hDC = shot.Canvas()->Handle();
    d.rcItem = ToRECT(R);
    // The form is sent the message because Windows sends WM_DRAWITEM to the parent of an
    // owner-drawn control; hwndItem tells it which box is meant.
    SendMessageA(form->Handle(), WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&d));
    // GDI may still hold batched calls; without the flush At could read the bitmap's memory before
    // they reach it.
    GdiFlush();
  }
  // Rows are stored top first, kW pixels each; the mask drops the high byte and leaves 0x00RRGGBB.
  std::uint32_t At(int x, int y) { return shot.Bits()[y * kW + x] & 0xFFFFFF; }
  int BlackInRow(int y, int x0 = 0, int x1 = kW) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += At(x, y) == kBlack;
    return n;
  }

  TForm* form = nullptr;
  TBitmap shot;
};

TEST_F(ComboTest, ItemsAndSelections) {
  auto* pen = Make<TPenStyleCombo>();
  auto* row = Make<TRowCombo>();
  auto* brush = Make<TBrushStyleCombo>();
  auto* width = Make<TPenWidthCombo>();
  auto* colour = Make<TColorCombo>();
  for (TCustomComboBox* c :
       {static_cast<TCustomComboBox*>(pen), static_cast<TCustomComboBox*>(row),
        static_cast<TCustomComboBox*>(brush),
        static_cast<TCustomComboBox*>(width),
        static_cast<TCustomComboBox*>(colour)}) {
    c->HandleNeeded();
    EXPECT_EQ(c->ItemIndex(), 0);
    c->SetStyle(csDropDown);
    EXPECT_EQ(c->Style(), csOwnerDrawFixed);
    EXPECT_TRUE(GetWindowLongA(c->Handle(), GWL_STYLE) & CBS_OWNERDRAWFIXED);
  }
  EXPECT_EQ(pen->ItemCount(), 6);
  EXPECT_EQ(row->ItemCount(), 7);
  EXPECT_EQ(brush->ItemCount(), 8);
  pen->SetSelection(psDashDot);
  EXPECT_EQ(pen->Selection(), psDashDot);
  pen->SetSelection(psInsideFrame);  // no item of its own
  EXPECT_EQ(pen->ItemIndex(), -1);
  row->SetSelection(rsBothLight);
  EXPECT_EQ(row->Selection(), rsBothLight);
  brush->SetSelection(bsDiagCross);
  EXPECT_EQ(brush->Selection(), bsDiagCross);

  // Widths start at 1 and indexes at 0: width 3 is index 2, and no selection, -1, reads back as
  // width 0.
  width->SetSelection(3);
  EXPECT_EQ(width->Text(), "3");
  width->SetItemIndex(-1);
  EXPECT_EQ(width->Selection(), 0);

  ASSERT_EQ(colour->ItemCount(), 20);
  EXPECT_EQ(colour->Item(15), "clSilver");  // light gray
  EXPECT_EQ(colour->Item(16), "clGray");    // dark gray
  EXPECT_EQ(colour->Item(19), "clDefault");
  colour->SetSelection(clSilver);
  EXPECT_EQ(colour->ItemIndex(), 15);
  EXPECT_EQ(colour->Selection(), clSilver);
  colour->SetSelection(0x123456);
  EXPECT_EQ(colour->ItemIndex(), -1);
  EXPECT_EQ(colour->Selection(), clBlack);
  // A new window starts again at item 0.
  colour->DestroyHandle();
  colour->HandleNeeded();
  EXPECT_EQ(colour->ItemIndex(), 0);
}

TEST_F(ComboTest, PenAndRowItemsDrawTheirLines) {
  auto* pen = Make<TPenStyleCombo>();
  DrawVia(pen, psSolid);
  // Row 9, the middle of the item once 3 pixels are left free at the top and the bottom.
  int mid = (3 + kH - 3) / 2;
  // The inset frame in the brush colour covers the line's two end pixels.
  EXPECT_EQ(BlackInRow(mid), kW - 2);
  DrawVia(pen, psDot);
  // A dotted line has to leave gaps, but the exact pattern isn't fixed here: a count from 11 to 89
  // passes.
  EXPECT_GT(BlackInRow(mid), 10);
  EXPECT_LT(BlackInRow(mid), kW - 10);
  DrawVia(pen, psClear);
  EXPECT_EQ(BlackInRow(mid), 0);

  auto* row = Make<TRowCombo>();
  int y = kH / 2;
  struct Case {
    TRowStyle style;
    bool leftFilled, rightFilled, rightStroke;
  } cases[] = {
      {rsNone, false, false, false},      {rsRightSolid, false, true, true},
      {rsLeftSolid, true, false, false},  {rsBothSolid, true, true, true},
      {rsRightLight, false, false, true}, {rsBothLight, false, false, true}};
  // With y = 9 the filled heads are probed at x 7 and 93 on row 7, off the line, where an open
  // head leaves white. The stroke check looks at x 92 to 95 on row 6, which a filled head reaches
  // too, so rightStroke is also true for the solid styles.
  for (const Case& c : cases) {
    DrawVia(row, c.style);
    EXPECT_EQ(At(50, y), kBlack) << c.style;  // the line
    EXPECT_EQ(At(50, 0), kBlack) << c.style;  // the frame
    EXPECT_EQ(At(7, y - 2) == kBlack, c.leftFilled) << c.style;
    EXPECT_EQ(At(kW - 7, y - 2) == kBlack, c.rightFilled) << c.style;
    // The open head's upper stroke passes (kW - 6, y - 3).
    EXPECT_EQ(BlackInRow(y - 3, kW - 8, kW - 4) > 0, c.rightStroke) << c.style;
  }
}

TEST_F(ComboTest, BrushWidthAndColourItems) {
  auto* brush = Make<TBrushStyleCombo>();
  DrawVia(brush, bsSolid);
  EXPECT_EQ(At(50, 9), kBlack);
  DrawVia(brush, bsClear);
  EXPECT_EQ(At(50, 9), 0xFFFFFFu);
  EXPECT_EQ(At(0, 9), kBlack);
  DrawVia(brush, bsHorizontal);
  int rows = 0;
  // Counts the rows inside the frame that are black almost across, over 90 of 98 pixels. Hatching
  // must give at least one such row but not all 16.
  for (int y = 1; y < kH - 1; ++y) rows += BlackInRow(y, 1, kW - 1) > 90;
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, kH - 2);

  auto* width = Make<TPenWidthCombo>();
  // Item 0 is one pixel thick: row 9 is black and row 8 above it white. Item 9 must reach at least
  // rows 6 and 12.
  DrawVia(width, 0);  // width 1
  EXPECT_EQ(At(30, 8), 0xFFFFFFu);
  EXPECT_EQ(At(30, 9), kBlack);
  DrawVia(width, 9);  // width 10
  EXPECT_EQ(At(30, 6), kBlack);
  EXPECT_EQ(At(30, 12), kBlack);
  EXPECT_GT(BlackInRow(9, kW - 20, kW), 0);  // the text "10"

  auto* colour = Make<TColorCombo>();
  DrawVia(colour, 9);
  ASSERT_EQ(colour->Item(9), "clRed");
  // TColor keeps red in the low byte, so clRed, 0x0000FF, shows up in the bitmap as 0xFF0000.
  EXPECT_EQ(At(10, 9), 0xFF0000u);  // the swatch, as 0x00RRGGBB
  EXPECT_EQ(At(3, 3), kBlack);
  EXPECT_EQ(At(16, 14), kBlack);
  EXPECT_GT(BlackInRow(9, 22, kW), 0);  // the identifier
}

TEST_F(ComboTest, FontBox) {
  auto* fonts = Make<TFontComboBox>();
  fonts->HandleNeeded();
  int all = fonts->ItemCount();
  ASSERT_GT(all, 0);
  EXPECT_EQ(fonts->IndexOfItem("Default"), -1);
  EXPECT_EQ(fonts->ItemHeight(), 16);
  fonts->SetTTOnly(true);
  int tt = fonts->ItemCount();
  EXPECT_LE(tt, all);
  for (int i = 0; i < tt; ++i) EXPECT_TRUE(fonts->IsTrueType(i)) << i;
  fonts->SetTTOnly(false);
  EXPECT_EQ(fonts->ItemCount(), all);

  fonts->DrawTT(clWhite);
  GdiFlush();
  const std::uint32_t* mark = fonts->Mark()->Bits();
  EXPECT_EQ(mark[0 * 12 + 0] & 0xFFFFFF, 0x808080u);   // gray bar
  EXPECT_EQ(mark[3 * 12 + 4] & 0xFFFFFF, kBlack);      // black bar
  EXPECT_EQ(mark[11 * 12 + 7] & 0xFFFFFF, kBlack);     // black foot
  EXPECT_EQ(mark[11 * 12 + 4] & 0xFFFFFF, 0xFFFFFFu);  // lines end short
  EXPECT_EQ(mark[11 * 12 + 11] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(mark[11 * 12 + 0] & 0xFFFFFF, 0xFFFFFFu);

  // A drop-down item of a TrueType font gets the mark, the edit field not.
  fonts->SetTTOnly(true);
  // A system without TrueType fonts leaves the list empty, with no item to draw.
  if (fonts->ItemCount() > 0) {
    DrawVia(fonts, 0, TRect(0, 0, kW, kH));
    // The mark sits 2 pixels in from the item's corner, so this is its pixel (7, 3), on the black
    // bar. The rectangle that starts at x 3 stands for the edit field.
    EXPECT_EQ(At(2 + 7, 2 + 3), kBlack);
    DrawVia(fonts, 0, TRect(3, 0, kW, kH));
    EXPECT_NE(At(2 + 7, 2 + 3), kBlack);
  }
}

TEST_F(ComboTest, PictureItems) {
  auto* box = Make<TPictureComboBox>();
  box->AddItem("Plain");
  box->AddItem("Open|2");
  box->AddItem("Bad|x");
  EXPECT_EQ(box->DisplayString(0), "Plain");
  EXPECT_EQ(box->GetImageIndex(0), 0);
  EXPECT_EQ(box->DisplayString(1), "Open");
  EXPECT_EQ(box->GetImageIndex(1), 2);
  // The number is parsed only on request: adding "Bad|x" succeeded, and GetImageIndex is what
  // throws.
  EXPECT_THROW(box->GetImageIndex(2), EConvertError);
  box->SetIconList(nullptr);
  EXPECT_EQ(box->ImageList(), nullptr);

  TImageList images(form);
  images.SetWidth(16);
  images.SetHeight(16);
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas()->Brush()->SetColor(clBlue);
  glyph.Canvas()->FillRect(TRect(0, 0, 16, 16));
  for (int i = 0; i < 3; ++i) images.Add(&glyph, nullptr);
  box->SetIconList(&images);
  // The 16-pixel image height plus 4.
  EXPECT_EQ(box->ItemHeight(), 20);
  box->BackgroundColour = clYellow;
  // The item would be 20 high but the bitmap has 18 rows, so the rectangle ends at 18.
  DrawVia(box, 1, TRect(0, 0, kW, 20 > kH ? kH : 20));
  EXPECT_EQ(At(8, 8), 0x0000FFu);       // the image, blue
  EXPECT_EQ(At(kW - 2, 1), 0xFFFF00u);  // the background, yellow
  EXPECT_GT(BlackInRow(kH / 2, 20, 60) + BlackInRow(kH / 2 + 2, 20, 60), 0);
}

}  // namespace
