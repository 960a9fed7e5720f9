#include "tiplume/DrawMarkup.h"

#include "platform/vcl/core/SysUtils.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

String Upper(String s) {
  for (char& c : s) c = UpperAscii(c);
  return s;
}

String Lower(String s) {
  for (char& c : s) c = LowerAscii(c);
  return s;
}

bool StartsWithIgnoreCase(const String& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (UpperAscii(s[i]) != UpperAscii(prefix[i])) return false;
  }
  return true;
}

// A decimal integer (optional blanks before, optional sign) within 32
// bits: the shell icon sources that are indexes.
bool ParseDecimal(const String& s, int& value) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<int>(v);
  return true;
}

int RoundScaled(int size, double scale) {
  // nearbyint rounds to nearest with ties to even in the default mode.
  return static_cast<int>(std::nearbyint(size * scale));
}

// The colour an attribute value names, or Current when it names none.
TColor ColorValue(const String& value, TColor current) {
  TColor result = current;
  if (value.find("cl") != String::npos) result = ColorFromName(Lower(value));
  if (value.find('#') != String::npos) result = ColorFromHex(value);
  return result;
}

constexpr int kMaxIndent = 1 << 24;

struct LinkState {
  bool open = false;
  String target;
};

// What one DrawMarkupLine call works with, shared between the two passes.
struct LineContext {
  TCanvas* canvas;
  TCustomImageList* images;
  TRect area;  // the whole rectangle given to DrawMarkup
  int hitX, hitY;
  bool stretch;
  double scale;
  TColor linkColor;
  String* hitAnchor;
  TFont* remembered;  // the remembered font of this pass
  TColor* rememberedBrush;
  LinkState* link;
  int* alignment;  // 0 left, 1 right, 2 centre
  // The rules drawn so far (left, row, right): drawn again once every line
  // is, as a line below whose text has a background colour paints that
  // colour over the row a rule takes.
  std::vector<TRect>* rules;
};

enum class Pass { Measure, Draw };

struct LineResult {
  int width = 0;
  int height = 0;
  bool hit = false;
};

// Hint text is shown as written: "&" is a character, not the prefix of a
// keyboard accelerator, in measuring and drawing alike.
int PieceWidth(HDC dc, const String& piece) {
  RECT r{0, 0, 0, 0};
  DrawTextA(dc, piece.data(), static_cast<int>(piece.size()), &r,
            DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  return r.right - r.left;
}

void SetStyle(TFont* font, TFontStyle style, bool on) {
  TFontStyles s = font->Style();
  font->SetStyle(on ? s + TFontStyles{style} : s - TFontStyles{style});
}

// Measures (size only) or draws an image tag's picture. Returns its size;
// 0 x 0 for sources that give no picture.
SIZE ImageOf(LineContext& c, const String& src, Pass pass, int x, int top) {
  SIZE size{0, 0};
  TCanvas* canvas = c.canvas;
  bool drawing = pass == Pass::Draw;
  if (StartsWithIgnoreCase(src, "idx:")) {
    int index;
    if (c.images && TryStrToInt(src.substr(4), index)) {
      size = {c.images->Width(), c.images->Height()};
      if (drawing) {
        if (c.stretch) {
          TBitmap bmp;
          bmp.SetSize(size.cx, size.cy);
          bmp.Canvas()->Brush()->SetColor(canvas->Brush()->Color());
          bmp.Canvas()->FillRect(TRect(0, 0, size.cx, size.cy));
          c.images->Draw(bmp.Canvas(), 0, 0, index, true);
          DrawBitmapStretched(canvas,
                              Bounds(x, top, RoundScaled(size.cx, c.scale),
                                     RoundScaled(size.cy, c.scale)),
                              &bmp);
        } else {
          c.images->Draw(canvas, x, top, index, true);
        }
      }
    }
  } else if (StartsWithIgnoreCase(src, "ssys:") ||
             StartsWithIgnoreCase(src, "lsys:")) {
    int iconSize = 0;
    DrawShellIcon(canvas, x, top, src.substr(5), UpperAscii(src[0]) == 'L',
                  drawing, c.stretch, c.scale, iconSize);
    size = {iconSize, iconSize};
  } else if (StartsWithIgnoreCase(src, "res://")) {
    // Resource images are not supported: no picture.
  } else if (StartsWithIgnoreCase(src, "file://")) {
    String path = src.substr(7);
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY)) {
      TBitmap bmp;
      try {
        bmp.LoadFromFile(path);
      } catch (const EInvalidGraphic&) {
        return size;  // not a bitmap: no picture rather than an error in painting
      }
      size = {bmp.Width(), bmp.Height()};
      if (drawing) {
        if (c.stretch) {
          DrawBitmapStretched(canvas,
                              Bounds(x, top, RoundScaled(size.cx, c.scale),
                                     RoundScaled(size.cy, c.scale)),
                              &bmp);
        } else {
          canvas->Draw(x, top, &bmp);
        }
      }
    }
  }
  if (c.stretch)
    size = {RoundScaled(size.cx, c.scale), RoundScaled(size.cy, c.scale)};
  return size;
}

