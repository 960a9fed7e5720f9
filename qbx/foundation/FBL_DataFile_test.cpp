#include "qbx/foundation/FBL_DataFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <functional>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_StorageTestKit.h"
#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/foundation/os/OS_File.h"

namespace {

using namespace storage_test;

class DataFileTest : public StorageTest {};

constexpr uint32_t kTableHigh = FBL_FileIdHighHalf(3, 0);

// A container of the other byte order, made by hand: segment size 1024,
// segment 1 the map, 2 the files table (entries 0 and 1), 3 the data of
// file {kind 3, number 5, field 2}: "0123456789".
std::vector<uint8_t> BigEndianContainer() {
  std::vector<uint8_t> b(1024 + 3 * 1024, 0);
  b[0] = 2;  // the mark as the other order writes it: byte 1 is not 2
  b[1] = 0;
  PutBE16(b, 2, 32);
  PutBE32(b, 4, 65920);
  PutBE32(b, 8, 1024);
  PutBE32(b, 12, 1);
  PutBE32(b, 16, 2);
  PutBE32(b, 20, 2);
  PutBE32(b, 24, 77);
  PutBE32(b, 1024, 1);
  PutBE32(b, 1028, 0xFFFFFFFF);
  PutBE32(b, 1032, 0xFFFFFFFF);
  size_t t = 1024 + 1024;
  PutBE32(b, t + 0, 2);
  PutBE32(b, t + 4, 1);
  PutBE32(b, t + 8, 40);
  PutBE32(b, t + 12, 0);
  PutBE16(b, t + 16, 1);
  PutBE16(b, t + 18, 0);
  PutBE32(b, t + 20, 3);
  PutBE32(b, t + 24, 1);
  PutBE32(b, t + 28, 10);
  PutBE32(b, t + 32, 5);
  PutBE16(b, t + 36, 3);
  PutBE16(b, t + 38, 2);
  std::memcpy(b.data() + 1024 + 2048, "0123456789", 10);
  return b;
}

TEST_F(DataFileTest, SegmentSizeIsRoundedAndClamped) {
  struct {
    uint32_t asked, got;
  } cases[] = {{100, 1024},
               {5000, 4096},
               {70000, 65536},
               {0x80000000u, 65536},
               {4096, 4096}};
  for (auto c : cases) {
    std::string p = Path("s.qdb");
    FBL_DataFile d(p.c_str(), nullptr);
    d.Create(c.asked, 0);
    EXPECT_EQ(ReadAll(p).size(), 1024 + 2 * c.got) << c.asked;
    d.Open();
    EXPECT_EQ(d.SegmentSize(), c.got) << c.asked;
    d.Close();
  }
}

TEST_F(DataFileTest, NewContainerLayoutByteForByte) {
  std::string p = Path("n.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(4096, 3);
  EXPECT_FALSE(d.IsOpen());
  std::vector<uint8_t> b = ReadAll(p);
  ASSERT_EQ(b.size(), 9216u);
  const uint8_t header[28] = {0, 2, 32, 0, 0x80, 0x01, 0x01, 0x00, 0, 0x10,
                              0, 0, 1,  0, 0,    0,    1,    0,    0, 0,
                              2, 0, 0,  0, 3,    0,    0,    0};
  EXPECT_EQ(0, std::memcmp(b.data(), header, 28));
  for (size_t i = 28; i < 1024; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(LE32(b, 1024), 1u);
  EXPECT_EQ(LE32(b, 1028), 0xFFFFFFFFu);
  EXPECT_EQ(LE32(b, 1032), 0u);
  const uint8_t entry0[20] = {2, 0, 0, 0, 1, 0, 0, 0, 20, 0,
                              0, 0, 0, 0, 0, 0, 1, 0, 0,  0};
  EXPECT_EQ(0, std::memcmp(b.data() + 1024 + 4096, entry0, 20));
}

TEST_F(DataFileTest, EmbeddedFileEntryAndChainOnDisk) {
  std::string p = Path("e.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(1024, 0);
  d.Open();
  {
    FBL_EmbededFile f(&d, 7, FBL_FileIdHighHalf(3, 2));
    f.Create();
    f.Open();
    std::vector<uint8_t> data(2500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    f.Write(data.data(), 2500);
    f.Close();
  }
  d.Flush();
  d.Close();
  std::vector<uint8_t> b = ReadAll(p);
  // Segments 3, 4, 5 hold the file; the table has two entries.
  ASSERT_EQ(b.size(), 1024u + 5 * 1024);
  EXPECT_EQ(LE32(b, 16), 2u);         // live entries
  EXPECT_EQ(LE32(b, 1024 + 8), 4u);   // 3 -> 4
  EXPECT_EQ(LE32(b, 1024 + 12), 5u);  // 4 -> 5
  EXPECT_EQ(LE32(b, 1024 + 16), 0xFFFFFFFFu);
  const uint8_t entry1[20] = {3, 0, 0, 0, 3, 0, 0, 0, 0xC4, 0x09,
                              0, 0, 7, 0, 0, 0, 3, 0, 2,    0};
  EXPECT_EQ(0, std::memcmp(b.data() + 2048 + 20, entry1, 20));
  EXPECT_EQ(LE32(b, 2048 + 8), 40u);  // the table's own length
  EXPECT_EQ(b[1024 + 2 * 1024 + 1000], uint8_t(1000));
  EXPECT_EQ(b[1024 + 4 * 1024 + 2499 - 2048], uint8_t(2499));
}

// Segments of a chain that lie one after another on disk go in one system
// call, the others in one each; the bytes land where the chain puts them.
// A's chain is 3 | 5 6 7 | 9 (B took 4 and 8).
TEST_F(DataFileTest, RawTransfersTakeOneCallPerRunOfAdjacentSegments) {
  std::string p = Path("runs.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(1024, 0);
  d.Open();
  std::vector<uint8_t> data(5 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 1024);
  {
    FBL_EmbededFile a(&d, 7, kTableHigh), b(&d, 8, kTableHigh);
    a.Create();
    a.Open();
    b.Create();
    b.Open();
    std::vector<uint8_t> zeros(5 * 1024);
    a.RawWrite(zeros.data(), 0, 4 * 1024);
    b.RawWrite(zeros.data(), 0, 2 * 1024);
    a.RawWrite(zeros.data(), 4 * 1024, 1024);
    d.Flush();

    // The write-type calls of a write inside one segment (a platform may
    // count more than one for it).
    uint64_t before = os::WriteCallsForTest();
    a.RawWrite(zeros.data(), 0, 10);
    const uint64_t one = os::WriteCallsForTest() - before;
    ASSERT_GT(one, 0u);
    before = os::WriteCallsForTest();
    EXPECT_EQ(a.RawWrite(data.data() + 100, 100, 5 * 1024 - 200),
              5 * 1024u - 200);
    EXPECT_EQ(os::WriteCallsForTest() - before, 3 * one);
    std::vector<uint8_t> back(5 * 1024, 0xEE);
    EXPECT_EQ(a.RawRead(back.data() + 50, 50, 5 * 1024 - 60), 5 * 1024u - 60);
    std::vector<uint8_t> want(data);
    std::fill(want.begin(), want.begin() + 100, 0);
    std::fill(want.end() - 100, want.end(), 0);
    EXPECT_EQ(0,
              std::memcmp(back.data() + 50, want.data() + 50, 5 * 1024 - 60));
    a.Close();
    b.Close();
  }
  d.Flush();
  d.Close();
  std::vector<uint8_t> disk = ReadAll(p);
  const uint32_t chain[5] = {3, 5, 6, 7, 9};
  for (uint32_t k = 0; k < 5; ++k)
    for (uint32_t i = 100; i < 1024 - 100; i += 101)
      EXPECT_EQ(disk[1024 + (chain[k] - 1) * 1024 + i], data[k * 1024 + i])
          << "segment " << chain[k] << " byte " << i;
}

TEST_F(DataFileTest, OtherByteOrderIsReadAndWrittenInItsOwnOrder) {
  std::string p = Path("be.qdb");
  WriteAll(p, BigEndianContainer());
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  EXPECT_TRUE(d.Swapped());
  EXPECT_EQ(d.SegmentSize(), 1024u);
  EXPECT_EQ(d.Header().parameter, 77u);
  {
    FBL_EmbededFile f(&d, 5, FBL_FileIdHighHalf(3, 2));
    f.Open();
    ASSERT_TRUE(f.IsOpen());
    char text[11] = {};
    f.Read(text, 10);
    EXPECT_STREQ(text, "0123456789");
    f.SetPosition(10);
    std::string more(1100, 'Q');
    f.Write(more.data(), 1100);  // crosses into a second segment
    f.Flush();
    f.Close();
    FBL_EmbededFile g(&d, 9, kTableHigh);
    g.Create();
  }
  d.Flush();
  d.Close();
  std::vector<uint8_t> b = ReadAll(p);
  EXPECT_EQ(b[1], 0);                // still the other order
  EXPECT_EQ(BE32(b, 16), 3u);        // three live entries
  EXPECT_EQ(BE32(b, 1024 + 8), 4u);  // 3 -> 4
  EXPECT_EQ(BE32(b, 1024 + 12), 0xFFFFFFFFu);
  EXPECT_EQ(BE32(b, 1024 + 16), 0xFFFFFFFFu);  // the new file's segment 5
  size_t t = 2048;
  EXPECT_EQ(BE32(b, t + 8), 60u);         // the table grew to 3 entries
  EXPECT_EQ(BE32(b, t + 20 + 4), 2u);     // segment count of file 5
  EXPECT_EQ(BE32(b, t + 20 + 8), 1110u);  // its length
  EXPECT_EQ(BE32(b, t + 40 + 0), 5u);     // new entry: first segment 5
  EXPECT_EQ(BE32(b, t + 40 + 12), 9u);
  EXPECT_EQ(b[t + 40 + 16], 0);
  EXPECT_EQ(b[t + 40 + 17], 3);  // kind as a big-endian u16

  // Reopened, it reads the same.
  FBL_DataFile again(p.c_str(), nullptr);
  again.Open();
  FBL_EmbededFile f(&again, 5, FBL_FileIdHighHalf(3, 2));
  f.Open();
  EXPECT_EQ(f.Length(), 1110u);
  char tail[4] = {};
  f.SetPosition(1024);
  f.Read(tail, 3);
  EXPECT_STREQ(tail, "QQQ");
}

TEST_F(DataFileTest, RejectedOpensLeaveTheFileClosedAndUnchanged) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int32_t code;
  };
  const Case cases[] = {
      {"newer format", 4, 0x00010181, 320},
      {"files table in segment 0", 20, 0, 301},
      {"files table past 32 bits", 20, 0x00FFFFFF, 301},
      {"segment size 0", 8, 0, 301},
  };
  for (const Case& c : cases) {
    std::string p = Path("bad.qdb");
    std::vector<uint8_t> b = BigEndianContainer();
    PutBE32(b, c.at, c.value);
    WriteAll(p, b);
    FBL_DataFile d(p.c_str(), nullptr);
    EXPECT_EQ(CodeOf([&] { d.Open(); }), c.code) << c.what;
    EXPECT_FALSE(d.IsOpen()) << c.what;
    FBL_FileWin other(p.c_str());
    other.Open();  // not locked any more
    other.Close();
    EXPECT_EQ(ReadAll(p), b) << c.what;
  }
  std::string p = Path("short.qdb");
  WriteAll(p, std::vector<uint8_t>(10, 0));
  FBL_DataFile d(p.c_str(), nullptr);
  EXPECT_EQ(CodeOf([&] { d.Open(); }), -39);
  EXPECT_FALSE(d.IsOpen());
}

TEST_F(DataFileTest, DeletingTheLastFileShortensTheContainer) {
  std::string p = Path("d.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(1024, 0);
  d.Open();
  FBL_EmbededFile a(&d, 1, kTableHigh), b(&d, 2, kTableHigh);
  a.Create();
  b.Create();
  b.Open();
  std::vector<uint8_t> data(3000, 1);
  b.Write(data.data(), 3000);
  b.Flush();
  b.Close();
  EXPECT_EQ(d.Length(), 1024u + 6 * 1024);
  b.Delete();
  EXPECT_EQ(d.Length(), 1024u + 3 * 1024);
  d.Close();
}

TEST_F(DataFileTest, NewFilesReuseTheLowestFreeSegmentZeroed) {
  std::string p = Path("r.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(1024, 0);
  d.Open();
  FBL_EmbededFile a(&d, 1, kTableHigh), b(&d, 2, kTableHigh),
      c(&d, 3, kTableHigh);
  a.Create();
  b.Create();
  a.Open();
  std::vector<uint8_t> junk(1024, 0xAA);
  a.Write(junk.data(), 1024);
  a.Close();
  d.Flush();
  a.Delete();  // frees segment 3, inside the file
  c.Create();
  EXPECT_EQ(c.Entry().firstSegment, 3u);
  c.Open();
  c.SetPosition(600);
  c.Write("x", 1);  // the bytes before it must not be a's
  c.Close();
  d.Flush();
  c.Open();
  std::vector<uint8_t> back(601);
  c.Read(back.data(), 601);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(back[i], 0) << i;
  c.Close();
  d.Close();
  std::vector<uint8_t> raw = ReadAll(p);
  ASSERT_GE(raw.size(), 2048u + 2048u);
  for (size_t i = 2048 + 1024 + 601; i < 2048 + 2048; ++i)
    ASSERT_EQ(raw[i], 0) << i;
}

TEST_F(DataFileTest, FirstMapGrowthMovesTheFilesTable) {
  std::string p = Path("g.qdb");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Create(1024, 0);
  d.Open();
  // The map of one 1 KiB segment describes 256 segments.
  std::vector<uint8_t> data(300 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + i / 997);
  {
    FBL_EmbededFile f(&d, 1, kTableHigh);
    f.Create();
    f.Open();
    f.Write(data.data(), static_cast<uint32_t>(data.size()));
    f.Close();
  }
  d.Flush();
  EXPECT_EQ(d.Header().mapSegments, 2u);
  EXPECT_EQ(d.Header().filesTableFirst, 257u);
  d.Close();
  std::vector<uint8_t> b = ReadAll(p);
  EXPECT_EQ(LE32(b, 20), 257u);
  EXPECT_EQ(LE32(b, 1024 + 4), 2u);  // segment 2 belongs to the map now

  FBL_DataFile again(p.c_str(), nullptr);
  again.Open();
  FBL_EmbededFile f(&again, 1, kTableHigh);
  f.Open();
  ASSERT_EQ(f.Length(), data.size());
  std::vector<uint8_t> back(data.size());
  f.Read(back.data(), static_cast<uint32_t>(back.size()));
  EXPECT_EQ(back, data);
}

TEST_F(DataFileTest, MapGrowthInTheOtherByteOrder) {
  std::string p = Path("gbe.qdb");
  WriteAll(p, BigEndianContainer());
  std::vector<uint8_t> data(300 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + i / 1009);
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Open();
    FBL_EmbededFile f(&d, 5, FBL_FileIdHighHalf(3, 2));
    f.Open();
    f.SetPosition(10);
    f.Write(data.data(), static_cast<uint32_t>(data.size()));
    f.Flush();
    f.Close();
    d.Flush();
    d.Close();
  }
  std::vector<uint8_t> b = ReadAll(p);
  EXPECT_EQ(BE32(b, 12), 2u);        // map segments
  EXPECT_EQ(BE32(b, 20), 257u);      // the files table moved out of segment 2
  EXPECT_EQ(BE32(b, 1024 + 4), 2u);  // segment 2 is the map's now
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  FBL_EmbededFile f(&d, 5, FBL_FileIdHighHalf(3, 2));
  f.Open();
  ASSERT_EQ(f.Length(), data.size() + 10);
  std::vector<uint8_t> back(data.size() + 10);
  f.Read(back.data(), static_cast<uint32_t>(back.size()));
  EXPECT_EQ(0, std::memcmp(back.data(), "0123456789", 10));
  EXPECT_EQ(0, std::memcmp(back.data() + 10, data.data(), data.size()));
}

TEST_F(DataFileTest, TemporaryFilesAreGoneAfterReopening) {
  std::string p = Path("t.qdb");
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Create(1024, 0);
    d.Open();
    FBL_EmbededFile keep(&d, 1, kTableHigh),
        tmp(&d, 2, FBL_FileIdHighHalf(-5, 0)), keep2(&d, 3, kTableHigh);
    keep.Create();
    tmp.Create();
    keep2.Create();
    d.Flush();
    d.Close();
  }
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  EXPECT_EQ(d.Header().embeddedFiles, 3u);
  FBL_EmbededFile tmp(&d, 2, FBL_FileIdHighHalf(-5, 0)),
      keep2(&d, 3, kTableHigh);
  EXPECT_FALSE(tmp.Exists());
  EXPECT_TRUE(keep2.Exists());
  d.Close();
}

// Writes that end on a segment boundary grow the system file by their own
// bytes; it is still a whole number of segments long after each, and after
// one that failed it is as long as the container says.
TEST_F(DataFileTest, AppendsKeepTheFileWholeSegmentsLong) {
  std::string p = Path("w.qdb");
  NewContainerWithFile c(p, 1024, kTableHigh);
  FBL_DataFile& d = c.data;
  FBL_EmbededFile& f = c.file;
  f.Open();
  std::vector<uint8_t> data(300 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + i / 1021);
  auto systemSize = [&] { return uint32_t(std::filesystem::file_size(p)); };
  // Through blocks (write-backs of whole granules), straight (long), and
  // one that ends inside a segment.
  const uint32_t sizes[] = {4096, 60 * 1024, 100 * 1024 + 100, 1024 - 100};
  uint32_t at = 0;
  for (uint32_t n : sizes) {
    f.Write(data.data() + at, n);
    at += n;
    f.Flush();
    EXPECT_EQ(systemSize(), d.Length()) << n;
    EXPECT_EQ((d.Length() - 1024) % 1024, 0u) << n;
  }
  EXPECT_EQ(d.Length(), 1024u + 2 * 1024 + at);
  gFBL_Cache->DropFilePages(&f);  // so that the next long write goes straight
  os::SetWriteRefusedForTest(true);
  EXPECT_NE(CodeOf([&] { f.Write(data.data(), 64 * 1024); }), 0);
  os::SetWriteRefusedForTest(false);
  EXPECT_EQ(systemSize(), d.Length());
  f.Close();
  FBL_EmbededFile g(&d, 1, kTableHigh);
  g.Open();
  std::vector<uint8_t> back(at);
  g.Read(back.data(), at);
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), at));
}

TEST_F(DataFileTest, ReadsOfAClosedEmbeddedFileAre307) {
  std::string p = Path("c.qdb");
  NewContainerWithFile c(p, 1024, kTableHigh);
  FBL_DataFile& d = c.data;
  FBL_EmbededFile& f = c.file;
  uint8_t b[4];
  EXPECT_EQ(CodeOf([&] { d.ReadEmbedded(&f, b, 0, 4); }), 307);
  EXPECT_EQ(CodeOf([&] { d.WriteEmbedded(&f, b, 0, 4); }), 307);
  d.Close();
}

TEST_F(DataFileTest, DestroyingAnOpenContainerKeepsTheLastEntryChange) {
  std::string p = Path("k.qdb");
  {
    NewContainerWithFile c(p, 1024, kTableHigh);
    FBL_DataFile& d = c.data;
    FBL_EmbededFile& f = c.file;
    f.Open();
    f.SetLength(2000);  // the entry is rewritten in the cache only
    f.Close();
    d.Flush();
  }
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  FBL_EmbededFile f(&d, 1, kTableHigh);
  f.Open();
  EXPECT_EQ(f.Length(), 2000u);
  EXPECT_EQ(f.Entry().segmentCount, 2u);
}

// An explicit Flush and Close write what the files table holds in the cache
// (its own entry 0 after it shrank, the last entry change), not only the
// destructor of a container still open.
TEST_F(DataFileTest, CloseWritesTheFilesTableAndItsOwnEntry) {
  for (bool shrink : {true, false}) {
    SCOPED_TRACE(shrink ? "table shrank" : "entry changed");
    std::string p = Path(shrink ? "s.qdb" : "g.qdb");
    {
      FBL_DataFile d(p.c_str(), nullptr);
      d.Create(1024, 0);
      d.Open();
      // 60 files: the table is 61 entries, 1220 bytes over two segments.
      std::vector<std::unique_ptr<FBL_EmbededFile>> files;
      for (uint32_t i = 1; i <= 60; ++i) {
        files.emplace_back(new FBL_EmbededFile(&d, i, kTableHigh));
        files.back()->Create();
      }
      if (shrink) {
        // Deleting from the end shrinks the table back into one segment.
        for (uint32_t i = 60; i >= 40; --i) files[i - 1]->Delete();
      } else {
        files[0]->Open();
        files[0]->SetLength(2000);
        files[0]->Close();
      }
      d.Flush();
      d.Close();
    }
    FBL_DataFile d(p.c_str(), nullptr);
    d.Open();
    FBL_EmbededFile kept(&d, shrink ? 39 : 1, kTableHigh);
    EXPECT_TRUE(kept.Exists());
    if (!shrink) {
      kept.Open();
      EXPECT_EQ(kept.Length(), 2000u);
      kept.Close();
    }
    // A new file takes the next slot, inside the table's own chain.
    for (uint32_t i = 100; i < 130; ++i) {
      FBL_EmbededFile f(&d, i, kTableHigh);
      f.Create();
      EXPECT_TRUE(f.Exists());
    }
    d.Close();
  }
}

// Loading a files-table block looks up the table's chain in the segment
// map; with the map out of the cache and the cache full, that evicts a dirty
// block of another embedded file, whose write-back writes its entry into the
// very block being loaded (and flushes the table). The entry and its
// neighbours survive.
TEST_F(DataFileTest, EntryWrittenWhileItsTableBlockLoadsIsKept) {
  std::string p = Path("l.qdb");
  std::vector<uint8_t> data(100, 0x5A);
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Create(1024, 0);
    d.Open();
    // 120 files: entries 0..120, the table's third segment from entry 103.
    std::vector<std::unique_ptr<FBL_EmbededFile>> files;
    for (uint32_t i = 1; i <= 120; ++i) {
      files.emplace_back(new FBL_EmbededFile(&d, i, kTableHigh));
      files.back()->Create();
    }
    FBL_EmbededFile& x = *files[109];  // entry 110, in the third segment
    ASSERT_EQ(x.EntryIndex(), 110);
    x.Open();
    x.Write(data.data(), 100);  // cached: its write-back grows the entry
    d.Flush();
    gFBL_Cache->DropFilePages(&d.FilesTable());
    FilesTableEntry e;
    d.FilesTable().ReadEntry(60, &e);  // the table's chain now at segment 2
    gFBL_Cache->DropFilePages(&d.FilesTable());
    gFBL_Cache->DropFilePages(&d);
    // Fill the cache with clean blocks of another file until a new block
    // still fits but a second one must evict (x's block, the oldest).
    FBL_FileWin filler(Path("filler").c_str());
    filler.Create();
    filler.Open();
    filler.SetLength(1024 * 1024);
    char b[1024];
    FBL_Cache& c = *gFBL_Cache;
    for (uint32_t k = 0; c.UsableSize() - c.Used() >= 3204; ++k) {
      filler.SetPosition(k * 1024);
      filler.Read(b, 1024);
    }
    ASSERT_GE(c.UsableSize() - c.Used(), 2132u);
    ASSERT_EQ(x.BlockCount(), 1u);
    d.FilesTable().ReadEntry(115, &e);
    EXPECT_EQ(e.id, FBL_MakeFileId(115, kTableHigh));
    EXPECT_EQ(x.BlockCount(), 0u);  // it was the victim
    d.FilesTable().ReadEntry(110, &e);
    EXPECT_EQ(e.length, 100u);
    filler.Close();
    x.Close();
    d.Close();
  }
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  for (uint32_t i = 1; i <= 120; ++i) {
    FBL_EmbededFile f(&d, i, kTableHigh);
    EXPECT_TRUE(f.Exists()) << i;
  }
  FBL_EmbededFile x(&d, 110, kTableHigh);
  x.Open();
  ASSERT_EQ(x.Length(), 100u);
  std::vector<uint8_t> back(100);
  x.Read(back.data(), 100);
  EXPECT_EQ(back, data);
  x.Close();
  d.Close();
}

