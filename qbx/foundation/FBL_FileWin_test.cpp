/*
 * Drives FBL_FileWin against real files and checks the result on disk. WriteAll and ReadAll seed
 * and inspect a path without going through the class, while CodeOf turns an expected throw into
 * its number. Plain writes stop in gFBL_Cache until a flush, the last close or the destructor, so
 * disk contents are compared only after one of these has run. A test must also release its handle
 * before another object can open the same path.
 */
#include "qbx/foundation/FBL_FileWin.h"

#include <gtest/gtest.h>

#include <functional>

#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_StorageTestKit.h"
#include "qbx/foundation/FBL_TestSupport.h"

namespace {

using storage_test::ReadAll;
using storage_test::StorageTest;
using storage_test::WriteAll;

class FileWinTest : public StorageTest {};

TEST_F(FileWinTest, CreateReplacesAndLeavesTheFileClosedAndEmpty) {
  std::string p = Path("a.bin");
  // The 500 old bytes give Create something to discard; with no file there, the checks for
  // emptiness would prove nothing about replacing.
  WriteAll(p, std::vector<uint8_t>(500, 1));
  FBL_FileWin f(p.c_str());
  f.Create();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Length(), 0u);
  EXPECT_TRUE(ReadAll(p).empty());
  EXPECT_TRUE(f.Exists());
}

TEST_F(FileWinTest, SecondOpenOfTheSamePathIsASharingError) {
  std::string p = Path("a.bin");
  WriteAll(p, {1, 2, 3});
  // Constructing both objects opens nothing, so the conflict arises only at b.Open.
  FBL_FileWin a(p.c_str()), b(p.c_str());
  a.Open();
  EXPECT_EQ(CodeOf([&] { b.Open(); }), 32);
  a.Close();
  b.Open();  // free again once closed
  EXPECT_EQ(b.Length(), 3u);
  b.Close();
}

TEST_F(FileWinTest, SystemErrorsCarryTheWindowsNumbers) {
  FBL_FileWin missing(Path("none.bin").c_str());
  // 2 means the file is missing, 3 below that its directory is.
  EXPECT_EQ(CodeOf([&] { missing.Open(); }), 2);
  FBL_FileWin noDir(Path("nodir/x.bin").c_str());
  EXPECT_EQ(CodeOf([&] { noDir.Open(); }), 3);
  EXPECT_EQ(CodeOf([&] { noDir.Create(); }), 3);
  EXPECT_EQ(missing.Length(), 0u);  // closed and absent
}

TEST_F(FileWinTest, RefusedWritesOpenReadOnly) {
  std::string p = Path("ro.bin");
  WriteAll(p, {7, 8, 9});
  // This switch is not part of f and outlives it, so it must be reset before the test ends. Use
  // EXPECT rather than ASSERT until then: a failed ASSERT returns at once and would leave writes
  // refused for later tests.
  os::SetWriteRefusedForTest(true);
  FBL_FileWin f(p.c_str());
  f.Open();
  EXPECT_TRUE(f.IsReadOnly());
  EXPECT_EQ(f.Length(), 3u);
  uint8_t b[3];
  f.Read(b, 3);
  EXPECT_EQ(b[2], 9);
  uint8_t v = 1;
  f.SetPosition(0);
  // The byte only dirties the cache here; the refusal surfaces when Flush tries to write it.
  f.Write(&v, 1);
  EXPECT_EQ(CodeOf([&] { f.Flush(); }), 5);
  f.Close();
  os::SetWriteRefusedForTest(false);
  EXPECT_EQ(ReadAll(p), (std::vector<uint8_t>{7, 8, 9}));
}

TEST_F(FileWinTest, OpenProbeKeepsTheContentsAndAnEmptyFileEmpty) {
  std::string p = Path("e.bin");
  WriteAll(p, {});
  FBL_FileWin f(p.c_str());
  // An empty file has no first byte to probe, and opening it must not leave one behind.
  f.Open();
  EXPECT_FALSE(f.IsReadOnly());
  f.Close();
  EXPECT_TRUE(ReadAll(p).empty());
}

TEST_F(FileWinTest, ShortReadThrowsAndKeepsThePosition) {
  std::string p = Path("r.bin");
  WriteAll(p, std::vector<uint8_t>(20, 4));
  FBL_FileWin f(p.c_str());
  f.Open();
  f.SetPosition(16);
  uint8_t b[10];
  // Only 4 bytes remain from 16 to the end at 20. Read is all or nothing and stays at 16, whereas
  // ReadUntil hands over the 4 and advances.
  EXPECT_EQ(CodeOf([&] { f.Read(b, 10); }), -39);
  EXPECT_EQ(f.GetPosition(), 16u);
  EXPECT_EQ(f.ReadUntil(b, 10, 0), 4u);
  EXPECT_EQ(f.GetPosition(), 20u);
  f.Close();
}

TEST_F(FileWinTest, ShorterLengthDropsCachedBlocksPastTheEnd) {
  std::string p = Path("t.bin");
  FBL_FileWin f(p.c_str());
  f.Create();
  f.Open();
  std::vector<uint8_t> data(3000, 6);
  f.Write(data.data(), 3000);
  f.Flush();
  f.SetPosition(2500);
  // Covers 2500 to 2899. Were these bytes still dirty after the cut to 2000, the next Flush would
  // write them and lengthen the file again.
  f.Write(data.data(), 400);  // dirty bytes past the coming end
  f.SetLength(2000);
  f.Flush();
  f.Close();
  EXPECT_EQ(ReadAll(p).size(), 2000u);
}

