#include "qbx/foundation/FBL_BitSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"

namespace {

std::vector<uint32_t> SetBits(const FBL_BitSet& set) {
  std::vector<uint32_t> out;
  FBL_BitSetIterator it(set);
  for (bool more = it.FirstSet(); more; more = it.NextSet())
    out.push_back(it.Current());
  return out;
}

std::vector<uint32_t> ClearBits(const FBL_BitSet& set) {
  std::vector<uint32_t> out;
  FBL_BitSetIterator it(set);
  for (bool more = it.FirstClear(); more; more = it.NextClear())
    out.push_back(it.Current());
  return out;
}

TEST(FBL_BitSet, ByteSizes) {
  struct Case {
    uint32_t bits, bytes;
  } cases[] = {{0, 0},  {1, 4},  {24, 4},  {25, 8},
               {32, 8}, {33, 8}, {64, 12}, {65535, 8196}};
  for (const Case& c : cases)
    EXPECT_EQ(FBL_BitSet(c.bits).GetByteSize(), c.bytes) << c.bits;
}

TEST(FBL_BitSet, LayoutAndIteration) {
  FBL_BitSet s(32);
  s.SetBit(32);
  EXPECT_EQ(s.GetBits()[3], 0x80);
  EXPECT_EQ(s.Count(), 1u);
  EXPECT_EQ(SetBits(s), std::vector<uint32_t>{32});
  s.SetBit(1);
  s.SetBit(9);
  EXPECT_EQ(s.GetBits()[0], 0x01);
  EXPECT_EQ(s.GetBits()[1], 0x01);
  EXPECT_EQ(SetBits(s), (std::vector<uint32_t>{1, 9, 32}));
  EXPECT_TRUE(s.GetBit(9));
  s.ClearBit(9);
  EXPECT_FALSE(s.GetBit(9));
  EXPECT_EQ(s.Count(), 2u);

  // Through the abstract interface as well.
  std::unique_ptr<FBL_SetIterator> it(s.CreateIterator());
  ASSERT_TRUE(it->First());
  EXPECT_EQ(it->Current(), 1u);
  ASSERT_TRUE(it->Next());
  EXPECT_EQ(it->Current(), 32u);
  EXPECT_FALSE(it->Next());
}

TEST(FBL_BitSet, IdsOutsideTheSetNeverWrite) {
  FBL_BitSet s(10);
  s.SetBit(0);
  s.SetBit(11);
  s.SetBit(0xFFFFFFFFu);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.GetBit(0));
  EXPECT_FALSE(s.GetBit(11));
  for (uint32_t i = 0; i < s.GetByteSize(); ++i) EXPECT_EQ(s.GetBits()[i], 0);
  FBL_ArraySet ids(0);
  ids.AppendRecord(4);
  ids.AppendRecord(500);  // beyond the bit count: ignored
  FBL_BitSet fromIds(10, ids);
  EXPECT_EQ(SetBits(fromIds), std::vector<uint32_t>{4});
}

TEST(FBL_BitSet, InvertFillAndTheBitCount) {
  FBL_BitSet s(10);
  s.Invert();
  EXPECT_EQ(s.Count(), 10u);  // the 22 spare bits are not members
  EXPECT_EQ(SetBits(s).back(), 10u);
  EXPECT_TRUE(ClearBits(s).empty());
  for (uint32_t id = 1; id <= 10; ++id) s.ClearBit(id);
  EXPECT_TRUE(s.IsEmpty());  // spare bits still set, but not members
  s.Fill(0xFFFFFFFFu);
  EXPECT_EQ(s.Count(), 10u);
  s.Fill(0);
  EXPECT_EQ(s.Count(), 0u);
  EXPECT_EQ(ClearBits(s).size(), 10u);

  FBL_BitSet none(0);
  EXPECT_EQ(none.GetBits(), nullptr);
  EXPECT_TRUE(none.IsEmpty());
  FBL_BitSetIterator it(none);
  EXPECT_FALSE(it.First());
  EXPECT_FALSE(it.FirstClear());
}

TEST(FBL_BitSet, ClearBitSearchHandsOutFreeIds) {
  FBL_BitSet used(20);
  for (uint32_t id = 1; id <= 17; ++id) used.SetBit(id);
  used.ClearBit(5);
  EXPECT_EQ(ClearBits(used), (std::vector<uint32_t>{5, 18, 19, 20}));
  // Long runs of set bits are passed over correctly at the end of the set.
  FBL_BitSet full(64);
  full.Fill(0xFFFFFFFFu);
  EXPECT_TRUE(ClearBits(full).empty());
  full.ClearBit(64);
  EXPECT_EQ(ClearBits(full), std::vector<uint32_t>{64});
}

