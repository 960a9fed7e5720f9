// Lexer of the macro language: the token reader of TLVCompiler and the
// keyword table it consults.
//
// The source is scanned in place, one byte at a time. Character classes:
//   WhiteSpaces     # $ % & ( ) * + , - . / : ; < = > @ [ ] ^ | ~
//                   each is a token by itself (code = the character)
//   BlackSpaces     codes 1..32, skipped between tokens
//   StopChars       0..32, 34..47, : ; < = > @ [ ] ^, 123..126: end a word
//   FirstIdentChar  A..Z _ 192..223 (after upper-casing)
//   IdentBackChars  0..9 A..Z _ 192..223
// Comments: "//" and "--" to the end of the line, "(* *)", "/* */", "{ }".
#include <cstring>

#include "lintrova/macro/MacroMessages.h"
#include "lintrova/macro/TLVCompiler.h"

namespace {

bool IsWhiteSpace(uint8_t c) {
  return (c >= '#' && c <= '&') || (c >= '(' && c <= '/') ||
         (c >= ':' && c <= '>') || c == '@' || c == '[' || c == ']' ||
         c == '^' || c == '|' || c == '~';
}

// The character "!" (33) and codes from 127 up are not stops, so they stay inside a word and are
// judged when the whole word is checked. The period is a stop, so "1.5" becomes three tokens.
bool IsStopChar(uint8_t c) {
  return c <= 32 || (c >= 34 && c <= 47) || (c >= ':' && c <= '>') ||
         c == '@' || c == '[' || c == ']' || c == '^' || (c >= 123 && c <= 126);
}

// Tests upper-case letters only, so the byte must have gone through upreg first; a lower-case
// letter would be refused.
bool IsFirstIdentChar(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 192 && c <= 223);
}

bool IsIdentBackChar(uint8_t c) {
  return IsFirstIdentChar(c) || (c >= '0' && c <= '9');
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool IsHexDigit(uint8_t c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F');
}

struct WordId {
  const char* word;
  int id;
};

// The ids must equal the kw constants that the rest of the compiler compares with. They have gaps,
// at 1026 and 1028 to 1030, so an id can't be worked out from a row's place.
constexpr WordId kKeywords[] = {
    {"Program", 1000},
    {"Label", 1001},
    {"Goto", 1002},
    {"Var", 1003},
    {"Begin", 1004},
    {"End", 1005},
    {"And", 1006},
    {"Or", 1007},
    {"Xor", 1008},
    {"Not", 1009},
    {"Shl", 1010},
    {"Shr", 1011},
    {"Div", 1012},
    {"Mod", 1013},
    {"True", 1014},
    {"False", 1015},
    {"If", 1016},
    {"then", 1017},
    {"else", 1018},
    {"While", 1019},
    {"Repeat", 1020},
    {"Until", 1021},
    {"For", 1022},
    {"To", 1023},
    {"DownTo", 1024},
    {"Do", 1025},
    {"Nil", 1027},
    {"initialization", 1031},
    {"finalization", 1032},
    {"class", 1033},
    {"type", 1034},
    {"constructor", 1035},
    {"destructor", 1036},
    {"uses", 1037},
    {"unit", 1038},
    {"interface", 1039},
    {"implementation", 1040},
    {"procedure", 1041},
    {"private", 1042},
    {"public", 1043},
    {"protected", 1044},
    {"published", 1045},
    {"function", 1046},
    {"const", 1047},
    {"property", 1048},
    {"virtual", 1049},
    {"override", 1050},
    {"dynamic", 1051},
    {"record", 1052},
    {"forward", 1053},
    {"index", 1054},
    {"read", 1055},
    {"write", 1056},
    {"stored", 1057},
    {"default", 1058},
    {"abstract", 1059},
};

// Order matters: each name gets tnFirstType plus its index, so inserting or moving one renumbers
// those after it. Integer, at index 3, becomes 2003 and Pointer, the last, must land on
// tnLastType.
constexpr const char* kTypeNames[] = {
    "Byte",     "Word",     "Longint",  "Integer", "ShortInt",
    "Cardinal", "SmallInt", "Real",     "Single",  "Double",
    "Extended", "Comp",     "Currency", "Boolean", "ByteBool",
    "WordBool", "LongBool", "String",   "Variant", "Pointer",
};

}  // namespace

// Runs once at the start of each ReadToken, peeks included; null turns it off.
TProcessMessagesHook ProcessMessagesHook = nullptr;

// Keywords and type names share one table, which makes type names reserved too: "Integer" comes
// out as a type token, not as an identifier.
void FillResWords() {
  for (const auto& k : kKeywords) NewR(k.word, k.id);
  int id = tnFirstType;
  for (const char* t : kTypeNames) NewR(t, id++);
}

// Past the end it returns 0 but still advances, so each read can be undone by one step of
// BackBytes, even at the end of the text.
uint8_t TLVCompiler::ReadByte() {
  uint8_t c = pos_ >= 0 && pos_ < size_ ? src_[pos_] : 0;
  ++pos_;
  return c;
}

uint8_t TLVCompiler::NextByte() const {
  return pos_ >= 0 && pos_ < size_ ? src_[pos_] : 0;
}

