// Picture and text figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "lintrova/drawing/Figures.h"
#include "lintrova/drawing/TBlockObj.h"
#include "lintrova/drawing/TLayer.h"
#include "platform/vcl/core/SysUtils.h"

namespace {

// Pictures are placed at 180 dots per inch: a pixel is 254/180 units.
int PixelsToUnits(int pixels) {
  // Dividing in long double first keeps the fraction until Round: 90 pixels give 127 units, 100
  // pixels give 141.11, so 141.
  return Round(pixels / 180.0L * 254);
}

// Figure points count from 1, the vector from 0: element 0 is point 1.
std::vector<TPoint> LayerCorners(const TFigure& f) {
  std::vector<TPoint> out;
  for (int i = 1; i <= 4; ++i) out.push_back(f.LayerPoint(i));
  return out;
}

// A flag key: True when its value is "True".
bool ReadFlag(std::string_view Key, std::string_view Value, const char* Name,
              bool& Flag) {
  // The result tells whether the key matched, not whether the flag is set. A foreign key leaves
  // Flag alone; a matching key with a value other than exactly "True" clears it.
  if (Key != Name) return false;
  Flag = Value == "True";
  return true;
}

}  // namespace

// ---- TBMPObject ------------------------------------------------------------

TBMPObject::TBMPObject(NoLoad, TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle) {
  // Sets up four points without touching a file, so that reading and duplicating can fill in the
  // picture in their own way.
  PointCount = 4;
  EnsurePoints(4);
  Width = 1;
  Color = 0;
}

// A failed load leaves by exception here, while FinishRead settles for an empty picture. Y grows
// upwards, so the height is subtracted: 180 x 90 pixels at (1000, 1000) put point 3 at (1254,
// 873).
TBMPObject::TBMPObject(int X, int Y, const std::string& FileName,
                       TBlockObj* Block, TDrawStyle DrawStyle)
    : TBMPObject(NoLoad{}, Block, DrawStyle) {
  PictureName = FileName;
  Picture.LoadFromFile(FileName);
  int w = PixelsToUnits(Picture.Width()), h = PixelsToUnits(Picture.Height());
  const int xw = AddCoord(X, w), yh = SubCoord(Y, h);
  TPoint pts[] = {{X, Y}, {xw, Y}, {xw, yh}, {X, yh}};
  for (int i = 0; i < 4; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
}

TFigure* TBMPObject::VirtualCreateFromSource(const TSourceRange& Lines,
                                             TBlockObj* Block,
                                             TDrawStyle DrawStyle) {
  // Without a file name there is no figure, whatever else the lines say:
  // the name is looked for before anything is converted.
  std::string_view k, v, name;
  // Starts at 1, so the first line of the range is not searched. If the name occurs twice, the
  // last one counts.
  for (int i = 1; i < Lines.Count(); ++i)
    if (CheckStatement(Lines[i], k, v) && k == "PictureName") name = v;
  if (name.empty()) return nullptr;
  return ReadInto(
      std::unique_ptr<TBMPObject>(new TBMPObject(NoLoad{}, Block, DrawStyle)),
      Lines, 4);
}

bool TBMPObject::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  if (Key == "PictureName") {
    PictureName = Value;
    return true;
  }
  // ReadFlag answers for the key, so "VertFlipped" with the value "False" also ends the chain and
  // counts as handled.
  return ReadFlag(Key, Value, "VertFlipped", VertFlipped) ||
         ReadFlag(Key, Value, "HorzFlipped", HorzFlipped);
}

bool TBMPObject::FinishRead() {
  try {
    Picture.LoadFromFile(PictureName);
  } catch (const Exception&) {
    // A moved or broken file leaves an empty picture; the figure keeps its
    // name, flips and points and writes them back.
    Picture.Clear();
  }
  // The file holds the unflipped pixels and the flags are already read, so only the pixels are
  // turned. Calling this class's own FlipVert or FlipHorz would toggle the flags back. An empty
  // picture passes through both flips unchanged.
  if (VertFlipped) Picture.FlipVert();
  if (HorzFlipped) Picture.FlipHorz();
  return true;
}

void TBMPObject::GetSpecialProperties(TSourceWriter& Out) {
  Out << "        PictureName = '" << PictureName;
  Out.EndLine();
  // ReadFlag compares with exactly "True", so the spelling here must stay in step with it.
  WriteKey(Out, "VertFlipped", VertFlipped ? "True" : "False");
  WriteKey(Out, "HorzFlipped", HorzFlipped ? "True" : "False");
}

