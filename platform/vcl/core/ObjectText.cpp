#include "platform/vcl/core/ObjectText.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TReader.h"

namespace {

enum TokKind { tEnd, tIdent, tInteger, tFloat, tString, tSymbol };

struct Token {
  TokKind Kind = tEnd;
  String Text;  // identifier, string value, number text
  char Symbol = 0;
  // Lower-case 's', 'c' or 'd', or 0 when the number has no suffix.
  char FloatSuffix = 0;
};

class TextParser {
 public:
  // Loads the first token, so Object can test Tok at once. I, Line and Tok already have their
  // initial values when the body runs.
  TextParser(const String& Text, TStream* Out) : S(Text), Out(Out) { Next(); }

  // Writes optional prefix, class, name, properties and children, in that order. The text puts the
  // name before the class, so both are held back until the header is complete.
  void Object() {
    if (!IsIdent("object") && !IsIdent("inherited") && !IsIdent("inline"))
      Error("'object' expected");
    ::Byte flags = IsIdent("inherited") ? 1 : IsIdent("inline") ? 4 : 0;
    Next();
    String name, cls = Ident();
    // The first identifier is the name only if ':' follows. For "object TFoo" it is the class, and
    // the name goes out as a zero length byte.
    if (Tok.Kind == tSymbol && Tok.Symbol == ':') {
      Next();
      name = cls;
      cls = Ident();
    }
    int position = -1;
    if (Tok.Kind == tSymbol && Tok.Symbol == '[') {
      Next();
      position = IntegerValue();
      Symbol(']');
      flags |= 2;
    }
    if (flags) {
      // The low bits combine 1 for inherited, 2 for a position and 4 for inline. "inherited A: TA
      // [3]" gives 1 | 2, so the byte is 0xF3, followed by the integer 3.
      Put(static_cast<::Byte>(0xF0 | flags));
      if (position >= 0) WriteInteger(position);
    }
    Short(cls);
    Short(name);
    // Properties must come before child objects: once a child has been read, only another object
    // or 'end' is accepted. If the text runs out, Property raises an error, so the loop can't
    // spin.
    while (!IsIdent("end") && !IsIdent("object") && !IsIdent("inherited") &&
           !IsIdent("inline"))
      Property();
    // Closes the property list; the vaNull after the loop below closes the list of children. Both
    // are written even when the lists are empty.
    Put(vaNull);
    while (!IsIdent("end")) Object();
    Put(vaNull);
    Next();  // end
  }

  void Done() {
    if (Tok.Kind != tEnd) Error("Text after the last 'end'");
  }

 private:
  // A reference, not a copy, so the text has to outlive the parser.
  const String& S;
  TStream* Out;
  size_t I = 0;
  // Counts from 1 and follows the lookahead token, so an error raised after Next has moved on can
  // name the line of the following token.
  int Line = 1;
  Token Tok;

  [[noreturn]] void Error(const String& Msg) {
    throw EParserError(Msg + " on line " + IntToStr(Line));
  }

  // Keywords are ordinary identifiers compared without regard to case, so a property can't be
  // named "end" or "object".
  bool IsIdent(const char* W) const {
    return Tok.Kind == tIdent && SameText(Tok.Text, W);
  }

  String Ident() {
    if (Tok.Kind != tIdent) Error("Identifier expected");
    String s = Tok.Text;
    Next();
    return s;
  }

  void Symbol(char C) {
    if (Tok.Kind != tSymbol || Tok.Symbol != C)
      Error(String("'") + C + "' expected");
    Next();
  }

  int IntegerValue() {
    bool neg = false;
    if (Tok.Kind == tSymbol && Tok.Symbol == '-') {
      neg = true;
      Next();
    }
    if (Tok.Kind != tInteger) Error("Integer expected");
    int v;
    if (!TryStrToInt(Tok.Text, v)) Error("Invalid integer " + Tok.Text);
    Next();
    return neg ? -v : v;
  }