// Handles the tag at the front of markup. Returns false when the tag is an
// image that does not fit and must start the next line (it stays in
// markup); otherwise the tag has been moved to lineMarkup (or, without a
// closing ">", the rest of the markup has been dropped). ended is set when
// the tag ends the line.
bool HandleTag(LineContext& c, Pass pass, bool hitTest, String& markup,
               const TRect& r, int& x, LineResult& line, bool& ended,
               String& lineMarkup) {
  size_t gt = markup.find('>');
  if (gt == String::npos) {
    markup.clear();
    return true;
  }
  String tag = markup.substr(0, gt + 1);
  String upper = Upper(tag);
  TFont* font = c.canvas->Font();
  bool drawing = pass == Pass::Draw && !hitTest;
  char letter = tag.size() > 1 ? UpperAscii(tag[1]) : '\0';

  if (letter == '/') {
    switch (tag.size() > 2 ? UpperAscii(tag[2]) : '\0') {
      case 'A':
        SetStyle(font, fsUnderline, false);
        font->SetColor(c.remembered->Color());
        c.link->open = false;
        break;
      case 'B':
        SetStyle(font, fsBold, false);
        break;
      case 'F':
        font->SetName(c.remembered->Name());
        font->SetSize(c.remembered->Size());
        font->SetColor(c.remembered->Color());
        if (drawing) c.canvas->Brush()->SetColor(*c.rememberedBrush);
        break;
      case 'I':
        SetStyle(font, fsItalic, false);
        break;
      case 'P':
        ended = true;
        break;
      case 'S':
        SetStyle(font, fsStrikeOut, false);
        break;
      case 'U':
        SetStyle(font, fsUnderline, false);
        break;
      default:
        break;
    }
  } else {
    switch (letter) {
      case 'A':
        SetStyle(font, fsUnderline, true);
        font->SetColor(c.linkColor);
        c.link->open = true;
        c.link->target = MarkupAttributeValue(tag, "href");
        break;
      case 'B':
        if (upper == "<BR>") {
          ended = true;
        } else if (upper == "<B>") {
          SetStyle(font, fsBold, true);
        } else if (StartsWithIgnoreCase(tag, "<BODY") && drawing) {
          TBrush* brush = c.canvas->Brush();
          brush->SetColor(
              ColorValue(MarkupAttributeValue(tag, "bgcolor"), brush->Color()));
          *c.rememberedBrush = brush->Color();
          TPen* pen = c.canvas->Pen();
          TColor oldPen = pen->Color();
          pen->SetColor(brush->Color());
          c.canvas->Rectangle(c.area.Left, c.area.Top, c.area.Right,
                              c.area.Bottom);
          pen->SetColor(oldPen);
          c.rules->clear();  // the fill covers them, like the text above
        }
        break;
      case 'F':
        if (PosIgnoreCase("face", tag)) {
          c.remembered->SetName(font->Name());
          font->SetName(MarkupAttributeValue(tag, "face"));
        }
        if (PosIgnoreCase(" color", tag)) {
          c.remembered->SetColor(font->Color());
          font->SetColor(
              ColorValue(MarkupAttributeValue(tag, " color"), font->Color()));
        }
        if (PosIgnoreCase("bgcolor", tag) && drawing) {
          TBrush* brush = c.canvas->Brush();
          *c.rememberedBrush = brush->Color();
          brush->SetColor(
              ColorValue(MarkupAttributeValue(tag, "bgcolor"), brush->Color()));
        }
        if (PosIgnoreCase("size", tag)) {
          c.remembered->SetSize(font->Size());
          int size;
          if (TryStrToInt(MarkupAttributeValue(tag, "size"), size))
            font->SetSize(size);
        }
        break;
      case 'H':
        ended = true;
        if (drawing) {
          c.canvas->Pen()->SetColor(clBlack);
          c.canvas->MoveTo(r.Left, r.Bottom + 1);
          c.canvas->LineTo(r.Right, r.Bottom + 1);
          c.rules->push_back(
              TRect(r.Left, r.Bottom + 1, r.Right, r.Bottom + 1));
        }
        break;
      case 'I':
        if (upper == "<I>") {
          SetStyle(font, fsItalic, true);
        } else if (StartsWithIgnoreCase(tag, "<IND")) {
          int n;
          bool valid = TryStrToInt(MarkupAttributeValue(tag, "x"), n);
          // Far beyond any device; keeps x and the widths added to the line
          // clear of int overflow for values like "2147483647".
          if (valid) n = std::min(n, kMaxIndent);
          if (valid && n > line.width) {
            line.width = n;
            // Measuring counts n from the line's left edge; drawing does the
            // same so that both passes agree on every line, aligned or not.
            x = r.Left + n;
          }
        } else if (StartsWithIgnoreCase(tag, "<IMG")) {
          SIZE size = ImageOf(c, MarkupAttributeValue(tag, "src"),
                              drawing ? Pass::Draw : Pass::Measure, x, r.Top);
          // Only measuring wraps: the drawing pass runs over markup the
          // measuring pass already fitted to the line.
          if (pass == Pass::Measure && !hitTest && size.cx < r.Width() &&
              x + size.cx > r.Right) {
            ended = true;
            return false;
          }
          if (c.link->open && c.hitX > x && c.hitX < x + size.cx &&
              c.hitY > r.Top && c.hitY < r.Bottom) {
            line.hit = true;
            *c.hitAnchor = c.link->target;
          }
          x += size.cx;
          line.width += size.cx;
          line.height = std::max<int>(line.height, size.cy);
        }
        break;
      case 'P': {
        int align = *c.alignment;
        if (PosIgnoreCase("right", tag)) align = 1;
        if (PosIgnoreCase("left", tag)) align = 0;
        if (PosIgnoreCase("center", tag)) align = 2;
        *c.alignment = align;
        break;
      }
      case 'S':
        SetStyle(font, fsStrikeOut, true);
        break;
      case 'U':
        SetStyle(font, fsUnderline, true);
        break;
      default:
        break;
    }
  }
  lineMarkup += tag;
  markup.erase(0, gt + 1);
  return true;
}