TEST(FBL_BitSet, SparseIterationOverLargeSets) {
  FBL_BitSet s(100000);
  uint32_t ids[] = {1, 8, 9, 4096, 65535, 99993, 100000};
  for (uint32_t id : ids) s.SetBit(id);
  EXPECT_EQ(SetBits(s), std::vector<uint32_t>(std::begin(ids), std::end(ids)));
  EXPECT_EQ(s.Count(), 7u);
}

// A set of a large table's size with a few bits, set from both ends: the
// buffer it hands out is zero everywhere else, and the members are found
// from any position.
TEST(FBL_BitSet, FewBitsInALargeSet) {
  FBL_BitSet s(4000000);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.Count(), 0u);
  s.SetBit(3000001);
  s.SetBit(65);
  s.SetBit(3999999);
  EXPECT_EQ(SetBits(s), (std::vector<uint32_t>{65, 3000001, 3999999}));
  EXPECT_EQ(s.Count(), 3u);
  EXPECT_TRUE(s.GetBit(3000001));
  EXPECT_FALSE(s.GetBit(3000002));
  EXPECT_FALSE(s.GetBit(1));
  EXPECT_EQ(ClearBits(s).size(), 4000000u - 3u);
  s.ClearBit(65);
  s.ClearBit(7);  // never covered
  EXPECT_EQ(SetBits(s), (std::vector<uint32_t>{3000001, 3999999}));
  const uint8_t* bytes = s.GetBits();
  uint32_t nonZero = 0;
  for (uint32_t i = 0; i < s.GetByteSize(); ++i) nonZero += bytes[i] != 0;
  EXPECT_EQ(nonZero, 2u);
  EXPECT_EQ(bytes[3000000 / 8], 1u);
  EXPECT_EQ(bytes[3999998 / 8], 1u << (3999998 % 8));

  // Written through the buffer, read by the set; Fill(0) empties it all.
  FBL_BitSet t(1000);
  t.GetBits()[100] = 0x81;
  EXPECT_EQ(SetBits(t), (std::vector<uint32_t>{801, 808}));
  t.Fill(0);
  EXPECT_TRUE(t.IsEmpty());
  t.SetBit(5);
  EXPECT_EQ(t.GetBits()[100], 0);
  EXPECT_EQ(SetBits(t), std::vector<uint32_t>{5});
}

// 64 bits take 12 bytes: the sets' own words reach 4 bytes past the buffer,
// and those bytes never take part, while the spare bits inside the buffer
// (ids 65 to 96 of a larger set) do. Id 100 lies in byte 12, past the small
// set's buffer.
TEST(FBL_BitSet, BuffersEndingInsideAWord) {
  FBL_BitSet small(64), big(200);
  ASSERT_EQ(small.GetByteSize(), 12u);
  small.Invert();
  EXPECT_EQ(small.Count(), 64u);
  big.SetBit(100);
  big.SetBit(3);
  big.And(small);  // byte 12 of big lies past small's buffer: it stays
  EXPECT_EQ(SetBits(big), (std::vector<uint32_t>{3, 100}));
  FBL_BitSet other(200);
  other.Or(small);
  EXPECT_EQ(other.Count(), 96u);
  EXPECT_FALSE(other.GetBit(97));
  small.Or(big);
  small.Fill(0xFFFFFFFFu);
  std::unique_ptr<FBL_BitSet> u(BitSetUnion(small, other));
  EXPECT_EQ(u->Count(), 96u);
  std::unique_ptr<FBL_BitSet> i(BitSetIntersection(big, other));
  EXPECT_EQ(SetBits(*i), std::vector<uint32_t>{3});
  EXPECT_EQ(i->GetBitCount(), 200u);
  std::unique_ptr<FBL_BitSet> j(BitSetIntersection(big, small));
  EXPECT_EQ(SetBits(*j), std::vector<uint32_t>{3});
}

// A load overwrites the first bytes; every byte past them reads as zero
// even where the heap handed back memory full of set bits, and a set that
// already holds bits keeps those the load does not overwrite.
TEST(FBL_BitSet, OverwriteBitsZeroesWhatTheLoadLeaves) {
  for (uint32_t bytes : {1u, 7u, 8u, 9u, 15u, 16u, 20u, 28u, 60u, 1000u}) {
    const uint32_t bits = 8 * bytes;
    const uint32_t size = FBL_BitSet(bits).GetByteSize();
    {
      std::unique_ptr<uint64_t[]> dirty(new uint64_t[(size + 7) / 8]);
      std::memset(dirty.get(), 0xFF, (size + 7) / 8 * 8);
    }
    FBL_BitSet set(bits);
    uint8_t* b = set.OverwriteBits(bytes);
    std::memset(b, 0xA5, bytes);
    EXPECT_EQ(set.Count(), 4 * bytes) << bytes;
    for (uint32_t i = bytes; i < set.GetByteSize(); ++i)
      ASSERT_EQ(set.GetBits()[i], 0) << bytes << " byte " << i;
    EXPECT_EQ(ClearBits(set).size(), 4 * bytes) << bytes;
  }
  FBL_BitSet held(200);
  held.SetBit(200);
  held.SetBit(1);
  std::memset(held.OverwriteBits(8), 0, 8);
  EXPECT_EQ(SetBits(held), std::vector<uint32_t>{200});
}

