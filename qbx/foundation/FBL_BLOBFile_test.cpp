#include "qbx/foundation/FBL_BLOBFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "qbx/foundation/PagedFilesFixture.h"
#include "qbx/foundation/os/OS_File.h"

using namespace pagedfiles_test;

namespace {

constexpr uint32_t kNumber = 7;
const uint32_t kHigh = FBL_FileIdHighHalf(7, 3);  // BLOB file of field 3
constexpr uint32_t kC = 992;  // data bytes of a 1 KiB segment

std::vector<uint8_t> Pattern(uint32_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

std::unique_ptr<FBL_BLOBFile> NewBlobFile(Container& c, uint32_t seg = 1024) {
  auto f = std::make_unique<FBL_BLOBFile>(c.get(), kNumber, kHigh, seg);
  f->Create();
  f->Open();
  return f;
}

std::vector<uint8_t> ReadAll(FBL_BLOBFile& f, uint32_t ref) {
  std::vector<uint8_t> out(f.GetLength(ref));
  f.Read(out.data(), uint32_t(out.size()), ref, 0);
  return out;
}

// BLOB a in segments 1-3, a freed BLOB in segments 4 and 5 (on the free
// list, 4 -> 5), BLOB b in segment 6; flushed.
void WriteWithFreedGap(Container& c, const std::vector<uint8_t>& a,
                       const std::vector<uint8_t>& b) {
  auto f = NewBlobFile(c);
  f->Write(a.data(), uint32_t(a.size()), 0, 0);
  const uint32_t freed = f->Write(a.data(), 1500, 0, 0);
  f->Write(b.data(), uint32_t(b.size()), 0, 0);
  f->Delete(freed);
  f->Flush();
}

class BlobFileTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(ByteOrders, BlobFileTest,
                         ::testing::Values(false, true), [](const auto& info) {
                           return info.param ? "Foreign" : "Native";
                         });

TEST_P(BlobFileTest, NewFileIsOneHeaderAreaAndTakesSegmentSizeFromIt) {
  Container c(GetParam());
  NewBlobFile(c, 2048);
  FBL_BLOBFile reopened(c.get(), kNumber, kHigh, 4096);
  reopened.Open();
  EXPECT_EQ(reopened.Length(), 1024u);
  EXPECT_TRUE(reopened.IsEmpty());
  EXPECT_EQ(reopened.SegmentSize(), 2048u);
  EXPECT_EQ(reopened.FirstFreeSegment(), 0u);
}

TEST_P(BlobFileTest, LengthsAroundSegmentBoundariesRoundTrip) {
  struct Case {
    uint32_t length;
    uint32_t segments;
  } cases[] = {{1, 1}, {kC, 1}, {kC + 1, 2}, {3000, 4}, {20000, 21}};
  Container c(GetParam());
  auto f = NewBlobFile(c);
  std::vector<uint32_t> refs;
  uint32_t total = 0;
  for (const Case& k : cases) {
    auto data = Pattern(k.length, uint8_t(k.length));
    refs.push_back(f->Write(data.data(), k.length, 0, 0));
    total += k.segments;
    EXPECT_EQ(f->SegmentsFor(k.length), k.segments) << k.length;
    EXPECT_EQ(f->Length(), 1024 + total * 1024) << k.length;
  }
  EXPECT_FALSE(f->IsEmpty());
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(f->GetLength(refs[i]), cases[i].length);
    EXPECT_EQ(ReadAll(*f, refs[i]),
              Pattern(cases[i].length, uint8_t(cases[i].length)));
  }
  // Reads from the middle cross segment boundaries.
  std::vector<uint8_t> part(1500);
  f->Read(part.data(), 1500, refs[3], 900);
  auto whole = Pattern(3000, uint8_t(3000));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + 900));
}