// A container whose map is full, built by hand and sparse: one map segment
// of kSeg bytes describing kSeg / 4 segments (256 MiB for 32 KiB segments,
// 1 GiB for 64 KiB). Segment 1 is the map, 2 the files table (entry 0
// itself, entry 1 the big file), 3 to the last the big file {kind 3,
// number 1}, one chain, all zeros.
void MakeFullContainer(const std::string& path, uint32_t kSeg) {
  const uint32_t kSegments = kSeg / 4;
  std::vector<uint8_t> head(1024 + 2 * kSeg, 0);
  head[1] = 2;                           // byte order
  std::memcpy(&head[2], "\x20\x00", 2);  // u16 32
  auto put = [&head](size_t at, uint32_t v) { std::memcpy(&head[at], &v, 4); };
  put(4, 65920);               // version word
  put(8, kSeg);                // segment size
  put(12, 1);                  // map segments
  put(16, 2);                  // embedded files
  put(20, 2);                  // files table first segment
  put(1024 + 0, 1);            // segment 1: the map
  put(1024 + 4, 0xFFFFFFFFu);  // segment 2: the files table, alone
  for (uint32_t s = 3; s < kSegments; ++s) put(1024 + (s - 1) * 4, s + 1);
  put(1024 + (kSegments - 1) * 4, 0xFFFFFFFFu);
  const size_t table = 1024 + kSeg;  // segment 2
  put(table + 0, 2);                 // entry 0: first segment 2,
  put(table + 4, 1);                 //   1 segment,
  put(table + 8, 40);                //   2 entries long, kind 1
  std::memcpy(&head[table + 16], "\x01\x00\x00\x00", 4);
  put(table + 20, 3);                       // entry 1: first segment 3,
  put(table + 24, kSegments - 2);           //   8190 segments,
  put(table + 28, (kSegments - 2) * kSeg);  // every byte used,
  put(table + 32, 1);                       //   number 1, kind 3
  std::memcpy(&head[table + 36], "\x03\x00\x00\x00", 4);
  WriteAll(path, head);
  std::filesystem::resize_file(path, 1024 + uint64_t(kSegments) * kSeg);
}