  // ---- tokens ----
  void Next() {
    // Starting from tEnd means that running out of text needs no further work, and no suffix or
    // symbol of the previous token survives.
    Tok = Token();
    for (;;) {
      while (I < S.size() && static_cast<unsigned char>(S[I]) <= ' ') {
        if (S[I] == '\n') ++Line;
        ++I;
      }
      if (I + 1 < S.size() && S[I] == '/' && S[I + 1] == '/') {  // line comment
        while (I < S.size() && S[I] != '\n') ++I;
        continue;
      }
      break;
    }
    if (I >= S.size()) return;
    char c = S[I];
    auto alpha = [](char ch) {
      return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
    };
    auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
    if (alpha(c)) {
      // Dots belong to the identifier, so "Items.Strings" arrives as one token and is written as
      // one name.
      size_t j = I;
      while (j < S.size() && (alpha(S[j]) || digit(S[j]) || S[j] == '.')) ++j;
      Tok.Kind = tIdent;
      Tok.Text = S.substr(I, j - I);
      I = j;
    } else if (digit(c) || c == '$') {
      size_t j = I;
      bool real = false;
      if (c == '$') {
        ++j;
        while (j < S.size() && std::isxdigit(static_cast<unsigned char>(S[j])))
          ++j;
      } else {
        while (j < S.size() && digit(S[j])) ++j;
        if (j < S.size() && S[j] == '.') {
          real = true;
          ++j;
          while (j < S.size() && digit(S[j])) ++j;
        }
        if (j < S.size() && (S[j] == 'e' || S[j] == 'E')) {
          real = true;
          ++j;
          if (j < S.size() && (S[j] == '+' || S[j] == '-')) ++j;
          while (j < S.size() && digit(S[j])) ++j;
        }
      }
      Tok.Kind = real ? tFloat : tInteger;
      Tok.Text = S.substr(I, j - I);
      I = j;
      // A suffix makes even a plain integer such as 5c a tFloat. In $1D the D has already been
      // taken as a hex digit.
      if (I < S.size() && (S[I] == 's' || S[I] == 'S' || S[I] == 'c' ||
                           S[I] == 'C' || S[I] == 'd' || S[I] == 'D')) {
        Tok.Kind = tFloat;
        Tok.FloatSuffix = static_cast<char>(S[I] | 0x20);
        ++I;
      }
    } else if (c == '\'' || c == '#') {
      String v;
      // Adjacent quoted parts and character codes form one token: #65'b'#$43 adds 'A', then b,
      // then 0x43, giving AbC.
      while (I < S.size() && (S[I] == '\'' || S[I] == '#')) {
        if (S[I] == '\'') {
          ++I;
          for (;;) {
            // A quoted part can't span lines; longer text is continued with '+', which Value
            // handles.
            if (I >= S.size() || S[I] == '\n') Error("Unterminated string");
            if (S[I] == '\'') {
              if (I + 1 < S.size() && S[I + 1] == '\'') {
                v += '\'';
                I += 2;
                continue;
              }
              ++I;
              break;
            }
            v += S[I++];
          }
        } else {
          ++I;
          size_t j = I;
          long code = 0;
          if (j < S.size() && S[j] == '$') {
            ++j;
            while (j < S.size() &&
                   std::isxdigit(static_cast<unsigned char>(S[j])) &&
                   code < 0x10000)
              code = code * 16 + (std::isdigit(static_cast<unsigned char>(S[j]))
                                      ? S[j] - '0'
                                      : (S[j] | 0x20) - 'a' + 10),
              ++j;
          } else {
            // Testing code before each digit bounds it: at most 65535 * 10 + 9, which fits a long
            // of any size.
            while (j < S.size() && digit(S[j]) && code < 0x10000)
              code = code * 10 + (S[j++] - '0');
          }
          if (j == I) Error("Invalid character code");
          I = j;
          // Characters here are single bytes, so a code of 256 or more becomes '?'.
          v += code < 256 ? static_cast<char>(code) : '?';
        }
      }
      Tok.Kind = tString;
      Tok.Text = v;
    } else {
      // Any other character is passed on as a symbol, and the grammar decides whether it fits.
      // Signs come this way too, so number tokens are unsigned.
      Tok.Kind = tSymbol;
      Tok.Symbol = c;
      ++I;
    }
  }