// One line: consumes its markup from the front of markup and appends it to
// lineMarkup. In the measuring pass the line wraps at r's width; the
// drawing pass draws all of markup into r (text on r's bottom, images on
// its top).
LineResult DrawMarkupLine(LineContext& c, Pass pass, bool hitTest,
                          String& markup, const TRect& r, String& lineMarkup) {
  TCanvas* canvas = c.canvas;
  LineResult line;
  line.height = canvas->TextHeight("gh");
  int x = r.Left;
  int trailingBlank = 0;
  bool ended = false;
  bool drawing = pass == Pass::Draw && !hitTest;
  while (!markup.empty() && !ended) {
    size_t lt = markup.find('<');
    size_t blank = markup.find(' ');
    String piece;
    if (lt == String::npos || (blank != String::npos && blank < lt)) {
      piece = blank == String::npos ? markup : markup.substr(0, blank + 1);
    } else {
      piece = markup.substr(0, lt);
    }
    int width = 0;
    if (!piece.empty()) {
      line.height = std::max(line.height, canvas->TextHeight(piece));
      HDC dc = canvas->Handle();
      width = PieceWidth(dc, piece);
      int before = line.width;
      line.width += width;
      if (drawing) {
        RECT pr{x, r.Top, r.Right, r.Bottom};
        DrawTextA(dc, piece.data(), static_cast<int>(piece.size()), &pr,
                  DT_EXTERNALLEADING | DT_EXPANDTABS | DT_SINGLELINE |
                      DT_BOTTOM | DT_NOPREFIX);
      } else if (c.link->open && c.hitX - r.Left > before &&
                 c.hitX - r.Left < line.width && c.hitY > r.Top &&
                 c.hitY < r.Top + canvas->TextHeight(piece)) {
        line.hit = true;
        *c.hitAnchor = c.link->target;
      }
      x += width;
    }
    // A blank that ends the line may hang past the edge: it is taken off
    // the line's width when the line ends there, so counting it here would
    // wrap a line that is measured narrower than the area (the hint window
    // paints into an area only a few pixels wider than the measured text).
    // An empty piece (between two tags) keeps the blank before it hanging.
    int blankWidth =
        (!piece.empty() && piece.back() == ' ') ? canvas->TextWidth(" ") : 0;
    int hanging = piece.empty() ? trailingBlank : blankWidth;
    if (pass == Pass::Measure &&
        !(line.width - hanging < r.Width() || width >= r.Width())) {
      line.width -= width;
      break;
    }
    markup.erase(0, piece.size());
    lineMarkup += piece;
    trailingBlank = blankWidth;
    if (!markup.empty() && markup[0] == '<') {
      if (!HandleTag(c, pass, hitTest, markup, r, x, line, ended, lineMarkup))
        break;
    }
  }
  line.width -= trailingBlank;
  return line;
}

}  // namespace

