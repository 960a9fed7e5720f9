/*
 * Compares the output of small compiled texts with bytes spelled out by hand, checks the types
 * constants have after the trip, and feeds malformed streams to the reader. The primitive items
 * are written and read back in the same order, since the stream holds nothing that tells one from
 * another.
 */
#include <cstring>

#include "lintrova/macro/MacroTestSupport.h"
#include "lintrova/macro/Opcodes.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Shifts the bytes out itself instead of calling outint, so a wrong byte order in the writer
// cannot hide in the expected data.
void Int(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i)
    b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

class ByteCodeStreamTest : public MacroTest {};

TEST_F(ByteCodeStreamTest, EmptyProgramIsFortySixBytes) {
  const CompiledProgram p = CompileText("begin end.");
  Bytes want = {5, 'R', 'W', '1', '.', '0'};
  Int(want, 0);  // constants
  Int(want, 1);  // labels
  Int(want, 1);  // label 0 at instruction 1
  Int(want, 2);  // instructions
  Int(want, 0);
  Int(want, 0);
  Int(want, macro_ops::Jump);
  Int(want, 0);
  Int(want, 0);
  Int(want, macro_ops::Halt);
  // 6 header bytes, 4 for the constant count, 8 for the labels, 4 for the instruction count and
  // two records of 12.
  EXPECT_EQ(want.size(), 46u);
  EXPECT_EQ(ToBytes(p.bytes), want);
}

TEST_F(ByteCodeStreamTest, ConstantEncodings) {
  const CompiledProgram p = CompileText(
      "var x: integer; begin x := True; x := 1.5; x := 'ab'; x := -2; end.");
  // Constants start right after the header and the count.
  Bytes want = {4, 1, 2, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 3, 2, 'a', 'b', 1};
  // The last constant is 2, not -2: the sign is not part of the stored value. Before it, 1.5 is
  // 0x3FF8 followed by six zero bytes, which low byte first ends in F8 3F.
  Int(want, 2);
  const Bytes got = ToBytes(p.bytes);
  // Keeps the range below inside the output; 10 is the 6 header bytes plus the 4-byte count.
  ASSERT_GT(got.size(), 10 + want.size());
  EXPECT_EQ(Bytes(got.begin() + 10, got.begin() + 10 + want.size()), want);
  EXPECT_EQ(got[6], 4);  // four constants
}

TEST_F(ByteCodeStreamTest, HostConstantsNarrowOnTheWay) {
  // A Smallint or Byte constant runs as an Integer, a Single as a Double.
  AddConst("SMALL", Variant(static_cast<short>(7)));
  AddConst("TINY", Variant(static_cast<unsigned char>(9)));
  AddConst("SINGLE1", Variant(2.5f));
  const CompiledProgram p = CompileText(
      "var x: integer; begin x := Small; x := Tiny; x := Single1; end.");
  // Stops the test here on a wrong count, since the lines below index the constants.
  ASSERT_EQ(p.image.Constants.size(), 3u);
  EXPECT_EQ(VarType(p.image.Constants[0]), varInteger);
  EXPECT_EQ(p.image.Constants[0].AsInteger(), 7);
  EXPECT_EQ(VarType(p.image.Constants[1]), varInteger);
  EXPECT_EQ(VarType(p.image.Constants[2]), varDouble);
  EXPECT_EQ(p.image.Constants[2].AsDouble(), 2.5);
}

TEST_F(ByteCodeStreamTest, ConstantOfOtherTypeIsCompileError) {
  AddConst("NOTHING", Null());
  EXPECT_EQ(CompileError("var x: integer;\nbegin x := Nothing end."),
            Framed(2, macro_msg::Text(macro_msg::UnknownVariableType)));
}

TEST_F(ByteCodeStreamTest, ReaderRejectsBadStreams) {
  auto read = [](const Bytes& b) {
    TMemoryStream s;
    s.WriteBuffer(b.data(), static_cast<int>(b.size()));
    // Writing leaves the position at the end, so without this the reader would find no bytes.
    s.SetPosition(0);
    return ReadByteCode(s);
  };
  Bytes bad = {5, 'R', 'W', '2', '.', '0', 0, 0, 0, 0};
  EXPECT_THROW(
      {
        try {
          read(bad);
        } catch (const ECompilerError& e) {
          EXPECT_STREQ(e.what(), "Bad header");
          // Thrown again so that EXPECT_THROW still sees it after the text is checked.
          throw;
        }
      },
      ECompilerError);

  Bytes tag = {5, 'R', 'W', '1', '.', '0'};
  Int(tag, 1);
  // 9 is none of the tags 1 to 4. With the four bytes after it, the count of 1 passes its size
  // check, so it is the tag that fails.
  tag.push_back(9);
  Int(tag, 0);
  try {
    read(tag);
    ADD_FAILURE() << "unknown tag accepted";
  } catch (const ECompilerError& e) {
    EXPECT_STREQ(e.what(), "Unknown reader type");
  }

  // A count far beyond the stream's bytes is a short stream, not an
  // allocation of that size.
  Bytes huge = {5, 'R', 'W', '1', '.', '0'};
  Int(huge, 0);
  Int(huge, 0x7FFFFFFF);
  EXPECT_THROW(read(huge), EReadError);
  Bytes negative = {5, 'R', 'W', '1', '.', '0'};
  Int(negative, -1);
  EXPECT_THROW(read(negative), EReadError);
  // The length byte promises five characters and only three follow, so reading fails inside the
  // header, before it is compared.
  Bytes truncated = {5, 'R', 'W', '1'};
  EXPECT_THROW(read(truncated), EReadError);
}

TEST_F(ByteCodeStreamTest, PrimitiveItemsRoundTrip) {
  TMemoryStream s;
  outint(s, -123456);
  outdouble(s, -0.25);
  outbyte(s, 200);
  outboolean(s, true);
  outstring(s, std::string(255, 'z'));
  outbyte(s, 7);  // any non-zero byte reads as True
  s.SetPosition(0);
  EXPECT_EQ(getint(s), -123456);
  EXPECT_EQ(getdouble(s), -0.25);
  EXPECT_EQ(getbyte(s), 200);
  EXPECT_TRUE(getboolean(s));
  std::string text;
  getstring(s, text);
  EXPECT_EQ(text, std::string(255, 'z'));
  EXPECT_TRUE(getboolean(s));
  // One character past the longest string that the length byte can describe.
  EXPECT_THROW(outstring(s, std::string(256, 'z')), EInvalidArgument);
}

}  // namespace