// Walks every chain of a closed container straight from its bytes: each
// segment is used by one chain at most and every chain has its count.
std::string CheckChains(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  auto u32 = [&in](uint64_t at) {
    uint32_t v = 0;
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(&v), 4);
    return v;
  };
  const uint32_t seg = u32(8), maps = u32(12), files = u32(16);
  const uint32_t per = seg / 4, capacity = maps * per;
  const uint64_t segments = (std::filesystem::file_size(path) - 1024) / seg;
  auto entry = [&](uint32_t s) {
    return u32(1024 + uint64_t((s - 1) / per) * seg + ((s - 1) % per) * 4);
  };
  auto at = [&](uint32_t s) { return 1024 + uint64_t(s - 1) * seg; };
  std::vector<uint8_t> owner(capacity + 1, 0);
  std::string bad;
  for (uint32_t m = 1; m <= maps; ++m) {
    if (entry(m) != m)
      bad += "map segment " + std::to_string(m) + " not marked\n";
    owner[m] = 1;
  }
  // The files table's own chain gives the bytes of its entries.
  std::vector<uint32_t> tableChain;
  for (uint32_t s = u32(20); s != 0xFFFFFFFFu && tableChain.size() <= segments;
       s = entry(s))
    tableChain.push_back(s);
  auto tableU32 = [&](uint32_t off) {
    return u32(at(tableChain.at(off / seg)) + off % seg);
  };
  uint32_t live = 0;
  for (uint32_t i = 0; live < files && (i + 1) * 20 <= tableU32(8); ++i) {
    const uint32_t first = tableU32(i * 20), count = tableU32(i * 20 + 4);
    if (tableU32(i * 20 + 12) == 0 && tableU32(i * 20 + 16) == 0) continue;
    ++live;
    uint32_t n = 0;
    for (uint32_t s = first; s != 0xFFFFFFFFu; s = entry(s), ++n) {
      if (s == 0 || s > capacity || s > segments || n > count) {
        bad += "entry " + std::to_string(i) + ": chain leaves the file\n";
        break;
      }
      if (owner[s]++)
        bad += "segment " + std::to_string(s) + " in two chains\n";
    }
    if (n != count) bad += "entry " + std::to_string(i) + ": chain length\n";
  }
  return bad;
}

