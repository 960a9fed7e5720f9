/*
 * Runs embedded files against real containers and compares what is read back with what was
 * written. Where cached state is the subject, a test reads through the object that wrote; where
 * the container must be the source, it opens a second object on the same id. Such an object takes
 * its length from the files table, so the writer is flushed first. Tests of gaps begin by filling
 * and deleting a junk file, which leaves nonzero bytes in the segments to be reused. The read-only
 * and stress tests build containers of their own.
 */
#include "qbx/foundation/FBL_EmbededFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FilesTableEmb.h"
#include "qbx/foundation/FBL_StorageTestKit.h"

namespace {

using namespace storage_test;

constexpr uint32_t kCol = FBL_FileIdHighHalf(3, 0);

using EmbededFileTest = ContainerTest;

// Neighbouring bytes differ by 31 modulo 256: seed 5 gives 5, 36, 67. Data displaced by anything
// but a multiple of 256 bytes therefore fails the comparison.
std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 31 + seed);
  return v;
}

TEST_F(EmbededFileTest, CreateOnAnExistingIdKeepsTheData) {
  FBL_EmbededFile a(data_.get(), 4, kCol);
  a.Create();
  a.Open();
  a.Write("hello", 5);
  a.Flush();
  a.Close();
  FBL_EmbededFile again(data_.get(), 4, kCol);
  EXPECT_TRUE(again.Exists());
  // The second object finds the id in the files table, so Create returns before it resets
  // anything.
  again.Create();
  again.Open();
  EXPECT_EQ(again.Length(), 5u);
  char b[6] = {};
  again.Read(b, 5);
  EXPECT_STREQ(b, "hello");
  again.Close();
  // The files table has an entry for itself, so one created file makes two.
  EXPECT_EQ(data_->Header().embeddedFiles, 2u);
}

TEST_F(EmbededFileTest, OpeningAnUnknownIdLeavesItClosed) {
  FBL_EmbededFile f(data_.get(), 99, kCol);
  // No entry is found, so the open count stays at zero without an exception. The error comes only
  // with the read below.
  f.Open();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Length(), 0u);
  EXPECT_FALSE(f.Exists());
  uint8_t b[1];
  EXPECT_THROW(f.RawRead(b, 0, 1), xFBL_Exception);
}

TEST_F(EmbededFileTest, GrowingPastTheEndNeverShowsADeletedFilesBytes) {
  {
    FBL_EmbededFile junk(data_.get(), 1, kCol);
    junk.Create();
    junk.Open();
    std::vector<uint8_t> j(5000, 0xAA);
    junk.Write(j.data(), 5000);
    junk.Flush();
    junk.Close();
    junk.Delete();
  }
  FBL_EmbededFile f(data_.get(), 2, kCol);
  f.Create();
  f.Open();
  f.SetPosition(4000);  // a gap over reused segments
  f.Write("z", 1);
  f.Flush();
  f.Close();
  f.Open();
  EXPECT_EQ(f.Length(), 4001u);
  std::vector<uint8_t> back(4001);
  f.Read(back.data(), 4001);
  for (int i = 0; i < 4000; ++i) ASSERT_EQ(back[i], 0) << i;
  EXPECT_EQ(back[4000], 'z');
  // Grown by SetLength as well.
  f.SetLength(100);
  // Bytes 100 to 2999 come back through SetLength alone; no Write follows that could fill them.
  f.SetLength(3000);
  f.SetPosition(0);
  f.Read(back.data(), 3000);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(back[i], 0) << i;
  f.Close();
}

// The same with transfers long enough to pass the cache's blocks: the gap
// between a cached head and a long write far behind it reads as zeros, and
// long reads meet the cached bytes.
TEST_F(EmbededFileTest, LongWritePastTheEndLeavesAZeroGap) {
  const uint32_t kLong = FBL_Cache::kDirectMin + 8000;
  {
    FBL_EmbededFile junk(data_.get(), 1, kCol);
    junk.Create();
    junk.Open();
    // More junk than the 2 * kLong bytes f will hold, so the freed segments can supply the whole
    // of f, gap included.
    std::vector<uint8_t> j(3 * kLong, 0xAA);
    junk.Write(j.data(), uint32_t(j.size()));
    junk.Close();
    junk.Delete();
  }
  FBL_EmbededFile f(data_.get(), 2, kCol);
  f.Create();
  f.Open();
  std::vector<uint8_t> head = Pattern(100, 5), tail = Pattern(kLong, 9);
  f.Write(head.data(), 100);  // stays in a dirty block for now
  f.SetPosition(kLong);
  f.Write(tail.data(), kLong);
  EXPECT_EQ(f.Length(), 2 * kLong);
  std::vector<uint8_t> back(2 * kLong);
  f.SetPosition(0);
  // One read has to join the head, which may still be only in the cache, the gap and the long
  // tail.
  f.Read(back.data(), 2 * kLong);
  auto check = [&] {
    EXPECT_EQ(0, std::memcmp(back.data(), head.data(), 100));
    for (uint32_t i = 100; i < kLong; ++i) ASSERT_EQ(back[i], 0) << i;
    EXPECT_EQ(0, std::memcmp(back.data() + kLong, tail.data(), kLong));
  };
  check();
  f.Close();
  // Close writes back only a write-through file, so this Flush is what brings the data and the
  // length to where g can find them.
  f.Flush();
  data_->Flush();
  FBL_EmbededFile g(data_.get(), 2, kCol);
  g.Open();
  // The buffer still holds the right answer from the first read. Filling it with ones makes sure
  // that the zeros in the gap come from this read.
  std::fill(back.begin(), back.end(), 1);
  g.Read(back.data(), 2 * kLong);
  check();
  g.Close();
}