TEST_P(BlobFileTest, SegmentHeadersFollowTheContainersByteOrderDataDoesNot) {
  const bool foreign = GetParam();
  Container c(foreign);
  uint32_t ref;
  {
    auto f = NewBlobFile(c);
    auto data = Pattern(kC + 1, 1);
    ref = f->Write(data.data(), kC + 1, 0, 0);
    f->Flush();
  }
  RawFile raw(c.get(), kNumber, kHigh);
  raw.Open();
  EXPECT_EQ(raw.Get32(0, foreign), 1024u);  // segment size
  const uint32_t s1 = 1024 + (ref - 1) * 1024;
  EXPECT_EQ(raw.Get32(s1 + 0, foreign), ref + 1);  // next
  EXPECT_EQ(raw.Get32(s1 + 4, foreign), ref);      // first
  EXPECT_EQ(raw.Get32(s1 + 8, foreign), 1u);       // index
  EXPECT_EQ(raw.Get32(s1 + 12, foreign), kC);      // used
  EXPECT_EQ(raw.Get32(s1 + 16, foreign), kC + 1);  // total
  const uint32_t s2 = s1 + 1024;
  EXPECT_EQ(raw.Get32(s2 + 8, foreign), 2u);
  EXPECT_EQ(raw.Get32(s2 + 12, foreign), 1u);
  EXPECT_EQ(raw.Bytes(s1 + 32, 4), std::vector<uint8_t>(Pattern(4, 1)));
}

// The free list lives in the file header and in the free segments' headers,
// in the container's byte order; a file reopened with a free list takes its
// segments first.
TEST_P(BlobFileTest, FreeListIsStoredInTheContainersByteOrder) {
  const bool foreign = GetParam();
  Container c(foreign);
  auto a = Pattern(1500, 3), b = Pattern(100, 4);
  {
    auto f = NewBlobFile(c);
    ASSERT_EQ(f->Write(a.data(), 1500, 0, 0), 1u);  // segments 1-2
    ASSERT_EQ(f->Write(b.data(), 100, 0, 0), 3u);
    f->Delete(1);
    f->Flush();
  }
  {
    RawFile raw(c.get(), kNumber, kHigh);
    raw.Open();
    EXPECT_EQ(raw.Get32(4, foreign), 1u);         // first free segment
    EXPECT_EQ(raw.Get32(1024 + 0, foreign), 2u);  // 1: next free
    EXPECT_EQ(raw.Get32(1024 + 4, foreign), 0u);  // 1: no back link
    EXPECT_EQ(raw.Get32(1024 + 8, foreign), 0u);  // 1: index 0 = free
    EXPECT_EQ(raw.Get32(2048 + 0, foreign), 0u);  // 2: last free
    EXPECT_EQ(raw.Get32(2048 + 4, foreign), 1u);  // 2: back link
  }
  FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
  f.Open();
  EXPECT_EQ(f.FirstFreeSegment(), 1u);
  auto d = Pattern(1200, 5);
  EXPECT_EQ(f.Write(d.data(), 1200, 0, 0), 1u);
  EXPECT_EQ(f.Length(), 1024u + 3 * 1024);
  EXPECT_EQ(f.FirstFreeSegment(), 0u);
  EXPECT_EQ(ReadAll(f, 1), d);
  EXPECT_EQ(ReadAll(f, 3), b);
}

TEST_P(BlobFileTest, ShorterRewriteFreesTheRestAndNewBlobsReuseIt) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto big = Pattern(3000, 5);
  const uint32_t a = f->Write(big.data(), 3000, 0, 0);  // segments 1-4
  auto small = Pattern(100, 9);
  const uint32_t b = f->Write(small.data(), 100, 0, 0);  // segment 5
  auto ten = Pattern(10, 3);
  EXPECT_EQ(f->Write(ten.data(), 10, a, 0), a);
  EXPECT_EQ(f->GetLength(a), 10u);
  EXPECT_EQ(ReadAll(*f, a), ten);
  EXPECT_EQ(f->Length(), 1024u + 5 * 1024);  // b still ends the file
  EXPECT_EQ(f->FirstFreeSegment(), 2u);
  auto mid = Pattern(1500, 11);
  EXPECT_EQ(f->Write(mid.data(), 1500, 0, 0),
            2u);  // takes freed segments first
  EXPECT_EQ(f->Length(), 1024u + 5 * 1024);
  EXPECT_EQ(ReadAll(*f, 2), mid);
  EXPECT_EQ(ReadAll(*f, b), small);
}

