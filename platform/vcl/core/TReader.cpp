/*
 * Turns a binary form stream into a live component tree. All reading rests on one byte of
 * read-ahead, FPeek: NextValue fills it and ReadValue or ReadShortString takes it, so loops can
 * test for the end of a list before they choose a reader. ReadRootComponent runs the process:
 * signature, header, properties and nested children, then the object references held back in
 * FFixups, then Loaded. The registry of integer constants is shared by all readers and guarded by
 * a lock.
 */
#include "platform/vcl/core/TReader.h"

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/vcl/core/SysConst.h"
#include "platform/vcl/core/SysUtils.h"
#include "platform/vcl/core/TPersistent.h"

VCL_DEFINE_CLASS(TReader, TObject)

// ---- integer constants ---------------------------------------------------------------

namespace {

// Both keys are upper-cased when stored and when looked up: "clRed" of "TColor" is kept under
// "TCOLOR" and "CLRED".
struct IntConsts {
  std::mutex Lock;
  std::map<String, std::map<String, int>> ByType;  // upper-cased keys
};
// Built on first use and never destroyed, so calls during static initialisation or shutdown still
// find a live map.
IntConsts& Consts() {
  static IntConsts* c = new IntConsts;
  return *c;
}

const char* kInvalidStream = "Invalid stream format";

// Windows-1252 bytes 0x80..0x9F as Unicode; 0 where the code page has none.
const char16_t k1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ASCII and 0xA0 to 0xFF have the same codes in both sets. For the rest the table index gives the
// byte: 0x20AC is entry 0 and becomes 0x80. Zero entries are holes and must not match.
char CodePointTo1252(std::uint32_t C) {
  if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) return static_cast<char>(C);
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] && k1252High[i] == C) return static_cast<char>(0x80 + i);
  return '?';
}

// The mantissa has an explicit top bit, so it is a 64-bit integer scaled by 2^(exp - 16383 - 63).
// For 1.0 the mantissa is 2^63 and exp is 16383, giving 2^63 * 2^-63 = 1.
double ExtendedToDouble(const Byte* b) {
  std::uint64_t mant = 0;
  for (int i = 7; i >= 0; --i) mant = (mant << 8) | b[i];
  int se = b[8] | (b[9] << 8);
  bool neg = (se & 0x8000) != 0;
  int exp = se & 0x7FFF;
  double v;
  if (exp == 0 && mant == 0)
    v = 0;
  else if (exp == 0x7FFF)
    v = (mant << 1) ? std::nan("") : INFINITY;
  else
    v = std::ldexp(static_cast<double>(mant), exp - 16383 - 63);
  return neg ? -v : v;
}

bool IsBooleanType(const String& TypeName) {
  for (const char* name : {"Boolean", "ByteBool", "WordBool", "LongBool"})
    if (SameText(TypeName, name)) return true;
  return false;
}

}  // namespace

void RegisterIntegerConsts(const String& TypeName,
                           const std::vector<std::pair<String, int>>& List) {
  IntConsts& c = Consts();
  std::lock_guard<std::mutex> g(c.Lock);
  auto& map = c.ByType[AnsiUpperCase(TypeName)];
  for (const auto& [name, value] : List) map[AnsiUpperCase(name)] = value;
}

// Value is written only on success; the caller's variable keeps its content when the type or name
// is unknown.
bool IdentToInt(const String& TypeName, const String& Ident, int& Value) {
  IntConsts& c = Consts();
  std::lock_guard<std::mutex> g(c.Lock);
  auto t = c.ByType.find(AnsiUpperCase(TypeName));
  if (t == c.ByType.end()) return false;
  auto it = t->second.find(AnsiUpperCase(Ident));
  if (it == t->second.end()) return false;
  Value = it->second;
  return true;
}

// ---- primitive reads -------------------------------------------------------------------

TReader::TReader(TStream* Stream, int /*BufSize*/) : FStream(Stream) {}

void TReader::FormatError() {
  throw EReadError(kInvalidStream);
}

// Reads straight from the stream and knows nothing of FPeek. A byte read ahead has to be taken
// with ReadValue or ReadShortString first, or the data would start one byte too late.
void TReader::ReadBytes(void* Buffer, int Count) {
  FStream->ReadBuffer(Buffer, Count);
}

Byte TReader::ReadByte() {
  Byte b;
  ReadBytes(&b, 1);
  return b;
}