void GrowAgainstAFullCache(const std::string& p, uint32_t seg) {
  std::vector<uint8_t> tail(200 * 1024);
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = uint8_t(i * 7 + i / 1001);
  const uint32_t bigLength = (seg / 4 - 2) * seg;
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Open();
    FBL_EmbededFile big(&d, 1, kTableHigh);
    big.Open();
    ASSERT_EQ(big.Length(), bigLength);
    // Dirty blocks past the big file's segments fill the cache: any one of
    // them written back needs a segment the full map does not have.
    // (in small writes: a large one would go past the cache).
    big.SetPosition(bigLength);
    for (size_t at = 0; at < tail.size(); at += 512)
      big.Write(tail.data() + at, 512);
    // A new file needs a segment too: the map grows, and room in the cache
    // for that growth writes the big file's blocks back.
    FBL_EmbededFile other(&d, 2, kTableHigh);
    other.Create();
    other.Open();
    other.Write("other", 5);
    other.Close();
    big.Close();
    gFBL_Cache->FlushAll();
    d.Flush();
    d.Close();
  }
  EXPECT_EQ(CheckChains(p), "");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  FBL_EmbededFile big(&d, 1, kTableHigh);
  big.Open();
  ASSERT_EQ(big.Length(), bigLength + tail.size());
  std::vector<uint8_t> back(tail.size());
  big.SetPosition(bigLength);
  big.Read(back.data(), static_cast<uint32_t>(back.size()));
  EXPECT_EQ(back, tail);
  uint8_t first[4] = {1, 1, 1, 1};
  big.SetPosition(0);
  big.Read(first, 4);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 4), std::vector<uint8_t>(4, 0));
  FBL_EmbededFile other(&d, 2, kTableHigh);
  other.Open();
  char text[6] = {};
  other.Read(text, 5);
  EXPECT_STREQ(text, "other");
}