// A step that would pass the start is dropped whole, not shortened: at position 3, going back 5
// leaves 3.
void TLVCompiler::BackBytes(int n) {
  if (pos_ - n >= 0) pos_ -= n;
}

void TLVCompiler::SkipLineComment() {
  // Up to and including the first control character; the text's end (0)
  // is one too.
  while (ReadByte() >= 32) {
  }
}

// Reads a token and then puts the position back, also when the scan throws, so the next ReadToken
// meets the same text. hexMode_ is not put back, but reading the same token again sets it to the
// same value.
void TLVCompiler::NextToken(TToken& token) {
  peek_ = true;
  int saved = pos_;
  try {
    ReadToken(token);
  } catch (...) {
    pos_ = saved;
    peek_ = false;
    throw;
  }
  pos_ = saved;
  peek_ = false;
}

// Blanks and comments restart the loop; everything else returns one token or throws. Comments are
// tested before single characters because "/", "-" and "(" are also tokens by themselves.
void TLVCompiler::ReadToken(TToken& token) {
  if (ProcessMessagesHook) ProcessMessagesHook();
  for (;;) {
    uint8_t c = ReadByte();
    if (c >= 1 && c <= 32) continue;
    // The second character is only peeked at, so a lone "-" or "/" is still whole for the token
    // test below. In "5--3;" everything after the 5 is a comment.
    if ((c == '/' && NextByte() == '/') || (c == '-' && NextByte() == '-')) {
      SkipLineComment();
      continue;
    }
    if ((c == '(' || c == '/') && NextByte() == '*') {
      const uint8_t closing = c == '(' ? ')' : '/';
      ReadByte();
      // star means that the previous byte was "*". Starting with true lets "(*)" be a complete
      // comment, and a run such as "***)" closes because star stays true through it.
      bool star = true;  // the opening "*" counts
      for (;;) {
        // Tests the position, not the byte, because ReadByte also returns 0 for a zero byte in the
        // text. Such a byte inside a comment is skipped like others.
        if (pos_ >= size_) error(macro_msg::Text(macro_msg::EofInComment));
        uint8_t b = ReadByte();
        if (star && b == closing) break;
        star = b == '*';
      }
      continue;
    }
    if (c == '{') {
      for (;;) {
        if (pos_ >= size_) error(macro_msg::Text(macro_msg::EofInComment));
        if (ReadByte() == '}') break;
      }
      continue;
    }
    if (IsWhiteSpace(c)) {
      // Stays set until the next single-character token, so the digits after "$" may include A to
      // F.
      hexMode_ = c == '$';
      SetToken(c, Variant(0), token);
      return;
    }
    // A zero byte inside the text ends it just as the real end does: "a", zero, "b" gives only A.
    if (c == 0) {
      SetToken(tcEOF, Variant(0), token);
      return;
    }
    if (c == '\'' || c == '"') {
      std::string text;
      // There is no escape: only the same quote closes, so the other kind and line breaks are
      // plain text, and 'a''b' gives two string tokens.
      for (;;) {
        if (pos_ >= size_) error(macro_msg::Text(macro_msg::EofInString));
        uint8_t b = ReadByte();
        if (b == c) break;
        text += static_cast<char>(b);
      }
      SetToken(tcString, Variant(text), token);
      return;
    }
    std::string word(1, upreg(static_cast<char>(c)));
    while (!IsStopChar(NextByte()))
      word += upreg(static_cast<char>(ReadByte()));
    const auto first = static_cast<uint8_t>(word[0]);
    if (IsFirstIdentChar(first)) {
      for (size_t i = 1; i < word.size(); ++i)
        if (!IsIdentBackChar(static_cast<uint8_t>(word[i])))
          error(macro_msg::Format(macro_msg::BadIdentifierName, word));
      // Keywords win over constants, and constants over identifiers, so a constant named like a
      // keyword is not reached.
      if (const TIdentListItem* kw = ResWords->ItemByName(word)) {
        SetToken(kw->ID, Variant(word), token);
        return;
      }
      int c261 = ResConsts->IndexOf(word);
      if (c261 >= 0) {
        // The token carries the index in ResConsts, not the value. The table is sorted, so adding
        // a constant that sorts earlier shifts the index and makes older tokens point elsewhere.
        SetToken(tcConst, Variant(c261), token);
        return;
      }
      SetToken(tcIdent, Variant(word), token);
      return;
    }
    // What follows the X is passed on unchecked: "0XZZ" gives the value ZZ.
    if (word.size() >= 2 && word[1] == 'X') {
      SetToken(tcHex0X, Variant(word.substr(2)), token);
      return;
    }
    // "1A" is accepted after "$" and refused otherwise. Only words that don't start with a letter
    // get here, so the FF of "$FF" has already left as an identifier.
    for (char ch : word) {
      auto u = static_cast<uint8_t>(ch);
      if (!(IsDigit(u) || (hexMode_ && IsHexDigit(u))))
        error(macro_msg::Format(macro_msg::BadIdentifier, word));
    }
    SetToken(tcDigits, Variant(word), token);
    return;
  }
}