TEST_F(EmbededFileTest, ReadBackAcrossSegmentsAndBlocks) {
  FBL_EmbededFile f(data_.get(), 3, kCol);
  f.Create();
  f.Open();
  std::vector<uint8_t> data = Pattern(200000, 1);
  f.Write(data.data(), 100000);
  // 100000 is 97 * 1024 + 672, so the second write starts in the middle of a 1 KiB stretch and has
  // to continue it.
  f.Write(data.data() + 100000, 100000);
  f.Close();
  f.Flush();
  data_->Flush();
  {
    FBL_EmbededFile g(data_.get(), 3, kCol);
    g.Open();
    std::vector<uint8_t> back(200000);
    g.SetPosition(0);
    g.Read(back.data(), 200000);
    EXPECT_EQ(back, data);
    g.Close();
  }
}

TEST_F(EmbededFileTest, DeleteForgetsTheEntryAndShortensTheTable) {
  FBL_EmbededFile a(data_.get(), 1, kCol), b(data_.get(), 2, kCol);
  a.Create();
  b.Create();
  // Three entries of 20 bytes: the table's own, a and b. Deleting b, the last one, cuts the table
  // to 40.
  EXPECT_EQ(data_->FilesTable().Length(), 60u);
  b.Delete();
  EXPECT_EQ(data_->FilesTable().Length(), 40u);
  EXPECT_FALSE(b.Exists());
  b.Open();  // its segments are free: nothing to open
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(b.Length(), 0u);
  // Deleting one in the middle clears its entry; the next file reuses it.
  FBL_EmbededFile c(data_.get(), 3, kCol), d(data_.get(), 4, kCol);
  c.Create();
  a.Delete();
  EXPECT_EQ(data_->FilesTable().Length(), 60u);
  d.Create();
  // Entry 0 is the table's own, a had 1 and c took 2. The table could not shrink below c, so d
  // gets the cleared entry 1.
  EXPECT_EQ(d.EntryIndex(), 1);
  EXPECT_EQ(data_->Header().embeddedFiles, 3u);
}

TEST_F(EmbededFileTest, ChangeIdRenumbersUnlessTheIdIsTaken) {
  FBL_EmbededFile a(data_.get(), 1, kCol), b(data_.get(), 2, kCol);
  a.Create();
  b.Create();
  a.Open();
  a.Write("abc", 3);
  a.Close();
  // A taken id is refused before the object's own id is changed, which is why GetId still gives
  // the old one.
  EXPECT_FALSE(a.ChangeId(b.GetId()));
  EXPECT_EQ(a.GetId(), FBL_MakeFileId(1, kCol));
  FBL_EmbededFile ghost(data_.get(), 7, kCol);
  EXPECT_FALSE(ghost.ChangeId(FBL_MakeFileId(8, kCol)));
  EXPECT_TRUE(a.ChangeId(FBL_MakeFileId(5, FBL_FileIdHighHalf(3, 4))));
  // The three bytes may still be only in the cache. Flushing writes them under the new id and
  // brings the stored length to 3 before the second object looks it up.
  a.Flush();
  FBL_EmbededFile renamed(data_.get(), 5, FBL_FileIdHighHalf(3, 4));
  renamed.Open();
  ASSERT_TRUE(renamed.IsOpen());
  EXPECT_EQ(renamed.Length(), 3u);
  FBL_EmbededFile old(data_.get(), 1, kCol);
  EXPECT_FALSE(old.Exists());
}