TColor ColorFromName(const String& Name) {
  struct Entry {
    const char* name;
    TColor color;
  };
  static const Entry kColors[] = {
      {"clred", clRed},
      {"clblack", clBlack},
      {"clblue", clBlue},
      {"clgreen", clGreen},
      {"claqua", clAqua},
      {"clyellow", clYellow},
      {"clfuchsia", clFuchsia},
      {"clwhite", clWhite},
      {"cllime", clLime},
      {"clsilver", clSilver},
      {"clgray", clGray},
      {"clolive", clOlive},
      {"clnavy", clNavy},
      {"clpurple", clPurple},
      {"clteal", clTeal},
      {"clmaroon", clMaroon},
      {"clbackground", SysColor(1)},
      {"clactivecaption", SysColor(2)},
      {"clinactivecaption", SysColor(3)},
      {"clmenu", SysColor(4)},
      {"clwindow", SysColor(5)},
      {"clwindowframe", SysColor(6)},
      {"clmenutext", SysColor(7)},
      {"clwindowtext", SysColor(8)},
      {"clcaptiontext", SysColor(9)},
      {"clactiveborder", SysColor(10)},
      {"clinactiveborder", SysColor(11)},
      {"clappworkspace", SysColor(12)},
      {"clhighlight", SysColor(13)},
      {"clhighlighttext", SysColor(14)},
      {"clbtnface", SysColor(15)},
      {"clbtnshadow", SysColor(16)},
      {"clgraytext", SysColor(17)},
      {"clbtntext", SysColor(18)},
      {"clinactivecaptiontext", SysColor(19)},
      {"clbtnhighlight", SysColor(20)},
      {"cl3ddkshadow", SysColor(21)},
      {"cl3dlight", SysColor(22)},
      {"clinfotext", SysColor(23)},
      {"clinfobk", SysColor(24)},
  };
  for (const Entry& e : kColors) {
    if (Name == e.name) return e.color;
  }
  return 0;
}

