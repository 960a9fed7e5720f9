/*
 * Drives a bit set stored in a container file through real storage: setting ids grows the bit
 * area, walks go over it in both directions, and resizing, loading into memory and deleting change
 * what the walks may return. Ids start at 1, so 0 can mean "none", and id n is bit (n - 1) % 8 of
 * byte (n - 1) / 8 after an optional header. Each test calls Create, then Open, before it touches
 * bits, and ends with Close. The last test checks truncation of a file of 16-bit slots by the same
 * route.
 */
#include "qbx/foundation/FBL_BitSetFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_StorageTestKit.h"
#include "qbx/foundation/FBL_TestSupport.h"

namespace {

using namespace storage_test;

constexpr uint32_t kNulls = FBL_FileIdHighHalf(10, 1);

using BitSetFileTest = ContainerTest;

TEST_F(BitSetFileTest, SetBitGrowsTheAreaAsNeeded) {
  struct {
    uint32_t id;
    // Growth is to id / 8 + 1 bytes, not the tightest fit: id 8 sits in byte 0, yet the area
    // becomes 2 bytes.
    uint32_t bytes;
  } cases[] = {{7, 1}, {8, 2}, {9, 2}, {17, 3}};
  for (auto c : cases) {
    FBL_BitSetFile f(data_.get(), c.id, kNulls, 0);
    f.Create();
    f.Open();
    f.SetBit(c.id, true);
    EXPECT_EQ(f.BitBytes(), c.bytes) << c.id;
    EXPECT_EQ(f.FirstSet(), c.id);
    f.Close();
  }
}

TEST_F(BitSetFileTest, WalksSetBitsBothWaysAfterTheHeader) {
  // The last argument is the header's length in bytes; bit positions count from there.
  FBL_BitSetFile f(data_.get(), 1, FBL_FileIdHighHalf(3, 0), 8);
  f.Create();
  f.Open();
  f.Write("HEADER!!", 8);
  for (uint32_t r : {1u, 3u, 8u, 9u, 20u}) f.SetBit(r, true);
  f.SetBit(3, false);
  std::vector<uint32_t> fwd;
  for (uint32_t r = f.FirstSet(); r; r = f.NextSet()) fwd.push_back(r);
  EXPECT_EQ(fwd, (std::vector<uint32_t>{1, 8, 9, 20}));
  EXPECT_EQ(f.NextSet(), 0u);
  std::vector<uint32_t> back;
  for (uint32_t r = f.LastSet(); r; r = f.PrevSet()) back.push_back(r);
  EXPECT_EQ(back, (std::vector<uint32_t>{20, 9, 8, 1}));
  // Restarts the walk at the lowest id, so the PrevSet that follows has nothing before it.
  EXPECT_EQ(f.FirstSet(), 1u);
  EXPECT_EQ(f.PrevSet(), 0u);
  EXPECT_EQ(f.FirstClear(), 2u);
  // The header is the user's and stays untouched.
  char h[9] = {};
  f.SetPosition(0);
  f.Read(h, 8);
  EXPECT_STREQ(h, "HEADER!!");
  // The bits lie as an FBL_BitSet lays them out.
  uint8_t area[3] = {};
  f.SetPosition(8);
  f.Read(area, 3);
  EXPECT_EQ(area[0], 0x81);  // ids 1 and 8: bits 0 and 7
  EXPECT_EQ(area[1], 0x01);  // id 9
  EXPECT_EQ(area[2], 0x08);  // id 20
  f.Close();
}

TEST_F(BitSetFileTest, FirstClearOfAFullAreaIsZero) {
  FBL_BitSetFile f(data_.get(), 1, kNulls, 0);
  f.Create();
  f.Open();
  f.SetBitCount(16);
  for (uint32_t r = 1; r <= 16; ++r) f.SetBit(r, true);
  EXPECT_EQ(f.BitBytes(), 3u);  // id 16 asks for one byte more
  // Drops the spare byte: its clear ids 17 to 24 would keep the area from being full.
  f.SetBitCount(16);
  EXPECT_EQ(f.BitBytes(), 2u);
  EXPECT_EQ(f.FirstClear(), 0u);
  f.Close();
}

TEST_F(BitSetFileTest, SetBitCountResizesAndZeroesNewBytes) {
  FBL_BitSetFile f(data_.get(), 1, FBL_FileIdHighHalf(3, 0), 8);
  f.Create();
  f.Open();
  f.SetBit(5, true);
  f.SetBitCount(0);
  EXPECT_EQ(f.Length(), 8u);
  f.SetBitCount(40);
  // 8 header bytes plus 40 / 8 bit bytes.
  EXPECT_EQ(f.Length(), 13u);
  EXPECT_EQ(f.FirstSet(), 0u);  // the old bit did not come back
  // With no bit area at all FirstSet fails with -39 instead of returning 0; LastSet on an empty
  // area does return 0, as a later test shows.
  EXPECT_EQ(CodeOf([&] {
              f.SetBitCount(0);
              f.FirstSet();
            }),
            -39);
  f.Close();
}

TEST_F(BitSetFileTest, LoadsIntoABitSetInOneRead) {
  FBL_BitSetFile f(data_.get(), 1, kNulls, 0);
  f.Create();
  f.Open();
  for (uint32_t r : {2u, 11u, 24u}) f.SetBit(r, true);
  ASSERT_EQ(f.BitBytes(), 4u);
  // Id 24 left 4 bytes; cutting to 3 makes the loaded set hold exactly 24 ids.
  f.SetBitCount(24);
  std::unique_ptr<FBL_BitSet> set(f.ToBitSet());
  EXPECT_EQ(set->GetBitCount(), 24u);
  EXPECT_TRUE(set->GetBit(2));
  EXPECT_TRUE(set->GetBit(11));
  EXPECT_TRUE(set->GetBit(24));
  EXPECT_EQ(set->Count(), 3u);
  f.Close();
}

TEST_F(BitSetFileTest, DeleteAndCreateStartAfresh) {
  FBL_BitSetFile f(data_.get(), 1, kNulls, 0);
  f.Create();
  f.Open();
  f.SetBit(3, true);
  // Searches before the delete, so the same object has state that could wrongly outlive it.
  EXPECT_EQ(f.FirstSet(), 3u);
  f.Close();
  f.Delete();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Length(), 0u);
  f.Create();
  f.Open();
  EXPECT_EQ(f.Length(), 0u);
  EXPECT_EQ(f.LastSet(), 0u);
  EXPECT_EQ(CodeOf([&] { f.FirstSet(); }), -39);  // nothing cached survived
  f.SetBit(2, true);
  EXPECT_EQ(f.FirstSet(), 2u);
  f.Close();
}

TEST_F(BitSetFileTest, UShortTruncateKeepsTheSlotsBelow) {
  FBL_UShortFile u(data_.get(), 1, FBL_FileIdHighHalf(-2, 0));
  u.Create();
  u.Open();
  uint16_t slots[4] = {1, 2, 3, 4};
  u.Write(slots, 8);
  // The argument is a slot number from 1, and that slot goes too: slots 1 and 2 remain, 4 bytes.
  u.Truncate(3);
  EXPECT_EQ(u.Length(), 4u);
  u.Truncate(1);
  EXPECT_EQ(u.Length(), 0u);
  u.Close();
}

}  // namespace