// Two growths of one map, the second run by a write-back that the first
// makes room for in the cache, must leave one map: the first sees that the
// map has grown and stops.
TEST_F(DataFileTest, NestedMapGrowthsKeepTheMapWhole) {
  for (uint32_t seg : {32768u, 65536u}) {
    SCOPED_TRACE(seg);
    const std::string p = Path("full.qdb");
    MakeFullContainer(p, seg);
    FBL_DestroyCache();
    FBL_CreateCache(256 * 1024);
    GrowAgainstAFullCache(p, seg);
  }
}

// A write that grows the container by its own last piece and that the disk
// refuses, resize included, takes its extension back: once the disk takes
// writes again the same write succeeds, and the closed container holds no
// chain that runs past its end.
TEST_F(DataFileTest, RefusedGrowthByAWriteIsTakenBack) {
  std::string p = Path("r.qdb");
  std::vector<uint8_t> data(70 * 1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 5 + i / 997);
  const uint32_t kHead = 2048, kTail = 64 * 1024;
  {
    NewContainerWithFile c(p, 1024, kTableHigh);
    FBL_DataFile& d = c.data;
    FBL_EmbededFile& f = c.file;
    f.Open();
    f.Write(data.data(), kHead);
    f.Flush();
    const uint32_t before = d.Length();
    gFBL_Cache->DropFilePages(&f);  // so that the long write goes straight
    os::SetWriteRefusedForTest(true);
    EXPECT_NE(CodeOf([&] { f.Write(data.data() + kHead, kTail); }), 0);
    os::SetWriteRefusedForTest(false);
    EXPECT_EQ(d.Length(), before);
    EXPECT_EQ(f.Entry().segmentCount, 2u);
    // The disk takes writes again.
    f.SetPosition(kHead);
    EXPECT_NO_THROW(f.Write(data.data() + kHead, kTail));
    f.Close();
    try {
      d.Close();  // reports the refused write once more
    } catch (...) {
    }
  }
  EXPECT_EQ(CheckChains(p), "");
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  FBL_EmbededFile g(&d, 1, kTableHigh);
  g.Open();
  ASSERT_EQ(g.Length(), kHead + kTail);
  std::vector<uint8_t> back(kHead + kTail);
  g.Read(back.data(), uint32_t(back.size()));
  EXPECT_EQ(0, std::memcmp(back.data(), data.data(), back.size()));
  g.Close();
  d.Close();
}