int HexByteValue(char First, char Second) {
  auto digit = [](char ch) {
    int c = static_cast<unsigned char>(ch);
    return c < ';' ? c - 48 : c - 55;
  };
  return 16 * digit(First) + digit(Second);
}

TColor ColorFromHex(const String& Value) {
  // Six digits after the first character; a short value is padded with
  // "0" instead of reading past its end.
  String digits = Value.size() > 1 ? Upper(Value.substr(1)) : String();
  if (digits.size() < 6) digits.append(6 - digits.size(), '0');
  int red = HexByteValue(digits[0], digits[1]);
  int green = HexByteValue(digits[2], digits[3]);
  int blue = HexByteValue(digits[4], digits[5]);
  return static_cast<TColor>(red + green * 256 + blue * 65536);
}

int PosIgnoreCase(const String& Sub, const String& S) {
  size_t p = Upper(S).find(Upper(Sub));
  return p == String::npos ? 0 : static_cast<int>(p) + 1;
}

String MarkupAttributeValue(const String& Tag, const String& Name) {
  int p = PosIgnoreCase(Name, Tag);
  if (p == 0) return String();
  size_t q1 = Tag.find('"', static_cast<size_t>(p - 1) + Name.size());
  if (q1 == String::npos) return String();
  size_t q2 = Tag.find('"', q1 + 1);
  if (q2 == String::npos) return String();
  return Tag.substr(q1 + 1, q2 - q1 - 1);
}

void DrawBitmapStretched(TCanvas* Canvas, const TRect& Rect, TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  HDC dc = Canvas->Handle();
  if (!dc) return;
  GdiFlush();
  BITMAPINFO bi;
  std::memset(&bi, 0, sizeof bi);
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = Bitmap->Width();
  bi.bmiHeader.biHeight = -Bitmap->Height();
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  StretchDIBits(dc, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), 0, 0,
                Bitmap->Width(), Bitmap->Height(), Bitmap->Bits(), &bi,
                DIB_RGB_COLORS, SRCCOPY);
}

void DrawShellIcon(TCanvas* Canvas, int X, int Y, const String& Source,
                   bool Large, bool Draw, bool Stretch, double Scale,
                   int& Size) {
  SHFILEINFOA info;
  std::memset(&info, 0, sizeof info);
  UINT flags = SHGFI_SYSICONINDEX | (Large ? SHGFI_LARGEICON : SHGFI_SMALLICON);
  int index = 0;
  HIMAGELIST list;
  if (ParseDecimal(Source, index)) {
    // Any request hands back the system list; ask for a folder's.
    list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA("folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info,
                       flags | SHGFI_USEFILEATTRIBUTES));
  } else if (GetFileAttributesA(Source.c_str()) != INVALID_FILE_ATTRIBUTES) {
    list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(Source.c_str(), 0, &info, sizeof info, flags));
    index = info.iIcon;
  } else {
    list = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoA(Source.c_str(), FILE_ATTRIBUTE_NORMAL, &info,
                       sizeof info, flags | SHGFI_USEFILEATTRIBUTES));
    index = info.iIcon;
  }
  Size = 0;
  if (!list) return;
  int cx = 0, cy = 0;
  ImageList_GetIconSize(list, &cx, &cy);
  Size = cx;
  if (!Draw) return;
  if (!Stretch) {
    HDC dc = Canvas->Handle();
    if (dc) ImageList_Draw(list, index, dc, X, Y, ILD_TRANSPARENT);
    return;
  }
  TBitmap bmp;
  bmp.SetSize(cx, cy);
  bmp.Canvas()->Brush()->SetColor(Canvas->Brush()->Color());
  bmp.Canvas()->FillRect(TRect(0, 0, cx, cy));
  ImageList_Draw(list, index, bmp.Canvas()->Handle(), 0, 0, ILD_TRANSPARENT);
  DrawBitmapStretched(
      Canvas, Bounds(X, Y, RoundScaled(cx, Scale), RoundScaled(cy, Scale)),
      &bmp);
}