TEST_F(EmbededFileTest, DumpFilesTableText) {
  FBL_EmbededFile t(data_.get(), 12, FBL_FileIdHighHalf(3, 0));
  FBL_EmbededFile n(data_.get(), 12, FBL_FileIdHighHalf(10, 3));
  FBL_EmbededFile x(data_.get(), 2, FBL_FileIdHighHalf(12, 1));
  FBL_EmbededFile s(data_.get(), 0, FBL_FileIdHighHalf(2, 0));
  FBL_EmbededFile k(data_.get(), 4, FBL_FileIdHighHalf(-2, 0));
  for (FBL_EmbededFile* f : {&t, &n, &x, &s, &k}) f->Create();
  std::string out = Path("dump.txt");
  data_->FilesTable().DumpFilesTable(out.c_str());
  std::vector<uint8_t> b = ReadAll(out);
  // Rows follow the order of creation after the table's own, and each ends with the id number and
  // the field number. Kind 12 prints no label, so its row is just 2 and 1.
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "Files Table        0\t0\n"
            "Table \t\t\t\t12\t0\n"
            "Nulls \t\t\t\t12\t3\n"
            "2\t1\n"
            "Domain             0\t0\n"
            "Locks file \t\t4\t0\n");
}

TEST_F(EmbededFileTest, ShorterLengthDropsCachedBytesPastTheEnd) {
  FBL_EmbededFile f(data_.get(), 1, kCol);
  f.Create();
  f.Open();
  std::vector<uint8_t> data = Pattern(6000, 2);
  f.Write(data.data(), 6000);
  // Cached blocks past 1500 are dropped before the chain is cut. Otherwise the Flush below could
  // write them back and lengthen the file again.
  f.SetLength(1500);
  f.Flush();
  EXPECT_EQ(f.Length(), 1500u);
  EXPECT_EQ(f.Entry().length, 1500u);
  EXPECT_EQ(f.Entry().segmentCount, 2u);
  f.Close();
  data_->Flush();
  // 6000 bytes would need six 1 KiB segments for this file alone, so this size shows that the
  // cut-off bytes took no lasting space.
  EXPECT_EQ(data_->Length(), 1024u + 4 * 1024);
}

}  // namespace

namespace {

// The database side of a read-only container: a temporary container made on
// first demand.
class TempHost : public FBL_DataFileHost {
 public:
  explicit TempHost(std::string path) : path_(std::move(path)) {}
  // With the flag off, RawRead and RawWrite skip the byte hooks.
  bool DataTransform() const override { return false; }
  // The host keeps ownership, so the returned container must not be deleted by the caller, and the
  // host has to outlive files moved into it.
  FBL_DataFile* TemporaryContainer() override {
    if (!temp_) {
      temp_.reset(new FBL_DataFile(path_.c_str(), this));
      temp_->Create(32768, 0);
      temp_->Open();
    }
    return temp_.get();
  }
  std::string path_;
  std::unique_ptr<FBL_DataFile> temp_;
};

class ReadOnlyContainerTest : public StorageTest {};

TEST_F(ReadOnlyContainerTest,
       FilesMoveToTheTemporaryContainerAndDeleteDoesNothing) {
  std::string p = Path("ro.qdb");
  {
    NewContainerWithFile c(p, 1024, kCol);
    c.data.Close();
  }
  TempHost host(Path("qbt_temp"));
  // The container must be made before writes are refused. Opening it afterwards gives the
  // read-only state on which Delete and MoveToTempFile depend.
  os::SetWriteRefusedForTest(true);
  {
    FBL_DataFile d(p.c_str(), &host);
    d.Open();
    ASSERT_TRUE(d.IsReadOnly());
    FBL_EmbededFile keep(&d, 1, kCol);
    keep.Delete();  // refused quietly
    EXPECT_TRUE(keep.Exists());
    os::SetWriteRefusedForTest(false);  // the temporary folder is writable
    FBL_EmbededFile index(&d, 2, FBL_FileIdHighHalf(5, 1));
    // Comes before Create because the move changes only the container and the registration, not
    // the entry. Create then makes the entry in the temporary container.
    index.MoveToTempFile();
    EXPECT_EQ(index.Container(), host.temp_.get());
    EXPECT_EQ(d.EmbeddedFiles().Find(&index), 0u);
    index.Create();
    index.Open();
    index.Write("key", 3);
    index.Flush();
    EXPECT_EQ(index.Entry().length, 3u);
    index.Close();
    d.Close();
  }
  // index has left its scope and unregistered itself by now, so the temporary container goes after
  // the file that used it.
  host.temp_.reset();
}

}  // namespace