TEST_P(BlobFileTest, RewritesReuseTheChainInsteadOfStrandingSegments) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto first = Pattern(2900, 1);
  const uint32_t ref = f->Write(first.data(), 2900, 0, 0);  // 3 segments
  const uint32_t length = f->Length();
  for (int round = 0; round < 5; ++round) {
    auto again = Pattern(2950, uint8_t(round));
    EXPECT_EQ(f->Write(again.data(), 2950, ref, 0), ref);
    EXPECT_EQ(ReadAll(*f, ref), again);
  }
  // Rewriting from the middle of the second segment on.
  auto tail = Pattern(1000, 77);
  f->Write(tail.data(), 1000, ref, 1500);
  EXPECT_EQ(f->GetLength(ref), 2500u);
  EXPECT_EQ(f->Length(), length);
  std::vector<uint8_t> got(1000);
  f->Read(got.data(), 1000, ref, 1500);
  EXPECT_EQ(got, tail);
}

TEST_P(BlobFileTest, DeleteShortensTheFileOrFeedsTheFreeList) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto d = Pattern(2000, 2);
  const uint32_t a = f->Write(d.data(), 2000, 0, 0);  // 1-3
  const uint32_t b = f->Write(d.data(), 2000, 0, 0);  // 4-6
  const uint32_t e = f->Write(d.data(), 2000, 0, 0);  // 7-9
  f->Delete(b);
  EXPECT_EQ(f->Length(), 1024u + 9 * 1024);
  EXPECT_EQ(f->FirstFreeSegment(), b);
  f->Delete(e);  // the tail goes, and with it the free segments before it
  EXPECT_EQ(f->Length(), 1024u + 3 * 1024);
  EXPECT_EQ(f->FirstFreeSegment(), 0u);
  f->Delete(0);
  f->Delete(a);
  EXPECT_EQ(f->Length(), 1024u);
  EXPECT_TRUE(f->IsEmpty());
}

TEST_P(BlobFileTest, SetLengthCutsAndExtendsTheChain) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto d = Pattern(3000, 4);
  const uint32_t ref = f->Write(d.data(), 3000, 0, 0);
  f->SetLength(ref, 1000);
  EXPECT_EQ(f->GetLength(ref), 1000u);
  EXPECT_EQ(f->Length(), 1024u + 2 * 1024);
  EXPECT_EQ(ReadAll(*f, ref),
            std::vector<uint8_t>(d.begin(), d.begin() + 1000));
  f->SetLength(ref, 2500);
  EXPECT_EQ(f->GetLength(ref), 2500u);
  EXPECT_EQ(f->Length(), 1024u + 3 * 1024);
  std::vector<uint8_t> head(1000);
  f->Read(head.data(), 1000, ref, 0);
  EXPECT_EQ(head, std::vector<uint8_t>(d.begin(), d.begin() + 1000));
  std::vector<uint8_t> added(1500, 0xEE);
  f->Read(added.data(), 1500, ref, 1000);  // the added bytes read as zero
  EXPECT_EQ(added, std::vector<uint8_t>(1500, 0));
  f->SetLength(ref, 0);
  EXPECT_EQ(f->Length(), 1024u);
}

// An extension of more than a megabyte over segments freed by another BLOB:
// every added byte reads as zero, none of the old BLOB's bytes come back.
TEST(BlobFileLargeTest, LongExtensionOverReusedSegmentsReadsAsZero) {
  Container c(false);
  auto f = NewBlobFile(c);
  auto head = Pattern(100, 1);
  const uint32_t a = f->Write(head.data(), 100, 0, 0);
  auto old = Pattern(1300000, 2);
  const uint32_t x = f->Write(old.data(), uint32_t(old.size()), 0, 0);
  auto tail = Pattern(10, 3);
  const uint32_t b = f->Write(tail.data(), 10, 0, 0);
  f->Delete(x);
  const uint32_t fileLength = f->Length();
  const uint32_t length = (1u << 20) + 200000;
  f->SetLength(a, length);
  EXPECT_EQ(f->Length(), fileLength);  // all taken from the free list
  EXPECT_EQ(f->GetLength(a), length);
  auto got = ReadAll(*f, a);
  ASSERT_EQ(got.size(), length);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), got.begin()));
  EXPECT_EQ(std::count(got.begin() + 100, got.end(), 0),
            std::ptrdiff_t(length - 100));
  EXPECT_EQ(ReadAll(*f, b), tail);
}