String TReader::ReadSized(int Count) {
  // The 32-bit lengths are read as signed, so a negative one must be refused before the cast to
  // size_t makes it huge.
  if (Count < 0) FormatError();
  int left = FStream->Size() - FStream->Position();
  if (Count > left) throw EReadError(SysConst::SReadError);
  String s(static_cast<size_t>(Count), '\0');
  if (Count) ReadBytes(s.data(), Count);
  return s;
}

String TReader::ReadShortString() {
  // A byte that NextValue read ahead may be this string's length.
  int len = FPeek >= 0 ? FPeek : ReadByte();
  FPeek = -1;
  return ReadSized(len);
}

std::int32_t TReader::ReadInt32() {
  Byte b[4];
  ReadBytes(b, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) |
                                   (static_cast<std::uint32_t>(b[1]) << 8) |
                                   (static_cast<std::uint32_t>(b[2]) << 16) |
                                   (static_cast<std::uint32_t>(b[3]) << 24));
}

// Repeated calls return the same byte until it is taken. It may be a number TValueType does not
// name, such as a component prefix or a name's length.
TValueType TReader::NextValue() {
  if (FPeek < 0) FPeek = ReadByte();
  return static_cast<TValueType>(FPeek);
}

TValueType TReader::ReadValue() {
  TValueType v = NextValue();
  FPeek = -1;
  return v;
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) FormatError();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) FormatError();
}

// Each width is sign-extended from its own type: 0xFF after vaInt8 is -1, and FE FF after vaInt16
// is -2.
Int64 TReader::ReadInt64() {
  switch (ReadValue()) {
    case vaInt8:
      return static_cast<std::int8_t>(ReadByte());
    case vaInt16: {
      Byte b[2];
      ReadBytes(b, 2);
      return static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
    case vaInt32:
      return ReadInt32();
    case vaInt64: {
      Byte b[8];
      ReadBytes(b, 8);
      std::uint64_t u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      return static_cast<Int64>(u);
    }
    default:
      throw EReadError("Invalid property value");
  }
}

int TReader::ReadInteger() {
  Int64 v = ReadInt64();
  if (v < INT32_MIN || v > INT32_MAX)
    throw EReadError("Invalid property value");
  return static_cast<int>(v);
}

// Only peeks at the type, because the default branch leaves the type byte for ReadInt64; whole
// numbers are therefore accepted where a float is expected.
double TReader::ReadFloat() {
  TValueType t = NextValue();
  switch (t) {
    case vaExtended: {
      ReadValue();
      Byte b[10];
      ReadBytes(b, 10);
      return ExtendedToDouble(b);
    }
    case vaSingle: {
      ReadValue();
      float f;
      Byte b[4];
      ReadBytes(b, 4);
      std::memcpy(&f, b, 4);
      return f;
    }
    case vaDate: {
      ReadValue();
      double d;
      Byte b[8];
      ReadBytes(b, 8);
      std::memcpy(&d, b, 8);
      return d;
    }
    case vaCurrency: {
      ReadValue();
      Byte b[8];
      ReadBytes(b, 8);
      // The stored integer counts ten-thousandths: 125000 becomes 12.5.
      std::uint64_t u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      return static_cast<double>(static_cast<Int64>(u)) / 10000.0;
    }
    default:
      return static_cast<double>(ReadInt64());
  }
}

bool TReader::ReadBoolean() {
  TValueType t = ReadValue();
  if (t == vaTrue) return true;
  if (t == vaFalse) return false;
  throw EReadError("Invalid property value");
}

String TReader::ReadString() {
  switch (ReadValue()) {
    case vaString:
      return ReadShortString();
    case vaLString:
      return ReadSized(ReadInt32());
    case vaUTF8String: {
      String raw = ReadSized(ReadInt32());
      String out;
      // The lead byte tells how many bytes follow, and 0x3F >> extra masks its payload. E2 82 AC
      // has extra 2, so cp goes 0x02, 0x82, 0x20AC, which is byte 0x80 in 1252.
      for (size_t i = 0; i < raw.size();) {
        Byte c = static_cast<Byte>(raw[i]);
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        // A stray continuation byte or a sequence cut off by the end of the text gives one '?' and
        // moves on one byte, which keeps the index inside raw.
        if (extra < 0 || i + static_cast<size_t>(extra) >= raw.size()) {
          out += '?';
          ++i;
          continue;
        }
        std::uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        for (int k = 1; k <= extra; ++k)
          cp = (cp << 6) |
               (static_cast<Byte>(raw[i + static_cast<size_t>(k)]) & 0x3F);
        out += CodePointTo1252(cp);
        i += static_cast<size_t>(extra) + 1;
      }
      return out;
    }
    case vaWString: {
      std::int32_t n = ReadInt32();
      // Halving the bytes left, rather than doubling n, keeps a huge count from overflowing; after
      // this test n * 2 fits.
      if (n < 0 || n > (FStream->Size() - FStream->Position()) / 2)
        throw EReadError(SysConst::SReadError);
      String raw = ReadSized(n * 2);
      String out;
      for (std::int32_t i = 0; i < n; ++i) {
        std::uint32_t c = static_cast<Byte>(raw[2 * i]) |
                          (static_cast<Byte>(raw[2 * i + 1]) << 8);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n)
          ++i, c = 0x10000;  // a surrogate pair: outside 1252
        out += CodePointTo1252(c);
      }
      return out;
    }
    default:
      throw EReadError("Invalid property value");
  }
}