  // ---- output ----
  void Put(::Byte B) { Out->WriteBuffer(&B, 1); }
  void Bytes(const void* P, int N) { Out->WriteBuffer(P, N); }
  // The length takes one byte, hence the limit of 255. "Left" becomes 04 followed by its four
  // characters.
  void Short(const String& Text) {
    if (Text.size() > 255) Error("Name too long");
    Put(static_cast<::Byte>(Text.size()));
    Bytes(Text.data(), static_cast<int>(Text.size()));
  }
  // Shifting puts the low byte first whatever the byte order of the host.
  void Int32(std::int32_t V) {
    ::Byte b[4];
    for (int k = 0; k < 4; ++k)
      b[k] = static_cast<::Byte>(static_cast<std::uint32_t>(V) >> (8 * k));
    Bytes(b, 4);
  }
  // Picks the smallest encoding that holds the value: 200 is beyond the 8-bit range, so it goes
  // out as vaInt16 with bytes C8 00.
  void WriteInteger(Int64 V) {
    if (V >= -128 && V <= 127) {
      Put(vaInt8);
      Put(static_cast<::Byte>(V));
    } else if (V >= -32768 && V <= 32767) {
      Put(vaInt16);
      Put(static_cast<::Byte>(V));
      Put(static_cast<::Byte>(V >> 8));
    } else if (V >= INT32_MIN && V <= INT32_MAX) {
      Put(vaInt32);
      Int32(static_cast<std::int32_t>(V));
    } else {
      Put(vaInt64);
      ::Byte b[8];
      for (int k = 0; k < 8; ++k)
        b[k] = static_cast<::Byte>(static_cast<std::uint64_t>(V) >> (8 * k));
      Bytes(b, 8);
    }
  }
  // Builds the 80-bit extended format by hand: a 64-bit mantissa with its leading 1 stored, then
  // exponent and sign. For 1.5, frexp gives 0.75 and e = 1, so the mantissa is 0xC000000000000000
  // and the exponent 16383, or 0x3FFF.
  void WriteExtended(double V) {
    ::Byte b[10] = {};
    // Zero stays all zero bytes; the formula would give it a nonzero exponent, since frexp returns
    // e = 0.
    if (V != 0) {
      int e;
      double m = std::frexp(std::fabs(V), &e);  // m in [0.5, 1)
      std::uint64_t mant = static_cast<std::uint64_t>(std::ldexp(m, 64));
      // The format's mantissa lies in [1, 2) while frexp's lies in [0.5, 1), hence the minus 1
      // before the bias.
      int exp = e - 1 + 16383;
      for (int k = 0; k < 8; ++k) b[k] = static_cast<::Byte>(mant >> (8 * k));
      b[8] = static_cast<::Byte>(exp);
      b[9] = static_cast<::Byte>((exp >> 8) | (V < 0 ? 0x80 : 0));
    }
    Put(vaExtended);
    Bytes(b, 10);
  }
  void WriteString(const String& V) {
    // 255 is the most that Short can carry; longer strings get a four-byte length.
    if (V.size() <= 255) {
      Put(vaString);
      Short(V);
    } else {
      Put(vaLString);
      Int32(static_cast<std::int32_t>(V.size()));
      Bytes(V.data(), static_cast<int>(V.size()));
    }
  }

  // ---- grammar ----
  void Property() {
    String name = Ident();
    Short(name);
    Symbol('=');
    Value();
  }