bool DrawMarkup(TCanvas* Canvas, const String& Text, const TRect& Rect,
                TCustomImageList* Images, int HitX, int HitY, bool HitTestOnly,
                bool MeasureOnly, bool StretchImages, double ImageScale,
                TColor LinkColor, String& HitAnchor, int& MarkupWidth,
                int& MarkupHeight) {
  // Working and remembered fonts, one pair per pass: each line's measuring
  // continues from where the previous line's measuring ended, and likewise
  // for drawing.
  TFont measureFont, measureRemembered, drawFont, drawRemembered;
  measureFont.Assign(*Canvas->Font());
  measureRemembered.Assign(*Canvas->Font());
  drawFont.Assign(*Canvas->Font());
  drawRemembered.Assign(*Canvas->Font());
  TColor rememberedBrush = Canvas->Brush()->Color();
  int alignment = 0;
  LinkState link;
  std::vector<TRect> rules;
  MarkupWidth = 0;
  MarkupHeight = 0;
  bool result = false;
  if (HDC dc = Canvas->Handle()) SetBkMode(dc, TRANSPARENT);

  LineContext ctx{Canvas,           Images,     Rect,       HitX,       HitY,
                  StretchImages,    ImageScale, LinkColor,  &HitAnchor, nullptr,
                  &rememberedBrush, &link,      &alignment, &rules};
  TFont* lastRemembered = &measureRemembered;
  String remaining = Text;
  TRect lineRect = Rect;
  bool firstLine = true;
  while (!remaining.empty()) {
    size_t before = remaining.size();
    LinkState savedLink = link;
    String savedAnchor = HitAnchor;
    Canvas->Font()->Assign(measureFont);
    ctx.remembered = &measureRemembered;
    String lineMarkup;
    LineResult measured = DrawMarkupLine(ctx, Pass::Measure, false, remaining,
                                         lineRect, lineMarkup);
    measureFont.Assign(*Canvas->Font());
    // The text ends at the last line that fits. Each line after the first
    // is tested with its own height once it is measured: judging it by the
    // height of the line before would drop a short line after a tall one
    // even where it fits (and so lose text in an area exactly as high as
    // the measured markup).
    if (!MeasureOnly && !firstLine &&
        lineRect.Top + measured.height > Rect.Bottom) {
      HitAnchor = savedAnchor;  // a line not drawn is not hit either
      break;
    }
    firstLine = false;
    MarkupWidth = std::max(MarkupWidth, measured.width);

    TRect drawRect = lineRect;
    if (alignment == 1) {
      drawRect.Left = lineRect.Right - measured.width;
    } else if (alignment == 2) {
      drawRect.Left = lineRect.Left + (Rect.Width() - measured.width) / 2;
    }
    drawRect.Bottom = drawRect.Top + measured.height;

    if (!MeasureOnly) {
      link = savedLink;
      Canvas->Font()->Assign(drawFont);
      ctx.remembered = &drawRemembered;
      String drawn;
      LineResult painted = DrawMarkupLine(ctx, Pass::Draw, HitTestOnly,
                                          lineMarkup, drawRect, drawn);
      if (painted.hit && HitY > drawRect.Top &&
          HitY < drawRect.Top + measured.height)
        result = true;
      drawFont.Assign(*Canvas->Font());
      lastRemembered = &drawRemembered;
    }

    lineRect.Top += measured.height;
    MarkupHeight += measured.height;
    if (remaining.size() == before)
      break;  // nothing consumed: never loop forever
  }
  for (const TRect& rule : rules) {
    Canvas->Pen()->SetColor(clBlack);
    Canvas->MoveTo(rule.Left, rule.Top);
    Canvas->LineTo(rule.Right, rule.Top);
  }
  if (MarkupHeight == 0) MarkupHeight = Canvas->TextHeight("gh");
  Canvas->Font()->Assign(*lastRemembered);
  return result;
}