String TReader::ReadIdent() {
  switch (ReadValue()) {
    case vaIdent:
      return ReadShortString();
    case vaFalse:
      return "False";
    case vaTrue:
      return "True";
    case vaNil:
      return "nil";
    case vaNull:
      return "Null";
    default:
      throw EReadError("Invalid property value");
  }
}

std::vector<Byte> TReader::ReadBinary() {
  if (ReadValue() != vaBinary) throw EReadError("Invalid property value");
  String s = ReadSized(ReadInt32());
  return std::vector<Byte>(s.begin(), s.end());
}

// Consumes one whole value, nested ones included, so reading can go on behind it. Simple types go
// through their normal reader and its checks.
void TReader::SkipValue() {
  switch (NextValue()) {
    case vaNull:
      ReadValue();
      break;
    case vaList:
      ReadValue();
      while (!EndOfList()) SkipValue();
      ReadValue();
      break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      ReadInt64();
      break;
    case vaExtended:
    case vaSingle:
    case vaCurrency:
    case vaDate:
      ReadFloat();
      break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      ReadString();
      break;
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil:
      ReadIdent();
      break;
    case vaBinary:
      ReadBinary();
      break;
    case vaSet:
      ReadValue();
      while (!ReadShortString().empty()) {
      }
      break;
    case vaCollection:
      ReadValue();
      while (!EndOfList()) {
        // An item may have an integer before its property list. The range test relies on vaInt8,
        // vaInt16 and vaInt32 being neighbours in TValueType.
        if (NextValue() >= vaInt8 && NextValue() <= vaInt32) ReadInteger();
        ReadListBegin();
        while (!EndOfList()) {
          ReadShortString();
          SkipValue();
        }
        ReadListEnd();
      }
      ReadValue();
      break;
    default:
      FormatError();
  }
}

// ---- components ----------------------------------------------------------------------

TMethodValue TReader::FindMethod(TComponent* /*Root*/,
                                 const String& MethodName) {
  throw EReadError("Method " + MethodName + " not found");
}

void TReader::ReadSignature() {
  char sig[4];
  ReadBytes(sig, 4);
  if (std::memcmp(sig, "TPF0", 4) != 0) FormatError();
}

void TReader::ReadHeader(String& ClassName, String& Name) {
  // A prefix and a class name's length share this position. A high nibble of 0xF means a prefix:
  // 0xF2 has bit 0x02, so an integer follows. Any other byte stays in FPeek for ReadShortString.
  Byte b = static_cast<Byte>(NextValue());
  if ((b & 0xF0) == 0xF0) {
    ReadValue();
    if (b & 0x02) ReadInteger();  // child position: the order is the order read
  }
  ClassName = ReadShortString();
  Name = ReadShortString();
}

// FRoot, FLoaded and FFixups describe a single run and are emptied on both ways out. A root passed
// in stays the caller's after a failure, possibly partly filled.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
  ReadSignature();
  String className, name;
  ReadHeader(className, name);
  bool created = false;
  if (!Root) {
    TObject* obj = FindClass(className)->NewInstance(nullptr);
    Root = dynamic_cast<TComponent*>(obj);
    if (!Root) {
      Free(obj);
      throw EReadError(kInvalidStream);
    }
    created = true;
  }
  FRoot = Root;
  FLoaded.clear();
  FFixups.clear();
  try {
    Root->BeginLoading();
    FLoaded.push_back(Root);
    SetComponentName(Root, name);
    ReadProperties(Root);
    ReadChildren(Root);
    // Must run before the Loaded calls, whose overrides may use references to other components.
    ResolveFixups();
    std::vector<TComponent*> loaded;
    loaded.swap(FLoaded);
    for (TComponent* c : loaded) c->Loaded();
  } catch (...) {
    FLoaded.clear();
    FFixups.clear();
    FRoot = nullptr;
    if (created) Free(Root);
    throw;
  }
  FRoot = nullptr;
  return Root;
}