void TBMPObject::draw(TLVDrawEngine& Engine) {
  std::vector<TPoint> p = LayerCorners(*this);
  if (Flued()) {
    // Indices into p: the four sides first, then the two diagonals.
    static const int kEdges[][2] = {{0, 1}, {1, 2}, {2, 3},
                                    {3, 0}, {0, 2}, {1, 3}};
    for (const auto& e : kEdges)
      Engine.drawline(p[e[0]].X, p[e[0]].Y, p[e[1]].X, p[e[1]].Y, clSilver, 1,
                      0, rsNone);
  } else {
    Engine.DrawPicture(p[0], p[1], p[2], p[3], Color, Width, Style, 0,
                       NeedRebuild, &Picture, Mask, Image, Rotated);
  }
  // Made from the layer corners only when there is none, so code that moves the corners must drop
  // Region for hit tests to follow.
  if (!Region) Region = TDrawRegion::CreatePolygon(p.data(), 4);
}

void TBMPObject::getModPoints(TModPointList& List) {
  RectHandles(List, ptRectPoint);
}

void TBMPObject::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
}

// Answers false until the first draw has made Region.
bool TBMPObject::isPointIn(int X, int Y) {
  return Region && Region->Contains(X, Y);
}

// Pixels and flag change together: the flag records how Picture differs from its file, and
// FinishRead repeats the flip from it after a reload.
void TBMPObject::FlipHorz() {
  Picture.FlipHorz();
  HorzFlipped = !HorzFlipped;
  NeedRebuild = true;
}

void TBMPObject::FlipVert() {
  Picture.FlipVert();
  VertFlipped = !VertFlipped;
  NeedRebuild = true;
}

void TBMPObject::mirror(const TPoint& L1, const TPoint& L2) {
  TFigure::mirror(L1, L2);
  // At most 45 degrees from the horizontal the mirror flips top-bottom;
  // steeper lines flip left-right, and the corners are exchanged so that
  // point 1 stays the picture's top-left.
  long long dx = std::llabs(static_cast<long long>(L1.X) - L2.X);
  // Widened before subtracting, as the difference of two int coordinates may not fit an int.
  long long dy = std::llabs(static_cast<long long>(L1.Y) - L2.Y);
  // A line from (0, 0) to (100, 100) still counts as flat. The test for 0 sends a line of no
  // length to the other branch.
  if (dx != 0 && dy <= dx) {
    FlipVert();
  } else {
    FlipHorz();
    // Mirrored about x = 20, corners with x = 0, 10, 10, 0 arrive as 40, 30, 30, 40; the two swaps
    // make them 30, 40, 40, 30. Both lists are reordered so that their points keep matching by
    // index.
    for (auto* list : {&ActualPoints, &OriginalPoints}) {
      std::swap((*list)[0], (*list)[1]);
      std::swap((*list)[2], (*list)[3]);
    }
  }
  NeedRebuild = true;
}

// Only the points turn; Picture keeps its pixels, and the flag tells the next draw that the image
// made from them is out of date.
void TBMPObject::rotate(int A, const TPoint& Centre) {
  TFigure::rotate(A, Centre);
  NeedRebuild = true;
}

void TBMPObject::scale(int PercentX, int PercentY, const TPoint& Centre) {
  TFigure::scale(PercentX, PercentY, Centre);
  NeedRebuild = true;
}

TFigure* TBMPObject::duplicate() {
  // The copy takes the picture from memory: the file may have moved since.
  auto* f = new TBMPObject(NoLoad{}, Block, DrawStyle);
  // The caller owns the copy. Picture already has its flips applied, so the flags below are copied
  // as plain values; flipping again would undo them.
  f->CopyCommon(*this);
  f->PictureName = PictureName;
  f->Picture = Picture;
  f->VertFlipped = VertFlipped;
  f->HorzFlipped = HorzFlipped;
  // The copy has no image of its own yet.
  f->NeedRebuild = true;
  return f;
}

// ---- TText -----------------------------------------------------------------

TText::TText(int X, int Y, const std::string& Text, const TFont& Font,
             TBlockObj* Block, TDrawStyle DrawStyle)
    : TFigure(Block, DrawStyle), Text(Text), Font(std::make_unique<TFont>()) {
  PointCount = 4;
  this->Font->Assign(Font);
  // Kept apart from the font's own colour, which draw overwrites with silver while the figure is
  // flued.
  FontColor = Font.Color();
  // MeasureFont finds the character cell only. The extent of the text itself comes from draw,
  // which then sets the box.
  if (Block) {
    MeasureFont();
  } else {
    TextWidth = TextHeight = 100;
  }
  const int xw = AddCoord(X, TextWidth), yh = SubCoord(Y, TextHeight);
  TPoint pts[] = {{X, Y}, {xw, Y}, {xw, yh}, {X, yh}};
  for (int i = 0; i < 4; ++i) SetOrig(i + 1, pts[i]), SetActual(i + 1, pts[i]);
}