// SetLength grows with zeros or cuts, and leaves the system's file pointer
// at the new end.
TEST_F(FileWinTest, SetLengthEndsTheFileThereAndLeavesThePointerThere) {
  struct Case {
    uint32_t from, to;
  } const cases[] = {
      {3000, 5000}, {5000, 1000}, {1000, 1000}, {1000, 0}, {0, 70000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    std::string p = Path("len.bin");
    WriteAll(p, std::vector<uint8_t>(c.from, 7));
    FBL_FileWin f(p.c_str());
    f.Open();
    f.SetLength(c.to);
    // Moving by 0 from the current place changes nothing and returns where the system's pointer
    // stands.
    EXPECT_EQ(f.Seek(0, 1), c.to);
    EXPECT_EQ(f.Length(), c.to);
    f.Close();
    std::vector<uint8_t> b = ReadAll(p);
    // Must be an ASSERT, since the loop below indexes b up to c.to.
    ASSERT_EQ(b.size(), c.to);
    for (uint32_t i = 0; i < c.to; ++i)
      ASSERT_EQ(b[i], i < c.from ? 7 : 0) << i;
  }
}

TEST_F(FileWinTest, ZeroFillToTheEndAndNothingOnAnEmptyFile) {
  std::string p = Path("z.bin");
  WriteAll(p, std::vector<uint8_t>(3000, 9));
  FBL_FileWin f(p.c_str());
  f.Open();
  // A count of 0 means up to the end: bytes 1000 to 2999 are cleared and 999 is the last one kept.
  f.ZeroFill(1000, 0);
  f.Close();
  std::vector<uint8_t> b = ReadAll(p);
  ASSERT_EQ(b.size(), 3000u);
  EXPECT_EQ(b[999], 9);
  EXPECT_EQ(b[1000], 0);
  EXPECT_EQ(b[2999], 0);

  std::string q = Path("empty.bin");
  FBL_FileWin g(q.c_str());
  g.Create();
  g.Open();
  // The same call has nothing to cover here, so it may neither lengthen the file nor create a
  // cache block.
  g.ZeroFill(0, 0);
  EXPECT_EQ(g.Length(), 0u);
  EXPECT_EQ(g.BlockCount(), 0u);
  g.Close();
}

TEST_F(FileWinTest, DestructorWritesBackAndReleasesTheHandle) {
  std::string p = Path("d.bin");
  {
    FBL_FileWin f(p.c_str());
    f.Create();
    f.Open();
    uint8_t v[2] = {5, 6};
    f.Write(v, 2);
    // Destroyed while open: the handle must not keep the path locked.
  }
  FBL_FileWin g(p.c_str());
  // Fails with 32 if the destructor kept the handle; the length below would be 0 if it had lost
  // the cached bytes.
  g.Open();
  EXPECT_EQ(g.Length(), 2u);
  g.Close();
  EXPECT_EQ(ReadAll(p), (std::vector<uint8_t>{5, 6}));
}

TEST_F(FileWinTest, WriteThroughReachesTheFileAtOnce) {
  std::string p = Path("w.bin");
  FBL_FileWin f(p.c_str());
  f.Create();
  f.Open();
  uint8_t v[2] = {1, 2};
  // This pair sits in the cache at offsets 0 and 1, and the second pair follows at 2 and 3.
  f.Write(v, 2);
  f.SetWriteThrough(true);        // writes the dirty block back first
  f.Write(v, 2);                  // straight to the file
  gFBL_Cache->DropFilePages(&f);  // whatever only the cache held is gone
  f.Close();
  EXPECT_EQ(ReadAll(p), (std::vector<uint8_t>{1, 2, 1, 2}));
}

TEST_F(FileWinTest, RenameMovesThePath) {
  std::string p = Path("n1.bin"), q = Path("n2.bin");
  WriteAll(p, {1});
  FBL_FileWin f(p.c_str());
  // The object follows the file to its new path, so Exists and Delete below act on q.
  f.Rename(q.c_str());
  EXPECT_STREQ(f.Name().c_str(), q.c_str());
  EXPECT_TRUE(f.Exists());
  f.Delete();
  EXPECT_FALSE(f.Exists());
  EXPECT_EQ(CodeOf([&] { f.Delete(); }), 2);
}

}  // namespace

namespace {
using storage_test::StorageTest;
class FileWinGapTest : public StorageTest {};

TEST_F(FileWinGapTest, BytesBetweenSparseCachedWritesReadAsZeros) {
  std::string p = Path("gap.bin");
  FBL_FileWin f(p.c_str());
  f.Create();
  f.Open();
  f.SetPosition(1100);
  f.Write("ab", 2);
  f.SetPosition(60000);
  f.Write("cd", 2);
  uint8_t b[200];
  // 'b' lies at 1101, so the read returns it and then 199 bytes, 1102 to 1300, that were never
  // written.
  f.SetPosition(1101);
  f.Read(b, 200);  // across the first block's written end
  EXPECT_EQ(b[0], 'b');
  for (int i = 1; i < 200; ++i) ASSERT_EQ(b[i], 0) << i;
  // Cutting and growing again must not bring old contents back. The read of 900 to 1099 straddles
  // the cut at 1000, with unwritten bytes before it and regrown ones after.
  f.SetLength(1000);
  f.SetLength(5000);
  f.SetPosition(900);
  f.Read(b, 200);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(b[i], 0) << i;
  f.Close();
}
}  // namespace