// Random writes, cuts, extensions and deletes of several BLOBs against a
// model. Deleting everything at the end must give back every segment: a
// segment stranded by any operation would keep the file from shrinking.
TEST_P(BlobFileTest, MatchesAModelAndGivesBackEverySegment) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> blobs;  // ref, bytes
  uint32_t seed = 1;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int op = 0; op < 400; ++op) {
    const uint32_t r = next(10);
    if (blobs.empty() || r < 3) {
      auto d = Pattern(1 + next(4000), uint8_t(op));
      blobs.push_back({f->Write(d.data(), uint32_t(d.size()), 0, 0), d});
      continue;
    }
    const uint32_t i = next(uint32_t(blobs.size()));
    const uint32_t ref = blobs[i].first;
    std::vector<uint8_t>& model = blobs[i].second;
    if (r < 7) {
      const uint32_t offset = next(uint32_t(model.size()) + 1);
      auto d = Pattern(next(3000), uint8_t(op * 3));
      EXPECT_EQ(f->Write(d.data(), uint32_t(d.size()), ref, offset), ref);
      model.resize(offset);
      model.insert(model.end(), d.begin(), d.end());
    } else if (r < 9) {
      const uint32_t length = 1 + next(5000);
      f->SetLength(ref, length);
      model.resize(length, 0);
    } else {
      f->Delete(ref);
      blobs.erase(blobs.begin() + i);
    }
  }
  for (auto& [ref, model] : blobs) ASSERT_EQ(ReadAll(*f, ref), model) << ref;
  for (auto& [ref, model] : blobs) f->Delete(ref);
  EXPECT_EQ(f->Length(), 1024u);
  EXPECT_EQ(f->FirstFreeSegment(), 0u);
}

// Pieces at rising offsets go on from where the last access ended; what
// the chain became in between (cut, extended, deleted and its segments
// taken by a new BLOB under the same reference, another BLOB read) must
// never show through.
TEST_P(BlobFileTest, PiecesAtRisingOffsetsFollowChangesToTheChain) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto readPieces = [&](uint32_t ref, uint32_t piece) {
    std::vector<uint8_t> out(f->GetLength(ref));
    for (uint32_t at = 0; at < out.size(); at += piece)
      f->Read(out.data() + at, std::min<uint32_t>(piece, out.size() - at), ref,
              at);
    return out;
  };
  auto a = Pattern(50 * kC + 123, 1);
  uint32_t ref = 0;
  for (uint32_t at = 0; at < a.size(); at += 1000) {
    const uint32_t n = std::min<uint32_t>(1000, uint32_t(a.size()) - at);
    ref = f->Write(a.data() + at, n, ref, at);
  }
  EXPECT_EQ(f->SegmentCount(), 51u);
  EXPECT_EQ(readPieces(ref, 1000), a);

  // Cut below where the last read ended; the freed segments go to another
  // BLOB before this one grows again (x keeps them from being cut off the
  // file).
  const uint32_t x = f->Write(a.data(), 1, 0, 0);
  uint8_t byte = 0;
  f->Read(&byte, 1, ref, 40 * kC);
  f->SetLength(ref, 10 * kC + 5);
  a.resize(10 * kC + 5);
  auto y = Pattern(35 * kC, 5);
  const uint32_t yref = f->Write(y.data(), uint32_t(y.size()), 0, 0);
  auto more = Pattern(35 * kC, 2);
  f->Write(more.data(), uint32_t(more.size()), ref, uint32_t(a.size()));
  a.insert(a.end(), more.begin(), more.end());
  EXPECT_EQ(readPieces(ref, 1024), a);
  EXPECT_EQ(readPieces(yref, 1000), y);
  f->Delete(yref);
  f->Delete(x);

  // Deleted; the new BLOB takes the freed chain, head first.
  const uint32_t b0 = f->Write(a.data(), 1, 0, 0);
  f->Read(&byte, 1, ref, 40 * kC);
  f->Delete(ref);
  auto b = Pattern(38 * kC, 3);
  const uint32_t bref = f->Write(b.data(), uint32_t(b.size()), 0, 0);
  EXPECT_EQ(bref, ref);
  std::vector<uint8_t> tail(kC);
  f->Read(tail.data(), kC, bref, 36 * kC);
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), b.begin() + 36 * kC));

  // Two BLOBs read in turns.
  auto d = Pattern(20 * kC, 4);
  const uint32_t dref = f->Write(d.data(), uint32_t(d.size()), 0, 0);
  std::vector<uint8_t> gotB(b.size()), gotD(d.size());
  for (uint32_t at = 0; at < b.size(); at += 700) {
    f->Read(gotB.data() + at, std::min<uint32_t>(700, b.size() - at), bref, at);
    if (at < d.size())
      f->Read(gotD.data() + at, std::min<uint32_t>(700, d.size() - at), dref,
              at);
  }
  EXPECT_EQ(gotB, b);
  EXPECT_EQ(gotD, d);
  f->Delete(b0);
  f->Delete(bref);
  f->Delete(dref);
  EXPECT_EQ(f->Length(), 1024u);
}