// A shrink that the disk stops at any call, once or from then on, leaves a
// file that reads whole at its old or its new length (the disk never holds
// a length that the chain does not cover), and growing it past the old end
// afterwards leaves every chain with its count.
TEST_F(DataFileTest, ShrinkCutShortKeepsTheLengthInsideTheChain) {
  const uint32_t kSeg = 1024, kOld = 6 * kSeg + 100, kNew = 2 * kSeg + 10;
  std::vector<uint8_t> bytes(8 * kSeg);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 13 + 1);
  const std::string p = Path("shrink.qdb");
  auto freshCache = [] {
    FBL_DestroyCache();
    FBL_CreateCache(256 * 1024);
  };
  for (bool fromThenOn : {false, true}) {
    for (uint64_t n = 1; n < 100; ++n) {
      SCOPED_TRACE(std::to_string(n) + (fromThenOn ? " from then on" : ""));
      std::filesystem::remove(p);
      {
        // The file last in the container, so the shrink also shortens it.
        NewContainerWithFile c(p, kSeg, kTableHigh);
        FBL_DataFile& d = c.data;
        FBL_EmbededFile& f = c.file;
        f.Open();
        f.Write(bytes.data(), kOld);
        f.Close();
        d.Close();
      }
      freshCache();
      bool struck = false;
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Open();
        FBL_EmbededFile f(&d, 1, kTableHigh);
        f.Open();
        os::SetWriteFaultForTest(n, fromThenOn);
        try {
          f.SetLength(kNew);
          f.Close();
          d.Close();
        } catch (...) {
        }
        try {
          d.Close();
        } catch (...) {
        }
        struck = os::WriteFaultStruckForTest();
        os::SetWriteFaultForTest(0, false);
      }
      freshCache();
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Open();
        FBL_EmbededFile f(&d, 1, kTableHigh);
        f.Open();
        const uint32_t len = f.Length();
        ASSERT_TRUE(len == kOld || len == kNew) << len;
        std::vector<uint8_t> back(len);
        f.SetPosition(0);
        ASSERT_NO_THROW(f.Read(back.data(), len));
        EXPECT_TRUE(
            std::equal(back.begin(), back.begin() + kNew, bytes.begin()));
        f.SetPosition(kNew);
        f.Write(bytes.data() + kNew, uint32_t(bytes.size()) - kNew);
        f.Close();
        d.Close();
      }
      freshCache();
      EXPECT_EQ(CheckChains(p), "");
      {
        FBL_DataFile d(p.c_str(), nullptr);
        d.Open();
        FBL_EmbededFile f(&d, 1, kTableHigh);
        f.Open();
        std::vector<uint8_t> back(bytes.size());
        ASSERT_EQ(f.Length(), bytes.size());
        f.Read(back.data(), uint32_t(back.size()));
        EXPECT_EQ(back, bytes);
        f.Close();
        d.Close();
      }
      if (!struck) break;
    }
  }
}