void TReader::ReadChildren(TComponent* Parent) {
  while (!EndOfList()) ReadComponent(Parent);
  ReadListEnd();
}

// A root that already has a component of this name and exactly this class gets it filled in place;
// a descendant class does not count as a match.
TComponent* TReader::ReadComponent(TComponent* Parent) {
  String className, name;
  ReadHeader(className, name);
  TClass cls = FindClass(className);
  TComponent* c = name.empty() ? nullptr : FRoot->FindComponent(name);
  if (!c || c->ClassType() != cls) {
    TObject* obj = cls->NewInstance(FRoot);
    c = dynamic_cast<TComponent*>(obj);
    if (!c) {
      Free(obj);
      throw EReadError(kInvalidStream);
    }
    // If the name is refused, the new component is freed here, because a root supplied by the
    // caller would otherwise keep it.
    try {
      SetComponentName(c, name);
    } catch (...) {
      Free(c);
      throw;
    }
  }
  c->BeginLoading();
  FLoaded.push_back(c);
  // An entry with the name and class of the component it is nested in finds that component itself,
  // which must not become its own parent.
  if (Parent != c) c->SetParentComponent(Parent);
  ReadProperties(c);
  ReadChildren(c);
  return c;
}

void TReader::ReadProperties(TComponent* Instance) {
  while (!EndOfList()) ReadProperty(Instance);
  ReadListEnd();
}

// Follows the dotted path to the object that holds the last part. For "Font.Size" the first pass
// steps into Font and sets start to 5; the second finds no dot and reads Size there.
void TReader::ReadProperty(TComponent* Instance) {
  String path = ReadShortString();  // its length byte is the one EndOfList saw
  try {
    TObject* obj = Instance;
    size_t start = 0;
    for (;;) {
      size_t dot = path.find('.', start);
      String part =
          path.substr(start, dot == String::npos ? String::npos : dot - start);
      if (dot == String::npos) {
        const TPropInfo* info = GetPropInfo(obj, part);
        if (info) {
          ReadPropValue(obj, *info);
        } else {
          auto* p = dynamic_cast<TPersistent*>(obj);
          if (!p || !p->ReadDefinedProperty(part, *this))
            throw EReadError(Format(SysConst::SUnknownProperty, {part}));
        }
        break;
      }
      const TPropInfo* info = GetPropInfo(obj, part);
      if (!info || info->Kind != tkClass || !info->GetValue)
        throw EReadError(Format(SysConst::SUnknownProperty, {part}));
      obj = info->GetValue(obj).AsObject();
      if (!obj) throw EReadError(Format(SysConst::SUnknownProperty, {path}));
      start = dot + 1;
    }
  } catch (const EReadError& e) {
    // A message that already carries the prefix passes unchanged, so it is not wrapped twice.
    if (e.Message().rfind("Error reading ", 0) == 0) throw;
    throw EReadError("Error reading " + Instance->Name() + "." + path + ": " +
                     e.Message());
  } catch (const EClassNotFound&) {
    // Keeps its own type, so callers can tell a missing class from a bad stream; the handler below
    // would make it an EReadError.
    throw;
  } catch (const Exception& e) {
    throw EReadError("Error reading " + Instance->Name() + "." + path + ": " +
                     e.Message());
  }
}

// vaNull gives the Null variant and vaNil an empty one. The called readers take the type byte
// themselves, so it is only peeked at.
Variant TReader::ReadVariantValue() {
  switch (NextValue()) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
      return Variant(static_cast<long long>(ReadInt64()));
    case vaExtended:
    case vaSingle:
      return Variant(ReadFloat());
    case vaDate:
      return Variant::FromDate(ReadFloat());
    case vaCurrency:
      return Variant(Currency::FromDouble(ReadFloat()));
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
      return Variant(ReadString());
    case vaFalse:
    case vaTrue:
      return Variant(ReadBoolean());
    case vaNull:
      ReadValue();
      return Null();
    case vaNil:
      ReadValue();
      return Variant();
    default:
      throw EReadError("Invalid property value");
  }
}

