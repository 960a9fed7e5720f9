/*
 * Builds files of the older BLOB format by hand and reads them back with FBL_oldBLOBFile, which
 * has no method for writing BLOBs. OldBlobWriter lays out the header and the segments through
 * RawFile, and its scope ends before the reader opens the file. The tests cover whole reads, reads
 * limited by the caller's count, and damaged numbers in the file. Guard bytes of 0xEE behind the
 * requested range reveal writes past it.
 */
#include "qbx/foundation/FBL_oldBLOBFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "qbx/foundation/PagedFilesFixture.h"

using namespace pagedfiles_test;

namespace {

constexpr uint32_t kNumber = 4;
const uint32_t kHigh = FBL_FileIdHighHalf(3, 2);  // kind 3, field 2
constexpr uint32_t kSeg = 64;  // small segments, many of them

// Writes a file in the older format: the 8-byte header, zeros up to 1024,
// then segments. Each BLOB is laid out with its first segment at `first`
// and its further segments at the numbers in `further` (in data order).
class OldBlobWriter {
 public:
  // The zeros span the header area and all segments, because the reader works out the number of
  // segments from the file length: 10 segments take 1024 + 640 = 1664 bytes.
  OldBlobWriter(FBL_DataFile* c, uint32_t segments) : raw_(c, kNumber, kHigh) {
    raw_.Create();
    std::vector<uint8_t> zeros(1024 + segments * kSeg, 0);
    PutNative32(&zeros[0], kSeg);
    raw_.Put(0, zeros.data(), uint32_t(zeros.size()));
  }
  void Blob(uint32_t first, const std::vector<uint32_t>& further,
            const std::vector<uint8_t>& data, uint32_t storedLength) {
    const uint32_t at = Pos(first);
    raw_.Put32(at, storedLength, false);
    raw_.Put32(at + 4, uint32_t(further.size()), false);
    for (size_t i = 0; i < further.size(); ++i)
      raw_.Put32(at + 8 + 4 * uint32_t(i), further[i], false);
    // The segment numbers take room from the data: with 3 of them the head is 20 bytes, which
    // leaves 44 of the 64.
    const uint32_t head = 8 + 4 * uint32_t(further.size());
    uint32_t done = std::min<uint32_t>(uint32_t(data.size()), kSeg - head);
    raw_.Put(at + head, data.data(), done);
    for (uint32_t s : further) {
      const uint32_t n = std::min<uint32_t>(uint32_t(data.size()) - done, kSeg);
      if (n == 0) break;
      raw_.Put(Pos(s), data.data() + done, n);
      done += n;
    }
  }
  void Put32(uint32_t offset, uint32_t v) { raw_.Put32(offset, v, false); }
  // Segment numbers start at 1, so Pos(1) is 1024 and Pos(2) is 1088.
  static uint32_t Pos(uint32_t s) { return 1024 + (s - 1) * kSeg; }
  ~OldBlobWriter() { raw_.Flush(); }

 private:
  RawFile raw_;
};

std::vector<uint8_t> Data(uint32_t n) {
  std::vector<uint8_t> v(n);
  // As 13 is odd, the values repeat only after 256 bytes, so 64-byte pieces joined in the wrong
  // order do not match.
  for (uint32_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 1);
  return v;
}

TEST(OldBlobFileTest, CreateMakesAnEmptyFileOfTheFormat) {
  Container c(false);
  FBL_oldBLOBFile f(c.get(), kNumber, kHigh, kSeg);
  f.Create();
  f.Open();
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_EQ(f.HeaderSegmentSize(), kSeg);
}

// The older format is never byte-swapped, also in a container of the other
// byte order.
TEST(OldBlobFileTest, ReadsSingleAndScatteredMultiSegmentBlobs) {
  for (bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "foreign container" : "native container");
    Container c(foreign);
    const auto small = Data(40);  // fits the first segment (56 bytes)
    // This makes 231 bytes, stored as 44 + 64 + 64 + 59.
    const auto big =
        Data(56 - 12 + 3 * kSeg - 5);  // 3 further segments, last partly used
    {
      OldBlobWriter w(c.get(), 10);
      w.Blob(2, {}, small, 40);
      // The numbers are not ascending, so the data comes back right only if the stored order is
      // followed.
      w.Blob(5, {9, 3, 7}, big, uint32_t(big.size()));
    }
    FBL_oldBLOBFile f(c.get(), kNumber, kHigh, kSeg);
    f.Open();
    EXPECT_FALSE(f.IsEmpty());
    EXPECT_EQ(f.GetLength(2), 40u);
    EXPECT_EQ(f.GetLength(5), big.size());
    std::vector<uint8_t> got(40);
    f.Read(2, got.data(), 40);
    EXPECT_EQ(got, small);
    got.assign(big.size(), 0);
    f.Read(5, got.data(), uint32_t(got.size()));
    EXPECT_EQ(got, big);
  }
}