// A cut to a whole number of segments frees the segment where the last
// read ended; an append at the new end must not start from it.
TEST_P(BlobFileTest, AnAppendAfterACutDoesNotStartFromAFreedSegment) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto a = Pattern(50 * kC, 1);
  const uint32_t ref = f->Write(a.data(), uint32_t(a.size()), 0, 0);
  f->Write(a.data(), 1, 0, 0);  // keeps the freed segments in the file
  uint8_t byte = 0;
  f->Read(&byte, 1, ref, 10 * kC + 5);
  f->SetLength(ref, 10 * kC);
  auto more = Pattern(3 * kC, 2);
  f->Write(more.data(), uint32_t(more.size()), ref, 10 * kC);
  a.resize(10 * kC);
  a.insert(a.end(), more.begin(), more.end());
  EXPECT_EQ(ReadAll(*f, ref), a);
}

TEST_P(BlobFileTest, OffsetsAtAndBeyondTheEnd) {
  Container c(GetParam());
  auto f = NewBlobFile(c);
  auto d = Pattern(kC, 6);
  const uint32_t ref = f->Write(d.data(), kC, 0, 0);
  uint8_t byte = 0;
  EXPECT_NO_THROW(f->Read(&byte, 0, ref, kC));
  EXPECT_EQ(CodeOf([&] { f->Read(&byte, 1, ref, kC); }), 38);
  EXPECT_EQ(CodeOf([&] { f->Read(&byte, 1, ref, kC + 1); }), 38);
  EXPECT_EQ(CodeOf([&] { f->Write(&byte, 1, ref, kC + 1); }), 38);
  // Appending exactly at the end continues the chain.
  byte = 0x5A;
  f->Write(&byte, 1, ref, kC);
  EXPECT_EQ(f->GetLength(ref), kC + 1);
  uint8_t got = 0;
  f->Read(&got, 1, ref, kC);
  EXPECT_EQ(got, 0x5A);
}