// A set whose bits all lie in one word far from the start, before and after
// it grows past that word, in every operation that reads or writes a set.
TEST(FBL_BitSet, OneWordFarFromTheStart) {
  auto one = [] {
    auto s = std::make_unique<FBL_BitSet>(100000);
    s->SetBit(64001);
    s->SetBit(64064);
    return s;
  };
  const std::vector<uint32_t> both{64001, 64064};
  {
    auto s = one();
    EXPECT_EQ(SetBits(*s), both);
    EXPECT_EQ(s->Count(), 2u);
    s->ClearBit(64064);
    s->ClearBit(64065);  // the next word, never covered
    EXPECT_EQ(SetBits(*s), std::vector<uint32_t>{64001});
    s->SetBit(7);  // the set grows past its word
    s->SetBit(99999);
    EXPECT_EQ(SetBits(*s), (std::vector<uint32_t>{7, 64001, 99999}));
    EXPECT_EQ(s->Count(), 3u);
  }
  {
    auto s = one();
    const uint8_t* bytes = s->GetBits();
    uint32_t nonZero = 0;
    for (uint32_t i = 0; i < s->GetByteSize(); ++i) nonZero += bytes[i] != 0;
    EXPECT_EQ(nonZero, 2u);
    EXPECT_EQ(bytes[64000 / 8], 1u);
  }
  {
    auto s = one(), t = one();
    FBL_BitSet other(100000);
    other.SetBit(5);
    std::unique_ptr<FBL_BitSet> u(BitSetUnion(*s, other));
    EXPECT_EQ(SetBits(*u), (std::vector<uint32_t>{5, 64001, 64064}));
    std::unique_ptr<FBL_BitSet> i(BitSetIntersection(*s, *t));
    EXPECT_EQ(SetBits(*i), both);
    other.Or(*s);
    EXPECT_EQ(SetBits(other), (std::vector<uint32_t>{5, 64001, 64064}));
    FBL_BitSet mask(100000);
    mask.SetBit(64064);
    s->And(mask);
    EXPECT_EQ(SetBits(*s), std::vector<uint32_t>{64064});
    t->Invert();
    EXPECT_EQ(t->Count(), 100000u - 2u);
    EXPECT_FALSE(t->GetBit(64001));
    t->Fill(0);
    EXPECT_TRUE(t->IsEmpty());
  }
}

TEST(FBL_BitSet, OrAndInPlace) {
  FBL_BitSet a(100), b(40);
  a.SetBit(2);
  a.SetBit(90);
  b.SetBit(3);
  b.SetBit(2);
  a.Or(b);
  EXPECT_EQ(SetBits(a), (std::vector<uint32_t>{2, 3, 90}));
  a.And(b);  // over b's words only: 90 stays
  EXPECT_EQ(SetBits(a), (std::vector<uint32_t>{2, 3, 90}));
  FBL_BitSet c(100);
  c.SetBit(3);
  a.And(c);
  EXPECT_EQ(SetBits(a), std::vector<uint32_t>{3});
}

TEST(FBL_BitSet, UnionAndIntersection) {
  FBL_BitSet small(10), big(1000);
  small.SetBit(3);
  big.SetBit(900);
  std::unique_ptr<FBL_BitSet> u(BitSetUnion(small, big));
  EXPECT_EQ(u->GetBitCount(), 1000u);
  EXPECT_EQ(SetBits(*u), (std::vector<uint32_t>{3, 900}));
  std::unique_ptr<FBL_BitSet> i(BitSetIntersection(small, big));
  EXPECT_EQ(i->GetBitCount(), 10u);
  EXPECT_TRUE(i->IsEmpty());

  FBL_BitSet x(300), y(500);
  for (uint32_t id : {5u, 100u, 250u}) x.SetBit(id);
  for (uint32_t id : {100u, 250u, 400u}) y.SetBit(id);
  std::unique_ptr<FBL_BitSet> xy(BitSetIntersection(x, y));
  EXPECT_EQ(SetBits(*xy), (std::vector<uint32_t>{100, 250}));
  std::unique_ptr<FBL_BitSet> xuy(BitSetUnion(y, x));
  EXPECT_EQ(SetBits(*xuy), (std::vector<uint32_t>{5, 100, 250, 400}));

  FBL_BitSet zero(0);
  std::unique_ptr<FBL_BitSet> z(BitSetUnion(zero, x));
  EXPECT_EQ(SetBits(*z), (std::vector<uint32_t>{5, 100, 250}));
  std::unique_ptr<FBL_BitSet> zi(BitSetIntersection(zero, x));
  EXPECT_EQ(zi->GetBitCount(), 0u);
}

}  // namespace