namespace {
class EmbededStressTest : public StorageTest {};

// Three files written in turns, together well beyond the 1 MiB cache, in a
// container of 1 KiB segments: evictions write blocks back in LRU order
// while the segment map grows several times underneath.
TEST_F(EmbededStressTest, InterleavedFilesLargerThanTheCacheSurvive) {
  std::string p = Path("stress.qdb");
  // Three files of 600 KiB make 1800 KiB. A step of 3000 is no multiple of the segment size, so
  // writes straddle segments, and the last round writes only 2400 bytes.
  const uint32_t kSize = 600 * 1024, kStep = 3000;
  {
    FBL_DataFile d(p.c_str(), nullptr);
    d.Create(1024, 0);
    d.Open();
    std::vector<std::unique_ptr<FBL_EmbededFile>> files;
    for (uint32_t i = 0; i < 3; ++i) {
      files.emplace_back(new FBL_EmbededFile(&d, i + 1, kCol));
      files.back()->Create();
      files.back()->Open();
    }
    std::vector<uint8_t> chunk(kStep);
    for (uint32_t at = 0; at < kSize; at += kStep) {
      for (uint32_t i = 0; i < 3; ++i) {
        uint32_t n = std::min(kStep, kSize - at);
        // Each file has its own multiplier, so a block written to the wrong file shows up. At
        // offset 10 the three files hold 30, 41 and 52.
        for (uint32_t k = 0; k < n; ++k)
          chunk[k] = uint8_t((at + k) * (i + 3) + i);
        files[i]->Write(chunk.data(), n);
      }
    }
    gFBL_Cache->FlushAll();
    EXPECT_GT(d.Header().mapSegments, 5u);
    for (auto& f : files) f->Close();
    // The file objects flush and unregister in their destructors, so they go while the container
    // is still open.
    files.clear();
    d.Flush();
    d.Close();
  }
  FBL_DataFile d(p.c_str(), nullptr);
  d.Open();
  for (uint32_t i = 0; i < 3; ++i) {
    FBL_EmbededFile f(&d, i + 1, kCol);
    f.Open();
    ASSERT_EQ(f.Length(), kSize) << i;
    std::vector<uint8_t> back(kSize);
    f.Read(back.data(), kSize);
    for (uint32_t k = 0; k < kSize; ++k)
      ASSERT_EQ(back[k], uint8_t(k * (i + 3) + i))
          << "file " << i << " byte " << k;
  }
  // The middle file goes; a new one takes its scattered segments.
  FBL_EmbededFile(&d, 2, kCol).Delete();
  {
    FBL_EmbededFile f(&d, 4, kCol);
    f.Create();
    f.Open();
    f.SetPosition(kSize / 2);  // a gap first, over reused segments
    std::vector<uint8_t> tail(kSize / 2, 0x5A);
    f.Write(tail.data(), kSize / 2);
    f.Flush();
    f.Close();
  }
  gFBL_Cache->FlushAll();
  // Index 1 is the deleted file. The other two must not have lost a segment to the new one.
  for (uint32_t i : {0u, 2u}) {
    FBL_EmbededFile f(&d, i + 1, kCol);
    // Drops cached pages so that the bytes compared come from the container.
    gFBL_Cache->DropFilePages(&f);
    f.Open();
    std::vector<uint8_t> back(kSize);
    f.Read(back.data(), kSize);
    for (uint32_t k = 0; k < kSize; ++k)
      ASSERT_EQ(back[k], uint8_t(k * (i + 3) + i))
          << "file " << i << " byte " << k;
  }
  FBL_EmbededFile f(&d, 4, kCol);
  f.Open();
  std::vector<uint8_t> back(kSize);
  f.Read(back.data(), kSize);
  // The first 307200 bytes were never written. A nonzero one there would be left over from an
  // earlier owner of the segment.
  for (uint32_t k = 0; k < kSize; ++k)
    ASSERT_EQ(back[k], k < kSize / 2 ? 0 : 0x5A) << "new file byte " << k;
}
}  // namespace

namespace {

// Bytes written past the stored length and not yet written back stay the
// file's across a close and a reopen of the same object.
TEST_F(EmbededFileTest, CachedGrowthSurvivesCloseAndReopen) {
  FBL_EmbededFile f(data_.get(), 7, kCol);
  f.Create();
  f.Open();
  std::vector<uint8_t> data = Pattern(3000, 5);
  f.Write(data.data(), 3000);
  f.Close();
  // The file is closed and its entry may still say 0. Length takes the larger of the stored and
  // the logical length while cache blocks remain.
  EXPECT_EQ(f.Length(), 3000u);
  // Open asks for Length before it sets length_ again; taking the entry's length alone would lose
  // the unwritten growth.
  f.Open();
  EXPECT_EQ(f.Length(), 3000u);
  std::vector<uint8_t> back(3000);
  f.Read(back.data(), 3000);
  EXPECT_EQ(back, data);
  f.Close();
  f.Flush();
  EXPECT_EQ(f.Entry().length, 3000u);
}

}  // namespace
