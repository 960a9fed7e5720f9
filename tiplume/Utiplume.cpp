/*
 * Constructing the form draws two pictures into an image list, creates three buttons through one
 * helper and gives the hint component that list. The buttons merely carry markup strings. The
 * "idx:0" in the first one names a picture by its position in the list, so the order of the
 * AddMasked calls matters.
 */
#include "tiplume/Utiplume.h"

#include "platform/vcl/ui/TBitmap.h"

VCL_DEFINE_CLASS(TForm1, TForm)

TForm1* Form1 = nullptr;

namespace {

// The image list's two 16 x 16 pictures, on a fuchsia background that
// becomes transparent: 0 a warning sign, 1 a bell.
void AddDemoImages(TImageList* list) {
  TBitmap bmp;
  bmp.SetSize(16, 16);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  POINT triangle[3] = {{7, 0}, {15, 15}, {0, 15}};
  c->Brush()->SetColor(clYellow);
  c->Pen()->SetColor(clBlack);
  Polygon(c->Handle(), triangle, 3);
  c->Brush()->SetColor(clBlack);
  // FillRect leaves out the right and bottom edges: this bar covers columns 7 and 8, rows 5 to 10.
  // Row 11 stays yellow and parts it from the dot below.
  c->FillRect(TRect(7, 5, 9, 11));
  c->FillRect(TRect(7, 12, 9, 14));
  list->AddMasked(&bmp, clFuchsia);

  // The bitmap is reused, so the sign is painted over first; otherwise its remains would show
  // around the bell.
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect(0, 0, 16, 16));
  c->Brush()->SetColor(clOlive);
  c->Pen()->SetColor(clBlack);
  Ellipse(c->Handle(), 3, 1, 13, 13);
  c->FillRect(TRect(2, 9, 14, 13));
  c->Brush()->SetColor(clBlack);
  c->FillRect(TRect(7, 13, 9, 16));
  list->AddMasked(&bmp, clFuchsia);
}

TButton* NewButton(TForm1* form, const char* name, const char* caption, int top,
                   const char* hint) {
  auto* b = new TButton(form);
  b->SetName(name);
  b->SetBounds(88, top, 75, 25);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->SetParent(form);
  return b;
}

}  // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {
  SetName("Form1");
  SetCaption("HTML Hint test");
  SetBounds(200, 150, 270, 128);
  SetColor(clBtnFace);
  SetShowHint(true);

  ImageList1 = new TImageList(this);
  ImageList1->SetName("ImageList1");
  AddDemoImages(ImageList1);

  // The tops 8, 40 and 72 are 32 apart, which leaves 7 pixels between buttons 25 high.
  Button1 =
      NewButton(this, "Button1", "Hint 1", 8,
                "<IMG src=\"idx:0\">Warning : this is a<BR><p align=\"center\">"
                "<FONT color=\"clred\" size=\"10\"><B>bell</B></FONT></P>");
  Button2 = NewButton(this, "Button2", "Hint 2", 40,
                      "Northwind<IND x=\"60\">Ledger Pro<BR>"
                      "Contoso<IND x=\"60\">Draw Suite<BR>"
                      "Fabrikam<IND x=\"60\">Type Studio");
  Button3 = NewButton(
      this, "Button3", "Hint 3", 72,
      "<IMG src=\"ssys:test.doc\"> A hint that shows a <B>document</B> icon");

  HTMLHint1 = new THTMLHint(this);
  HTMLHint1->SetName("HTMLHint1");
  HTMLHint1->SetImages(ImageList1);
}