// Damaged files: every case must end in error 38, never in bytes from
// elsewhere or a crash. The fixture holds BLOB A (segments 1-3), a freed
// BLOB (segments 4-5, on the free list) and BLOB B (segment 6).
TEST_P(BlobFileTest, DamagedChainsAndHeadersGiveError38) {
  const bool foreign = GetParam();
  struct Case {
    const char* what;
    uint32_t offset;  // in the file
    uint32_t value;
    int op;  // 0 read A, 1 read ref 4, 2 read ref 99, 4 open
  } cases[] = {
      {"next of A's first segment points into B", 1024 + 0, 6, 0},
      {"chain loops back to its first segment", 1024 + 1024 + 0, 1, 0},
      {"used count beyond a segment", 1024 + 1024 + 12, 5000, 0},
      {"index out of place", 1024 + 2048 + 8, 7, 0},
      {"next beyond the file", 1024 + 1024 + 0, 500, 0},
      {"reference of a free segment", 0, 0, 1},
      {"reference beyond the file", 0, 0, 2},

      {"segment size without data bytes", 0, 32, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(foreign);
    auto a = Pattern(2500, 1), b = Pattern(50, 2);
    WriteWithFreedGap(c, a, b);
    if (k.offset != 0 || k.op == 4) {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      raw.Put32(k.offset, k.value, foreign);
      raw.Flush();
    }
    FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
    if (k.op == 4) {
      EXPECT_EQ(CodeOf([&] { f.Open(); }), 38);
      EXPECT_FALSE(f.IsOpen());
      continue;
    }
    f.Open();
    std::vector<uint8_t> out(2500);
    std::optional<int32_t> err;
    if (k.op == 0) err = CodeOf([&] { f.Read(out.data(), 2500, 1, 0); });
    if (k.op == 1) err = CodeOf([&] { f.Read(out.data(), 10, 4, 0); });
    if (k.op == 2) err = CodeOf([&] { f.Read(out.data(), 10, 99, 0); });
    EXPECT_EQ(err, 38);
  }
}

// A free list that a crash left half written (its header or links written
// back, the segments' own headers not, or a file cut shorter after them) is
// given up where it breaks: new values take other segments, no value is
// taken over, freeing and cutting the tail keep every value whole, and the
// file opens and takes values again.
TEST_P(BlobFileTest, BrokenFreeListIsGivenUpWhereItBreaks) {
  const bool foreign = GetParam();
  // A in segments 1-3, segments 4 and 5 free (4 -> 5), B in segment 6.
  struct Case {
    const char* what;
    uint32_t offset;  // in the file
    uint32_t value;
  } cases[] = {
      {"free list head is a segment in use", 4, 6},
      {"free list head past the end", 4, 40},
      {"free segment links to one in use", 1024 + 3 * 1024 + 0, 6},
      {"free segment links past the end", 1024 + 3 * 1024 + 0, 90},
      {"back link of the second free segment wrong", 1024 + 4 * 1024 + 4, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Container c(foreign);
    auto a = Pattern(2500, 1), b = Pattern(50, 2);
    WriteWithFreedGap(c, a, b);
    {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      raw.Put32(k.offset, k.value, foreign);
      raw.Flush();
    }
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> values = {{1, a},
                                                                     {6, b}};
    {
      FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
      f.Open();
      EXPECT_LE(f.FirstFreeSegment(), f.SegmentCount());
      for (uint8_t seed = 10; seed < 13; ++seed) {
        auto v = Pattern(1500, seed);
        values.emplace_back(f.Write(v.data(), 1500, 0, 0), v);
      }
      for (const auto& [ref, bytes] : values) EXPECT_EQ(ReadAll(f, ref), bytes);
      // The last value freed: the tail is cut, the rest reads as before.
      f.Delete(values.back().first);
      values.pop_back();
      for (const auto& [ref, bytes] : values) EXPECT_EQ(ReadAll(f, ref), bytes);
      f.Flush();
    }
    FBL_BLOBFile again(c.get(), kNumber, kHigh, 1024);
    again.Open();
    for (const auto& [ref, bytes] : values)
      EXPECT_EQ(ReadAll(again, ref), bytes);
    auto v = Pattern(3000, 20);
    const uint32_t ref = again.Write(v.data(), 3000, 0, 0);
    EXPECT_EQ(ReadAll(again, ref), v);
  }
}

// A growth stopped after the files-table entry reached the disk and before
// the chain's new links did: the entry names more segments and bytes than
// the chain holds. The first opening cuts the entry to the chain, so the
// values read as before and new ones go in (instead of error 307 on each).
TEST_P(BlobFileTest, EntryPastItsChainIsCutToTheChain) {
  Container c(GetParam(), 1024);
  auto a = Pattern(5000, 1), b = Pattern(700, 2);
  uint32_t refA = 0, refB = 0;
  {
    auto f = NewBlobFile(c);
    refA = f->Write(a.data(), 5000, 0, 0);
    refB = f->Write(b.data(), 700, 0, 0);
    f->Flush();
  }
  const FBL_FileId id = FBL_MakeFileId(kNumber, kHigh);
  int32_t index = 0;
  FilesTableEntry e = c.get()->FilesTable().FindEntry(id, &index);
  ASSERT_GT(index, 0);
  const uint32_t segments = e.segmentCount;
  e.segmentCount += 3;
  e.length += 3 * 1024;
  c.get()->WriteEntry(e, index);
  c.get()->FilesTable().Flush();
  c.get()->Flush();
  FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
  f.Open();
  EXPECT_EQ(f.Entry().segmentCount, segments);
  EXPECT_EQ(ReadAll(f, refA), a);
  EXPECT_EQ(ReadAll(f, refB), b);
  auto v = Pattern(4000, 3);
  const uint32_t refV = f.Write(v.data(), 4000, 0, 0);
  EXPECT_EQ(ReadAll(f, refV), v);
  f.Delete(refA);
  EXPECT_EQ(ReadAll(f, refB), b);
  EXPECT_EQ(ReadAll(f, refV), v);
}

// Space that no reference reaches (values made and never stored, chains a
// crash kept from being freed) goes back to the free list; the free list
// keeps what it had, the file is cut after its last held segment, and a
// file whose held and free segments add up to it is not written at all.
TEST_P(BlobFileTest, ReclaimGivesBackWhatNoReferenceReaches) {
  Container c(GetParam());
  auto a = Pattern(2500, 1), b = Pattern(50, 2), lost = Pattern(3000, 4);
  uint32_t refA = 0, refB = 0;
  {
    auto f = NewBlobFile(c);
    refA = f->Write(a.data(), 2500, 0, 0);                 // 1-3
    f->Write(a.data(), 1500, 0, 0);                        // 4-5: leaked
    const uint32_t freed = f->Write(a.data(), 900, 0, 0);  // 6
    refB = f->Write(b.data(), 50, 0, 0);                   // 7
    f->Write(lost.data(), 3000, 0, 0);                     // 8-11: leaked
    f->Delete(freed);
    f->Flush();
    ASSERT_EQ(f->SegmentCount(), 11u);
  }
  FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
  // Duplicates, NULL and references past the file are taken as they come.
  EXPECT_EQ(f.Reclaim({refB, 0, refA, 999, refB}), 6u);
  f.Open();
  EXPECT_EQ(f.SegmentCount(), 7u);
  EXPECT_EQ(ReadAll(f, refA), a);
  EXPECT_EQ(ReadAll(f, refB), b);
  EXPECT_TRUE(f.Clean());
  // Segments 4-6 take a new value of three segments; the file keeps its
  // length.
  auto v = Pattern(3 * kC, 3);
  const uint32_t refV = f.Write(v.data(), 3 * kC, 0, 0);
  EXPECT_EQ(refV, 4u);
  EXPECT_EQ(f.SegmentCount(), 7u);
  f.Keep(refV);
  f.Flush();
  f.Close();
  os::SetWriteFaultForTest(0, false);
  EXPECT_EQ(f.Reclaim({refA, refB, refV}), 0u);
  EXPECT_EQ(os::WriteCallsForTest(), 0u);
  f.Open();
  EXPECT_EQ(ReadAll(f, refV), v);
}

// Damaged headers: the segments of every value that read before still read
// the same after Reclaim and after new values have taken every segment it
// freed (no segment ends up in two values), and every new value reads as
// written. Random damage over a file of values, leaked chains and free
// segments.
TEST_P(BlobFileTest, ReclaimNeverHandsOutASegmentTwice) {
  const bool foreign = GetParam();
  uint32_t state = 12345;
  auto next = [&](uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE(run);
    Container c(foreign);
    std::vector<uint32_t> refs;
    uint32_t count = 0;
    {
      auto f = NewBlobFile(c);
      std::vector<uint32_t> freed;
      for (int i = 0; i < 12; ++i) {
        auto v = Pattern(1 + next(3500), uint8_t(i));
        const uint32_t r = f->Write(v.data(), uint32_t(v.size()), 0, 0);
        const uint32_t what = next(3);
        if (what == 0) refs.push_back(r);
        if (what == 1) freed.push_back(r);  // what 2: leaked
      }
      for (uint32_t r : freed) f->Delete(r);
      count = f->SegmentCount();
      f->Flush();
    }
    {
      RawFile raw(c.get(), kNumber, kHigh);
      raw.Open();
      for (int d = 0; d < 3; ++d) {
        const uint32_t seg = 1 + next(count);
        const uint32_t field = next(4);  // next, first, index, used
        const uint32_t value = field == 3 ? next(1200) : next(count + 3);
        raw.Put32(1024 + (seg - 1) * 1024 + field * 4, value, foreign);
      }
      raw.Flush();
    }
    FBL_BLOBFile f(c.get(), kNumber, kHigh, 1024);
    f.Open();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> good;
    for (uint32_t r : refs) {
      try {
        good.emplace_back(r, ReadAll(f, r));
      } catch (const xFBL_Exception&) {
        // Damaged: it has no value to keep.
      } catch (int) {
      }
    }
    f.Close();
    f.Reclaim(refs);
    f.Open();
    for (const auto& [r, bytes] : good) EXPECT_EQ(ReadAll(f, r), bytes);
    const uint32_t before = f.SegmentCount();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> fresh;
    while (f.SegmentCount() <= before) {
      auto v = Pattern(kC, uint8_t(100 + fresh.size()));
      fresh.emplace_back(f.Write(v.data(), kC, 0, 0), v);
    }
    for (const auto& [r, bytes] : good) EXPECT_EQ(ReadAll(f, r), bytes);
    for (const auto& [r, bytes] : fresh) EXPECT_EQ(ReadAll(f, r), bytes);
  }
}

}  // namespace