void TText::MeasureFont() {
  TLVDrawEngine* engine = LayerEngine();
  // Without an engine the former measures stay.
  if (!engine) return;
  int ave = 0, cell = 0;
  engine->MeasureFont(*Font, ave, cell);
  // Pixels of that canvas taken at 4 pixels a millimetre.
  FontWidth = Round(ave / 4.0L * 10);
  FontHeight = Round(cell / 4.0L * 10);
}

TFigure* TText::VirtualCreateFromSource(const TSourceRange& Lines,
                                        TBlockObj* Block,
                                        TDrawStyle DrawStyle) {
  auto f = std::make_unique<TText>(0, 0, "", TFont(), Block, DrawStyle);
  // Starts with no style, so a flag missing from the source means off.
  f->Font->SetStyle(TFontStyles());
  return ReadInto(std::move(f), Lines, 4);
}

bool TText::ReadSpecialKey(std::string_view Key, std::string_view Value) {
  static const struct {
    const char* key;
    TFontStyle style;
  } kStyles[] = {{"FontBold", fsBold},
                 {"FontItalic", fsItalic},
                 {"FontStrike", fsStrikeOut},
                 {"FontUnderline", fsUnderline}};
  if (Key == "Text") {
    Text = Value;
  } else if (Key == "FontName") {
    Font->SetName(std::string(Value));
  } else if (Key == "FontHeight") {
    FontHeight = SourceCoord(Value);
  } else if (Key == "FontWidth") {
    FontWidth = SourceCoord(Value);
  } else if (Key == "FontColor") {
    FontColor = SourceInt(Value);
  } else {
    // Each flag line changes its own style bit and keeps the others, so the lines may come in any
    // order.
    for (const auto& s : kStyles) {
      bool on = false;
      if (!ReadFlag(Key, Value, s.key, on)) continue;
      TFontStyles style = Font->Style();
      if (on)
        style.Include(s.style);
      else
        style.Exclude(s.style);
      Font->SetStyle(style);
      return true;
    }
    return false;
  }
  return true;
}

void TText::GetSpecialProperties(TSourceWriter& Out) {
  Out << "        Text = '" << Text;
  Out.EndLine();
  Out << "        FontName = '" << Font->Name();
  Out.EndLine();
  WriteKey(Out, "FontHeight", FontHeight);
  WriteKey(Out, "FontWidth", FontWidth);
  // Taken from FontColor, since the font itself may still hold the silver of a flued draw.
  WriteKey(Out, "FontColor", FontColor);
  // A set style is written with four blanks, a clear one with eight; both
  // read alike.
  auto flag = [&](const char* key, TFontStyle s) {
    if (Font->Style().Contains(s))
      Out << "    " << key << " = True";
    else
      Out << "        " << key << " = False";
    Out.EndLine();
  };
  flag("FontBold", fsBold);
  flag("FontItalic", fsItalic);
  flag("FontStrike", fsStrikeOut);
  flag("FontUnderline", fsUnderline);
}

void TText::draw(TLVDrawEngine& Engine) {
  TColor c = Flued() ? clSilver : FontColor;
  Font->SetColor(c);
  TPenAttributes pen = Engine.Canvas->Pen();
  pen.Color = 0;
  Engine.Canvas->SetPen(pen);
  TPoint p = LayerPoint(1), extent;
  // The engine gets the angle with its sign reversed: 900 is passed as -900.
  Engine.drawtext(p.X, p.Y, SubCoord(0, Angle), Text, *Font, FontHeight,
                  FontWidth, &extent);
  // The extent comes back in the engine's dimensions and is converted in place. TextWidth and
  // TextHeight must be set before setRegionPoints, which builds the box from them.
  int w = extent.X, h = extent.Y;
  Engine.DeConvertDim(w);
  Engine.DeConvertDim(h);
  TextWidth = w;
  TextHeight = h;
  if (NeedRebuild) {
    setRegionPoints();
    NeedRebuild = false;
  }
}