  // Writes one type byte and its payload, calling itself for list elements and, through Property,
  // for collection items.
  void Value() {
    if (Tok.Kind == tString) {
      String v = Tok.Text;
      Next();
      while (Tok.Kind == tSymbol && Tok.Symbol == '+') {
        Next();
        if (Tok.Kind != tString) Error("String expected");
        v += Tok.Text;
        Next();
      }
      WriteString(v);
      return;
    }
    if (Tok.Kind == tSymbol && (Tok.Symbol == '-' || Tok.Symbol == '+')) {
      bool neg = Tok.Symbol == '-';
      Next();
      if (Tok.Kind == tInteger) {
        int v;
        if (!TryStrToInt(Tok.Text, v)) Error("Invalid integer " + Tok.Text);
        Next();
        // Negates in 64 bits, so the result can't overflow an int.
        WriteInteger(neg ? -static_cast<Int64>(v) : v);
        return;
      }
      if (Tok.Kind != tFloat) Error("Number expected");
      Number(neg);
      return;
    }
    switch (Tok.Kind) {
      case tInteger: {
        int v;
        if (!TryStrToInt(Tok.Text, v)) Error("Invalid integer " + Tok.Text);
        Next();
        WriteInteger(v);
        return;
      }
      case tFloat:
        Number(false);
        return;
      case tIdent: {
        String id = Ident();
        if (SameText(id, "True"))
          Put(vaTrue);
        else if (SameText(id, "False"))
          Put(vaFalse);
        else if (SameText(id, "nil"))
          Put(vaNil);
        else if (SameText(id, "Null"))
          Put(vaNull);
        else {
          // Other identifiers, such as enum values or event handler names, are stored as text for
          // the reader to resolve.
          Put(vaIdent);
          Short(id);
        }
        return;
      }
      case tSymbol:
        break;
      default:
        Error("Value expected");
    }
    switch (Tok.Symbol) {
      case '[': {
        Next();
        Put(vaSet);
        while (!(Tok.Kind == tSymbol && Tok.Symbol == ']')) {
          Short(Ident());
          if (Tok.Kind == tSymbol && Tok.Symbol == ',')
            Next();
          else if (!(Tok.Kind == tSymbol && Tok.Symbol == ']'))
            Error("']' expected");
        }
        Next();
        // An empty name ends the set. Ident can't return one, so no element is mistaken for the
        // end.
        Put(0);
        return;
      }
      case '(': {
        Next();
        Put(vaList);
        while (!(Tok.Kind == tSymbol && Tok.Symbol == ')')) {
          // Without this test, unclosed input would still fail in Value, but with a less helpful
          // message.
          if (Tok.Kind == tEnd) Error("')' expected");
          Value();
        }
        Next();
        Put(vaNull);
        return;
      }
      case '{': {
        // Hex digits up to '}', read straight from the text.
        String hex;
        while (I < S.size() && S[I] != '}') {
          if (S[I] == '\n') ++Line;
          if (std::isxdigit(static_cast<unsigned char>(S[I])))
            hex += S[I];
          else if (static_cast<unsigned char>(S[I]) > ' ')
            Error("Invalid binary value");
          ++I;
        }
        // Digits must pair up into bytes, and they are collected first because the byte count
        // precedes the data: {0102FF 10} gives count 4, then 1, 2, 255, 16.
        if (I >= S.size() || hex.size() % 2) Error("Invalid binary value");
        ++I;
        Put(vaBinary);
        Int32(static_cast<std::int32_t>(hex.size() / 2));
        for (size_t k = 0; k < hex.size(); k += 2)
          Put(static_cast<::Byte>(std::stoi(hex.substr(k, 2), nullptr, 16)));
        Next();
        return;
      }
      case '<': {
        Next();
        Put(vaCollection);
        while (!(Tok.Kind == tSymbol && Tok.Symbol == '>')) {
          if (!IsIdent("item")) Error("'item' expected");
          Next();
          if (Tok.Kind == tSymbol && Tok.Symbol == '[') {
            Next();
            WriteInteger(IntegerValue());
            Symbol(']');
          }
          // Each item is an optional index, then its properties between vaList and vaNull; a
          // further vaNull ends the collection.
          Put(vaList);
          while (!IsIdent("end")) {
            if (Tok.Kind == tEnd) Error("'end' expected");
            Property();
          }
          Next();
          Put(vaNull);
        }
        Next();
        Put(vaNull);
        return;
      }
      default:
        Error("Value expected");
    }
  }

  void Number(bool Negative) {
    String text = Tok.Text;
    char suffix = Tok.FloatSuffix;
    Next();
    String normal;
    for (char c : text) normal += c;
    double v;
    // TryStrToFloat follows the global decimal separator, but form text uses '.' in every locale,
    // so the setting is swapped for the call.
    TFormatSettings saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
    bool ok = TryStrToFloat(normal, v);
    // Restored before Error can throw, so a bad number doesn't leave the global setting changed.
    FormatSettings = saved;
    if (!ok) Error("Invalid number " + text);
    if (Negative) v = -v;
    if (suffix == 's') {
      float f = static_cast<float>(v);
      Put(vaSingle);
      Bytes(&f, 4);
    } else if (suffix == 'c') {
      Currency c = Currency::FromDouble(v);
      Put(vaCurrency);
      ::Byte b[8];
      for (int k = 0; k < 8; ++k)
        b[k] = static_cast<::Byte>(static_cast<std::uint64_t>(c.Scaled) >>
                                   (8 * k));
      Bytes(b, 8);
    } else if (suffix == 'd') {
      Put(vaDate);
      Bytes(&v, 8);
    } else {
      WriteExtended(v);
    }
  }
};

}  // namespace

void ObjectTextToBinary(TStream* Input, TStream* Output) {
  // Nothing left to read gives an empty text, which Object rejects with "'object' expected".
  int size = Input->Size() - Input->Position();
  String text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) Input->ReadBuffer(text.data(), size);
  // Goes out before parsing starts, so after a syntax error Output holds a partial form that the
  // caller should discard.
  Output->WriteBuffer("TPF0", 4);
  TextParser parser(text, Output);
  parser.Object();
  parser.Done();
}