// A shrink inside the last segment zeroes the bytes it cuts off, up to the
// zeros an earlier shrink of the segment wrote: one record's bytes for the
// last record's delete, not the rest of a 64 KiB segment. A write past
// those zeros (of anything but zeros) makes the next shrink zero the whole
// rest again, and the file read after it grows again reads zeros there.
TEST_F(DataFileTest, ShrinksInsideASegmentZeroWhatTheyCutOnce) {
  const std::string p = Path("cut.qdb");
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
  const std::vector<uint8_t> zeros(100, 0);
  {
    NewContainerWithFile c(p, 65536, kTableHigh);
    FBL_DataFile& d = c.data;
    FBL_EmbededFile& f = c.file;
    f.Open();
    f.Write(bytes.data(), 3000);
    f.Flush();
    auto write = [&](uint32_t at, const uint8_t* from, uint32_t n) {
      f.SetPosition(at);
      f.Write(from, n);
      f.Flush();
    };
    // The write calls of a shrink.
    auto cut = [&](uint32_t n) {
      os::SetWriteFaultForTest(0, false);
      f.SetLength(n);
      return os::WriteCallsForTest();
    };
    const uint64_t first = cut(2000);  // 63.5 KiB of zeros in 4 KiB calls
    const uint64_t next = cut(1996);
    EXPECT_GE(first, next + 12);
    write(1996, bytes.data() + 1996, 504);
    EXPECT_GE(cut(1500), first);
    write(1500, zeros.data(), 100);
    EXPECT_LE(cut(1400), next);
    f.Close();
    d.Close();
  }
  FBL_DestroyCache();
  FBL_CreateCache(1048576);
  FBL_DataFile again(p.c_str(), nullptr);
  again.Open();
  FBL_EmbededFile g(&again, 1, kTableHigh);
  g.Open();
  ASSERT_EQ(g.Length(), 1400u);
  g.SetLength(3000);
  std::vector<uint8_t> back(3000);
  g.Read(back.data(), 3000);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 1400, bytes.begin()));
  EXPECT_EQ(std::count(back.begin() + 1400, back.end(), 0), 1600);
  g.Close();
  again.Close();
}