void TText::setRegionPoints() {
  if (!Block) return;
  TPoint p = GetActual(1);
  const int xw = AddCoord(p.X, TextWidth), yh = SubCoord(p.Y, TextHeight);
  // Point 1 stays fixed as the pivot; the upright box is laid out from it and then turned by
  // Angle. From (100, 100) with an extent of 60 x 20 and angle 0, points 2 to 4 are (160, 100),
  // (160, 80) and (100, 80).
  TPoint q[] = {{xw, p.Y}, {xw, yh}, {p.X, yh}};
  for (int i = 0; i < 3; ++i)
    SetActual(i + 2, getRelativePointbyAngle(Angle, p, q[i]));
  OriginalPoints = ActualPoints;
  // Away from any real centre, so the next rotation starts from here.
  RotatePoint = TPoint(-1000, -1000);
}

void TText::CAlculateAngle() {
  // Reads the direction of the top edge, so points 1 and 2 must differ; rotate handles the case
  // where they don't.
  Angle = DirectionAngle(GetActual(1), GetActual(2));
}

void TText::getModPoints(TModPointList& List) {
  RectHandles(List, ptTextPoint);
}

void TText::getbounds(int& MaxX, int& MaxY, int& MinX, int& MinY) {
  // Without a block the four results keep whatever the caller put in them.
  if (!Block) return;
  MinMaxOfActual(MaxX, MaxY, MinX, MinY);
}

bool TText::isPointIn(int X, int Y) {
  if (!Block) return false;
  int maxX, maxY, minX, minY;
  MinMaxOfActual(maxX, maxY, minX, minY);
  // The upright bounds are tested, so a slanted text is also hit in the empty corners around it.
  // The edges don't count: bounds 0 to 100 with BlockX 50 take X from 51 to 149. 64 bits keep the
  // sums from overflowing.
  const std::int64_t bx = Block->BlockX, by = Block->BlockY;
  return minX + bx < X && X < maxX + bx && minY + by < Y && Y < maxY + by;
}

void TText::rotate(int A, const TPoint& Centre) {
  // Before its first draw a text's box has no extent (points 1 and 2
  // coincide) and no direction to read back: its angle turns with the
  // rotation instead of becoming 1800.
  bool degenerate = GetActual(1) == GetActual(2);
  TFigure::rotate(A, Centre);
  if (degenerate)
    Angle = AddCoord(Angle, A);
  else
    CAlculateAngle();
}

void TText::scale(int PercentX, int PercentY, const TPoint& Centre) {
  TFigure::scale(PercentX, PercentY, Centre);
  // The cell height follows the vertical percentage and the width the horizontal one: 40 at 150
  // percent becomes 60. The real extent is known only after drawing, hence the rebuild.
  FontHeight = Round(FontHeight * (PercentY / 100.0L));
  FontWidth = Round(FontWidth * (PercentX / 100.0L));
  NeedRebuild = true;
}

void TText::mirror(const TPoint& L1, const TPoint& L2) {
  TFigure::mirror(L1, L2);
  // Only the mirrored point 1 is kept; the other corners are laid out afresh from it, so the box
  // again runs in reading direction.
  setRegionPoints();
}

void TText::ModifyTextAndFont(TModifyMode Mode, int Value,
                              const std::string& NewText, TFontStyles Styles) {
  switch (Mode) {
    case mmText:
      Text = NewText, NeedRebuild = true;
      break;
    case mmFontName:
      Font->SetName(NewText), NeedRebuild = true;
      break;
    case mmFontSize:
      Font->SetSize(Value), NeedRebuild = true;
      break;
    case mmFontCs:
      Font->SetCharset(static_cast<unsigned char>(Value));
      NeedRebuild = true;
      break;
    case mmFontStyle:
      Font->SetStyle(Styles), NeedRebuild = true;
      break;
    case mmFontColor:
      // A colour changes no measure, so it asks for no rebuild.
      Font->SetColor(Value), FontColor = Value;
      break;
    default:
      break;
  }
  // Comes after the switch, so that the new name, size or style is already in Font when it is
  // measured.
  if (NeedRebuild && Block) MeasureFont();
}

TFigure* TText::duplicate() {
  // Made without a block, so the font is not measured again: the copy
  // takes the measures of this one.
  auto* f = new TText(0, 0, Text, *Font, nullptr, DrawStyle);
  f->Block = Block;
  f->CopyCommon(*this);
  // The constructor took its colour from the font, which may be silver after a flued draw, so the
  // real one is set here.
  f->FontColor = FontColor;
  f->FontHeight = FontHeight;
  f->FontWidth = FontWidth;
  f->TextWidth = TextWidth;
  f->TextHeight = TextHeight;
  return f;
}