TEST(OldBlobFileTest, ReadStaysWithinTheCallersCount) {
  Container c(false);
  const auto big = Data(56 - 8 + 2 * kSeg);
  {
    OldBlobWriter w(c.get(), 6);
    w.Blob(1, {2, 3}, big, uint32_t(big.size()));
  }
  FBL_oldBLOBFile f(c.get(), kNumber, kHigh, kSeg);
  f.Open();
  // The first segment holds 48 data bytes, so 47 and 48 test its edge, and 100 ends 52 bytes into
  // the next one.
  for (uint32_t count : {1u, 20u, 47u, 48u, 100u}) {
    std::vector<uint8_t> buf(count + 8, 0xEE);
    f.Read(1, buf.data(), count);
    EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + count, big.begin()))
        << count;
    EXPECT_EQ(buf[count], 0xEE) << "written past the count " << count;
  }
}

// Lengths, counts and segment numbers read from the file decide where the
// reader goes; damaged ones must give 307 and touch nothing outside.
TEST(OldBlobFileTest, DamagedLengthsAndSegmentNumbersGive307) {
  // Several values lie just past a limit. A 64-byte segment has room for 14 numbers after its 8
  // fixed bytes, so 15 is too many. BLOB 1 can hold 48 + 128 = 176 bytes, so 177 fails, and BLOB 4
  // has 56 in its single segment, so 57 fails.
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
    uint32_t ref;
  } cases[] = {
      {"segment count larger than the first segment holds",
       OldBlobWriter::Pos(1) + 4, 0x40000000u, 1},
      {"segment count one past what fits", OldBlobWriter::Pos(1) + 4, 15, 1},
      {"length beyond the segments of the BLOB", OldBlobWriter::Pos(1),
       48 + 2 * kSeg + 1, 1},
      {"length beyond a single segment", OldBlobWriter::Pos(4), 57, 4},
      {"further segment 0", OldBlobWriter::Pos(1) + 8, 0, 1},
      {"further segment beyond the file", OldBlobWriter::Pos(1) + 12, 600, 1},
      {"reference beyond the file", 0, 0, 600},
      {"reference 0", 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(false);
    const auto data = Data(56 - 16 + 2 * kSeg);
    {
      OldBlobWriter w(c.get(), 6);
      w.Blob(1, {2, 3}, data, uint32_t(data.size()));
      w.Blob(4, {}, Data(10), 10);
      // Offset 0 means the file stays intact and only the reference is bad.
      if (k.offset != 0) w.Put32(k.offset, k.value);
    }
    FBL_oldBLOBFile f(c.get(), kNumber, kHigh, kSeg);
    f.Open();
    std::vector<uint8_t> buf(400, 0xEE);
    EXPECT_EQ(CodeOf([&] { f.Read(k.ref, buf.data(), 300); }), 307);
    EXPECT_EQ(buf[300], 0xEE);
  }
  Container c(false);
  { OldBlobWriter w(c.get(), 2); }
  FBL_oldBLOBFile f(c.get(), kNumber, kHigh, kSeg);
  f.Open();
  // The file has 2 segments, so 3 is the first number out of range.
  EXPECT_EQ(CodeOf([&] { f.GetLength(3); }), 307);
}

}  // namespace