void TReader::ReadPropValue(TObject* Instance, const TPropInfo& Info) {
  auto set = [&](const Variant& V) {
    if (!Info.SetValue)
      throw EReadError(Format(SysConst::SPropertyReadOnly, {Info.Name}));
    Info.SetValue(Instance, V);
  };
  switch (Info.Kind) {
    case tkMethod: {
      TMethodValue m;
      if (NextValue() == vaNil)
        ReadValue();
      else
        m = FindMethod(FRoot, ReadIdent());
      SetMethodProp(Instance, &Info, m);
      return;
    }
    case tkClass: {
      if (NextValue() == vaIdent) {
        // The named component may not have been read yet. The entry keeps the address of Info,
        // which must therefore stay valid until ResolveFixups has run.
        FFixups.push_back({Instance, &Info, ReadIdent()});
        return;
      }
      if (NextValue() == vaNil) {
        ReadValue();
        set(Variant::FromObject(nullptr));
        return;
      }
      throw EReadError("Invalid property value");
    }
    case tkEnumeration: {
      // A Boolean is the enumeration False, True; its table lists no names.
      const bool boolean =
          Info.EnumNames.empty() && IsBooleanType(Info.TypeName);
      const size_t count = boolean ? 2 : Info.EnumNames.size();
      TValueType t = NextValue();
      // -1 means no match. An unknown identifier leaves it so, as does vaTrue or vaFalse on an
      // enumeration that is not Boolean, and the range test refuses both.
      long long ordinal = -1;
      if (t == vaIdent) {
        String ident = ReadIdent();
        for (size_t i = 0; i < count; ++i)
          if (SameText(
                  boolean ? String(i ? "True" : "False") : Info.EnumNames[i],
                  ident))
            ordinal = static_cast<long long>(i);
      } else if (t == vaTrue || t == vaFalse) {
        const bool b = ReadBoolean();
        if (boolean) ordinal = b ? 1 : 0;
      } else {
        ordinal = ReadInteger();
      }
      // Only a member of the enumeration reaches the setter.
      if (ordinal < 0 || ordinal >= static_cast<long long>(count))
        throw EReadError("Invalid property value");
      if (boolean)
        set(Variant(ordinal != 0));
      else
        set(Variant(static_cast<int>(ordinal)));
      return;
    }
    case tkSet: {
      if (ReadValue() != vaSet) throw EReadError("Invalid property value");
      std::uint32_t bits = 0;
      for (;;) {
        String elem = ReadShortString();
        if (elem.empty()) break;
        size_t i = 0;
        while (i < Info.EnumNames.size() && !SameText(Info.EnumNames[i], elem))
          ++i;
        // A name's position is its bit: the first and third names give 0b101 = 5. From position 32
        // on the shift would be undefined.
        if (i >= Info.EnumNames.size() || i >= 32)
          throw EReadError("Invalid property value");
        bits |= 1u << i;
      }
      set(Variant(static_cast<int>(bits)));
      return;
    }
    case tkInteger:
    case tkChar:
    case tkWChar: {
      TValueType t = NextValue();
      if (t == vaIdent) {
        String ident = ReadIdent();
        int v;
        if (!IdentToInt(Info.TypeName, ident, v))
          throw EReadError("Invalid property value");
        set(Variant(v));
        return;
      }
      if (t == vaString || t == vaLString || t == vaWString ||
          t == vaUTF8String) {
        String s = ReadString();
        if (Info.Kind == tkInteger || s.size() != 1)
          throw EReadError("Invalid property value");
        set(Variant(s));
        return;
      }
      set(Variant(ReadInteger()));
      return;
    }
    default:
      set(ReadVariantValue());
      return;
  }
}

// Needs the complete tree, so that stored order does not matter. A property without a setter is
// passed over here, not reported.
void TReader::ResolveFixups() {
  std::vector<Fixup> fixups;
  fixups.swap(FFixups);
  for (const Fixup& f : fixups) {
    TComponent* target = nullptr;
    if (SameText(f.Name, FRoot->Name()))
      target = FRoot;
    else
      target = FRoot->FindComponent(f.Name);
    // A reference to a component outside this form stays nil.
    if (f.Info->SetValue)
      f.Info->SetValue(f.Instance, Variant::FromObject(target));
  }
}
