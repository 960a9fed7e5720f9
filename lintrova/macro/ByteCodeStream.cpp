/*
 * Flattens a program image into bytes and rebuilds it. Writer and reader go through header,
 * constants, labels and instructions in the same order, and no section is marked in the stream, so
 * a change to one side needs the same change in the other. Integers and doubles go through PutLE
 * and GetLE, which fix the byte order by shifting, whatever the machine's own order is.
 */
#include "lintrova/macro/ByteCodeStream.h"

#include <cstring>

#include "lintrova/macro/ECompilerError.h"

namespace {

// Takes at most 8 bytes, the size of b. The lowest byte goes first: 0x0102 with n 2 is written as
// 02 01.
void PutLE(TStream& s, uint64_t v, int n) {
  uint8_t b[8];
  for (int i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  s.WriteBuffer(b, n);
}

uint64_t GetLE(TStream& s, int n) {
  uint8_t b[8];
  s.ReadBuffer(b, n);
  uint64_t v = 0;
  // Each byte is widened before the shift, because shifting a 32-bit int by 32 or more is
  // undefined.
  for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
  return v;
}

// A count read from the stream: each entry needs at least minBytes more, so
// a count the rest of the stream cannot hold is a short stream.
int32_t GetCount(TStream& s, int minBytes) {
  const int32_t n = getint(s);
  const int64_t left = static_cast<int64_t>(s.Size()) - s.Position();
  // Multiplied in 64 bits: 0x7FFFFFFF records of 12 bytes would overflow an int and might pass the
  // test.
  if (n < 0 || static_cast<int64_t>(n) * minBytes > left)
    throw EReadError(SysConst::SReadError);
  return n;
}

}  // namespace

void outint(TStream& s, int32_t v) {
  PutLE(s, static_cast<uint32_t>(v), 4);
}

void outdouble(TStream& s, double v) {
  uint64_t bits;
  // Copies the bit pattern; reading the double through an integer pointer would break the aliasing
  // rules.
  std::memcpy(&bits, &v, 8);
  PutLE(s, bits, 8);
}

void outbyte(TStream& s, uint8_t v) {
  s.WriteBuffer(&v, 1);
}
void outboolean(TStream& s, bool v) {
  outbyte(s, v ? 1 : 0);
}

void outstring(TStream& s, const std::string& v) {
  // Tested before the length byte goes out, so a refused string adds nothing to the stream.
  if (v.size() > MaxStringItem)
    throw EInvalidArgument("String item longer than 255 characters");
  outbyte(s, static_cast<uint8_t>(v.size()));
  if (!v.empty()) s.WriteBuffer(v.data(), static_cast<int>(v.size()));
}

int32_t getint(TStream& s) {
  return static_cast<int32_t>(static_cast<uint32_t>(GetLE(s, 4)));
}

double getdouble(TStream& s) {
  const uint64_t bits = GetLE(s, 8);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

uint8_t getbyte(TStream& s) {
  uint8_t b;
  s.ReadBuffer(&b, 1);
  return b;
}

bool getboolean(TStream& s) {
  return getbyte(s) != 0;
}

void getstring(TStream& s, std::string& v) {
  const uint8_t n = getbyte(s);
  // Gives v its full length first, so that data() has n writable bytes; a length of 0 just leaves
  // v empty.
  v.assign(n, '\0');
  if (n) s.ReadBuffer(v.data(), n);
}

uint8_t ConstantTag(const Variant& value) {
  switch (VarType(value)) {
    case varSmallint:
    case varInteger:
    case varByte:
      return ctInteger;
    case varSingle:
    case varDouble:
      return ctDouble;
    case varString:
      return value.AsString().size() <= MaxStringItem ? ctString : 0;
    case varBoolean:
      return ctBoolean;
    default:
      return 0;
  }
}

void WriteByteCode(TStream& s, const TByteCodeImage& image) {
  outstring(s, ByteCodeHeader);
  outint(s, static_cast<int32_t>(image.Constants.size()));
  for (const Variant& c : image.Constants) {
    const uint8_t tag = ConstantTag(c);
    switch (tag) {
      case ctInteger:
        outbyte(s, tag);
        outint(s, c.AsInteger());
        break;
      case ctDouble:
        outbyte(s, tag);
        outdouble(s, c.AsDouble());
        break;
      case ctString:
        outbyte(s, tag);
        outstring(s, c.AsString());
        break;
      case ctBoolean:
        outbyte(s, tag);
        outboolean(s, c.AsBoolean());
        break;
      default:
        // The header, the count and the earlier constants are already in s here, so a caller that
        // needs all or nothing writes to a buffer first.
        throw EInvalidArgument("Constant of a type the stream cannot hold");
    }
  }
  outint(s, static_cast<int32_t>(image.LabelPlaces.size()));
  for (int32_t p : image.LabelPlaces) outint(s, p);
  outint(s, static_cast<int32_t>(image.Code.size()));
  for (const TProgItem& i : image.Code) {
    outint(s, i.A);
    outint(s, i.B);
    outint(s, i.Op);
  }
}

TByteCodeImage ReadByteCode(TStream& s) {
  TByteCodeImage image;
  std::string header;
  getstring(s, header);
  if (header != ByteCodeHeader) throw ECompilerError("Bad header");
  // The shortest constant takes 2 bytes: a tag with a boolean, or a tag with the length byte of an
  // empty string.
  const int32_t n = GetCount(s, 2);
  image.Constants.reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    switch (getbyte(s)) {
      case ctInteger:
        image.Constants.emplace_back(static_cast<int>(getint(s)));
        break;
      case ctDouble:
        image.Constants.emplace_back(getdouble(s));
        break;
      case ctString: {
        std::string text;
        getstring(s, text);
        image.Constants.emplace_back(std::move(text));
        break;
      }
      case ctBoolean:
        image.Constants.emplace_back(getboolean(s));
        break;
      default:
        throw ECompilerError("Unknown reader type");
    }
  }
  const int32_t m = GetCount(s, 4);
  image.LabelPlaces.resize(m);
  for (auto& p : image.LabelPlaces) p = getint(s);
  // Three 4-byte ints make 12 bytes a record.
  const int32_t k = GetCount(s, 12);
  image.Code.resize(k);
  for (auto& i : image.Code) {
    i.A = getint(s);
    i.B = getint(s);
    i.Op = getint(s);
  }
  return image;
}