// A delete the disk stops at any call leaves the file either whole or gone:
// never an entry naming segments that the map gives out again. Its
// segments lie between the sibling's, so none is trimmed off the end; the
// deleted file is entry 1 of 2 (its slot zeroed) or the last (the table
// shortened), also the 52nd, whose table then gives back its second
// segment (51 entries of 20 bytes fill one of 1024).
TEST_F(DataFileTest, DeleteCutShortNeverGivesOutSegmentsStillNamed) {
  const uint32_t kSeg = 1024, kGone = 3 * kSeg + 50, kSib = 3 * kSeg;
  auto pattern = [](uint32_t n, uint8_t salt) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + salt);
    return v;
  };
  const std::vector<uint8_t> gone = pattern(kGone, 1), sib = pattern(kSib, 2),
                             fresh = pattern(5 * kSeg, 3);
  const std::string p = Path("delete.qdb");
  auto freshCache = [] {
    FBL_DestroyCache();
    FBL_CreateCache(256 * 1024);
  };
  // A chain may run on past its entry's count (a shrink cut short, see
  // above); only sharing is wrong.
  auto shared = [&p] {
    std::string all = CheckChains(p), out;
    for (size_t at = 0, nl; at < all.size(); at = nl + 1) {
      nl = all.find('\n', at);
      std::string line = all.substr(at, nl - at);
      if (line.find("two chains") != std::string::npos) out += line + "\n";
    }
    return out;
  };
  auto readAll = [](FBL_EmbededFile& f) {
    f.Open();
    std::vector<uint8_t> back(f.Length());
    f.SetPosition(0);
    f.Read(back.data(), uint32_t(back.size()));
    f.Close();
    return back;
  };
  struct Case {
    const char* name;
    bool goneIsLast;
    uint32_t fillers;  // empty files created between the two
  };
  for (const Case& c :
       {Case{"first entry", false, 0}, Case{"last entry", true, 0},
        Case{"table shrinks a segment", true, 49}}) {
    const bool goneIsLast = c.goneIsLast;
    const uint32_t goneNo = goneIsLast ? 2 : 1, sibNo = goneIsLast ? 1 : 2;
    for (bool fromThenOn : {false, true}) {
      for (uint64_t n = 1; n < 100; ++n) {
        SCOPED_TRACE(std::to_string(n) + (fromThenOn ? " from then on" : "") +
                     ", " + c.name);
        std::filesystem::remove(p);
        {
          FBL_DataFile d(p.c_str(), nullptr);
          d.Create(kSeg, 0);
          d.Open();
          FBL_EmbededFile first(&d, 1, kTableHigh), second(&d, 2, kTableHigh);
          first.Create();
          for (uint32_t i = 0; i < c.fillers; ++i)
            FBL_EmbededFile(&d, 100 + i, kTableHigh).Create();
          second.Create();
          FBL_EmbededFile& g = goneIsLast ? second : first;
          FBL_EmbededFile& s = goneIsLast ? first : second;
          // Segments: sibling, gone x4, sibling x2.
          s.Open();
          s.Write(sib.data(), kSeg);
          s.Flush();
          g.Open();
          g.Write(gone.data(), kGone);
          g.Flush();
          s.Write(sib.data() + kSeg, kSib - kSeg);
          s.Close();
          g.Close();
          d.Close();
        }
        freshCache();
        bool struck = false;
        {
          FBL_DataFile d(p.c_str(), nullptr);
          d.Open();
          FBL_EmbededFile g(&d, goneNo, kTableHigh);
          os::SetWriteFaultForTest(n, fromThenOn);
          try {
            g.Delete();
            d.Close();
          } catch (...) {
          }
          try {
            d.Close();
          } catch (...) {
          }
          struck = os::WriteFaultStruckForTest();
          os::SetWriteFaultForTest(0, false);
        }
        freshCache();
        EXPECT_EQ(shared(), "");
        {
          FBL_DataFile d(p.c_str(), nullptr);
          d.Open();
          FBL_EmbededFile add(&d, 3, kTableHigh);
          add.Create();
          add.Open();
          add.Write(fresh.data(), uint32_t(fresh.size()));
          add.Close();
          d.Close();
        }
        freshCache();
        EXPECT_EQ(shared(), "");
        {
          FBL_DataFile d(p.c_str(), nullptr);
          d.Open();
          FBL_EmbededFile g(&d, goneNo, kTableHigh), s(&d, sibNo, kTableHigh),
              add(&d, 3, kTableHigh);
          EXPECT_EQ(readAll(s), sib);
          EXPECT_EQ(readAll(add), fresh);
          if (g.Exists()) {
            EXPECT_EQ(readAll(g), gone);
          }
          d.Close();
        }
        if (!struck) break;
      }
    }
  }
}

}  // namespace

// Long interleaved chains, read far into them and backwards, stay right
// while their links change: a chain cut and grown again onto segments
// another file freed, a file deleted and its segments taken by a new one,
// and two growths of the segment map that move segments of the chains.
TEST_F(DataFileTest, LongChainsReadRightAfterTheirLinksChange) {
  std::string p = Path("chains.qdb");
  auto byte = [](uint32_t id, uint32_t at) {
    return uint8_t(at * 7 + at / 1024 * 13 + id * 31);
  };
  auto put = [&](FBL_EmbededFile& f, uint32_t id, uint32_t from,
                 uint32_t to) {  // kilobytes [from, to)
    std::vector<uint8_t> b(1024);
    for (uint32_t k = from; k < to; ++k) {
      for (uint32_t i = 0; i < 1024; ++i) b[i] = byte(id, k * 1024 + i);
      ASSERT_EQ(f.RawWrite(b.data(), k * 1024, 1024), 1024u);
    }
  };
  auto check = [&](FBL_EmbededFile& f, uint32_t id, uint32_t kilobytes) {
    ASSERT_GE(f.Entry().segmentCount, kilobytes);
    std::vector<uint8_t> b(1024);
    for (uint32_t k = kilobytes; k-- > 0;) {  // backwards: no remembered step
      ASSERT_EQ(f.RawRead(b.data(), k * 1024, 1024), 1024u);
      for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(b[i], byte(id, k * 1024 + i)) << id << " at " << k;
    }
  };
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Create(1024, 0);
    d.Open();
    FBL_EmbededFile a(&d, 1, kTableHigh), b(&d, 2, kTableHigh),
        c(&d, 3, kTableHigh);
    a.Create();
    b.Create();
    a.Open();
    b.Open();
    for (uint32_t k = 0; k < 40; ++k) {
      put(a, 1, k, k + 1);
      put(b, 2, k, k + 1);
    }
    check(a, 1, 40);
    check(b, 2, 40);
    a.SetLength(20 * 1024);  // frees a's last 20 segments
    put(b, 2, 40, 70);       // b takes them
    put(a, 1, 20, 40);
    check(a, 1, 40);
    check(b, 2, 70);
    b.Close();
    b.Delete();
    c.Create();
    c.Open();
    put(c, 3, 0, 50);  // on b's old segments
    check(a, 1, 40);
    check(c, 3, 50);
    const uint32_t mapBefore = d.Header().mapSegments;
    for (uint32_t k = 0; k < 260; ++k) {
      put(a, 1, 40 + k, 41 + k);
      put(c, 3, 50 + k, 51 + k);
      if (k % 50 == 0) {
        check(a, 1, 41 + k);
        check(c, 3, 51 + k);
      }
    }
    EXPECT_GE(d.Header().mapSegments, mapBefore + 2);
    check(a, 1, 300);
    check(c, 3, 310);
    a.Close();
    c.Close();
    d.Flush();
    d.Close();
  }
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  FBL_EmbededFile a(&d, 1, kTableHigh), c(&d, 3, kTableHigh);
  a.Open();
  c.Open();
  check(a, 1, 300);
  check(c, 3, 310);
  a.Close();
  c.Close();
  d.Close();
}
