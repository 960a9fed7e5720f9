/*
 * Drives the picture field through real tables: a small DIB built in memory goes in through
 * SetPicture, the stored record is examined byte by byte through the BLOB calls, and GetPicture
 * turns it back into a DIB. JPEG loses detail, so colours are compared with a tolerance while
 * sizes and record words must match exactly. Damaged input reaches the decoder both directly, as a
 * bare stream, and as a rewritten record in the field. The last test repeats the round trip in a
 * container of the other byte order.
 */
#include "qbx/tables/BF_Picture.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

class Quiet : public FBL_DIBMessages {
 public:
  void Show(const char*) override {}
};

// Owns a DIB handle.
struct Dib {
  explicit Dib(FBL_HDIB h = nullptr) : h(h) {}
  ~Dib() {
    if (h) DIB_Free(h);
  }
  // Not copyable: two owners would free the same handle.
  Dib(const Dib&) = delete;
  Dib& operator=(const Dib&) = delete;
  FBL_BitmapInfoHeader* Head() const {
    return static_cast<FBL_BitmapInfoHeader*>(DIB_Lock(h));
  }
  uint8_t* Bits() const { return FindDIBBits(DIB_Lock(h)); }
  FBL_HDIB h;
};

// A 24-bit picture: left half red, right half green.
FBL_HDIB Picture24(int w, int h) {
  FBL_HDIB d = NewDIB(w, h, 24, 0);
  uint8_t* bits = FindDIBBits(DIB_Lock(d));
  // DIB rows are padded to a multiple of four bytes, so rows are stepped by this length and not by
  // 3 * w; a width of 10 has 30 pixel bytes in a row of 32.
  const uint32_t row = DIBRowBytes(w, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bits + y * row + 3 * x;
      // A pixel is stored blue, green, red, so index 2 is red and 1 is green. With w = 1, w / 2 is
      // 0 and the one pixel is green.
      p[x < w / 2 ? 2 : 1] = 255;
    }
  DIB_Unlock(d);
  return d;
}

bool Near(int a, int b) {
  return std::abs(a - b) <= 24;
}

class PictureTest : public TableFixture {
 protected:
  // The handler goes in before the base set-up and comes out after the base tear-down, so messages
  // from either are swallowed too. It is a member, hence the reset before the fixture dies.
  void SetUp() override {
    FBL_SetDIBMessages(&quiet_);
    TableFixture::SetUp();
  }
  void TearDown() override {
    TableFixture::TearDown();
    FBL_SetDIBMessages(nullptr);
  }
  std::vector<uint8_t> Record(BF_Picture* p) {
    std::vector<uint8_t> bytes(p->GetDataLength());
    p->ReadData(bytes.data(), uint32_t(bytes.size()), 0);
    return bytes;
  }
  Quiet quiet_;
};

}  // namespace

TEST_F(PictureTest, PicturesRoundTripAsJpegRecords) {
  BF_Picture* p = Attach(new BF_Picture("p"));
  table_->Init();
  Dib in(Picture24(100, 50));
  ASSERT_TRUE(p->SetPicture(in.h, 75));
  // Saving the record and going back to it takes the value through the table before it is checked.
  table_->AddRecord(false);
  ASSERT_TRUE(table_->GoToRecord(1));

  const std::vector<uint8_t> rec = Record(p);
  ASSERT_GT(rec.size(), 20u);
  uint32_t format, length;
  std::memcpy(&format, rec.data(), 4);
  std::memcpy(&length, rec.data() + 4, 4);
  EXPECT_EQ(format, 20u);
  // The word holds the JPEG length + 10 and the record is 18 bytes longer than the JPEG, which
  // leaves a difference of 8.
  EXPECT_EQ(length, rec.size() - 8);
  EXPECT_EQ(rec[18], 0xFF);
  EXPECT_EQ(rec[19], 0xD8);
  EXPECT_EQ(rec[14] | rec[15] << 8, 50);
  EXPECT_EQ(rec[16] | rec[17] << 8, 100);

  Dib out(p->GetPicture());
  ASSERT_NE(out.h, nullptr);
  EXPECT_EQ(out.Head()->biWidth, 100);
  EXPECT_EQ(out.Head()->biHeight, 50);
  EXPECT_EQ(out.Head()->biBitCount, 24);
  EXPECT_EQ(out.Head()->biSizeImage, 300u * 50u);
  EXPECT_EQ(out.Head()->biXPelsPerMeter, 2953);
  const uint8_t* px = out.Bits();
  EXPECT_TRUE(Near(px[2], 255) && Near(px[1], 0));  // red at the left
  // 3 * 99 is the start of the last pixel in the row of 100.
  EXPECT_TRUE(Near(px[3 * 99 + 1], 255) && Near(px[3 * 99 + 2], 0));  // green

  // Quality above 100 counts as 100.
  Dib tiny(Picture24(1, 1));
  ASSERT_TRUE(p->SetPicture(tiny.h, 150));
  const std::vector<uint8_t> best = Record(p);
  ASSERT_TRUE(p->SetPicture(tiny.h, 100));
  EXPECT_EQ(Record(p), best);
  // A 1 x 1 stream at quality 100 is far larger than its 4 pixel bytes.
  EXPECT_GT(best.size(), 100u);
}

TEST_F(PictureTest, PaletteAndSixteenBitPicturesComeBackAsRGB) {
  BF_Picture* p = Attach(new BF_Picture("p"));
  table_->Init();
  Dib pal(NewDIB(16, 16, 8, 256));
  // The colour table follows the 40-byte header with four bytes an entry, blue first, so byte 28
  // is the blue of entry 7.
  uint8_t* table = static_cast<uint8_t*>(DIB_Lock(pal.h)) + 40;
  table[4 * 7] = 200;  // entry 7: blue 200
  std::memset(pal.Bits(), 7, DIBRowBytes(16, 8) * 16);
  ASSERT_TRUE(p->SetPicture(pal.h, 90));
  Dib out(p->GetPicture());
  ASSERT_NE(out.h, nullptr);
  EXPECT_TRUE(Near(out.Bits()[0], 200));

  Dib w16(NewDIB(8, 8, 16, 0));
  for (uint32_t i = 0; i < DIBRowBytes(8, 16) * 8; i += 2) {
    w16.Bits()[i] = 0x00;
    // Low byte first, the pair is 0x7C00, which is 31 << 10: full red in the 5-5-5 layout. It must
    // widen to 255, not stay at 31.
    w16.Bits()[i + 1] = 0x7C;  // red 31
  }
  ASSERT_TRUE(p->SetPicture(w16.h, 90));
  Dib out16(p->GetPicture());
  ASSERT_NE(out16.h, nullptr);
  EXPECT_TRUE(Near(out16.Bits()[2], 255));
}

TEST_F(PictureTest, UnconvertibleDibsAreRefused) {
  BF_Picture* p = Attach(new BF_Picture("p"));
  table_->Init();
  EXPECT_FALSE(p->SetPicture(nullptr, 75));
  // Each case spoils one header field of a good 4 x 4 picture. For the small block, a width of
  // 4000 asks for 12000 bytes a row where 12 were allocated.
  struct Case {
    const char* what;
    void (*spoil)(FBL_BitmapInfoHeader*);
  } cases[] = {
      {"32 bits", [](FBL_BitmapInfoHeader* h) { h->biBitCount = 32; }},
      {"RLE", [](FBL_BitmapInfoHeader* h) { h->biCompression = 1; }},
      {"negative height", [](FBL_BitmapInfoHeader* h) { h->biHeight = -4; }},
      {"too small a block", [](FBL_BitmapInfoHeader* h) { h->biWidth = 4000; }},
      {"OS/2 header", [](FBL_BitmapInfoHeader* h) { h->biSize = 12; }},
  };
  for (const Case& c : cases) {
    Dib d(Picture24(4, 4));
    c.spoil(d.Head());
    EXPECT_FALSE(p->SetPicture(d.h, 75)) << c.what;
  }
  // No refused picture may leave even a partial record behind.
  EXPECT_TRUE(p->IsNull());
}

TEST_F(PictureTest, DamagedRecordsReadAsNoPicture) {
  BF_Picture* p = Attach(new BF_Picture("p"));
  table_->Init();
  Dib in(Picture24(40, 30));
  ASSERT_TRUE(p->SetPicture(in.h, 75));
  std::vector<uint8_t> rec = Record(p);

  // Cut short: the decoder gets an end-of-image marker, never bytes past
  // the data.
  std::vector<uint8_t> cut(rec.begin(), rec.begin() + rec.size() / 2);
  // Skips the 18-byte record head. Null and a partly filled picture are both accepted here; if
  // there is a picture, its width must be right.
  Dib half(DecodeJpegToDIB(cut.data() + 18, uint32_t(cut.size() - 18)));
  if (half.h) {
    EXPECT_EQ(half.Head()->biWidth, 40);
  }
  // A stored length beyond the value is not believed.
  std::vector<uint8_t> lying = rec;
  const uint32_t big = 0x7FFFFFF0u;
  std::memcpy(lying.data() + 4, &big, 4);
  // Only the length word is altered; the JPEG bytes are whole, so the picture must still decode.
  p->WriteData(lying.data(), uint32_t(lying.size()), 0);
  Dib again(p->GetPicture());
  EXPECT_NE(again.h, nullptr);

  // No start-of-image marker, or a picture far too large to allocate.
  const uint8_t noise[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DecodeJpegToDIB(noise, sizeof noise), nullptr);
  std::vector<uint8_t> huge(rec.begin() + 18, rec.end());
  for (size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      // In a baseline frame header the height and width follow the marker, a two-byte length and
      // the precision byte. Both become 65535, a picture of nearly 13 GB at 24 bits.
      huge[i + 5] = huge[i + 6] = huge[i + 7] = huge[i + 8] = 0xFF;
      break;
    }
  EXPECT_EQ(DecodeJpegToDIB(huge.data(), uint32_t(huge.size())), nullptr);

  const uint32_t other = 21;
  std::memcpy(rec.data(), &other, 4);
  p->WriteData(rec.data(), uint32_t(rec.size()), 0);
  EXPECT_EQ(p->GetPicture(), nullptr);
}

TEST_F(PictureTest, AssignmentCopiesOrSharesTheRecord) {
  BF_Picture* a = Attach(new BF_Picture("a"));
  BF_Picture* b = Attach(new BF_Picture("b"));
  table_->Init();
  Dib in(Picture24(8, 8));
  ASSERT_TRUE(a->SetPicture(in.h, 75));
  b->AssignFrom(a);
  EXPECT_EQ(Record(b), Record(a));
  FBL_RegisterTextFieldMakers();
  std::unique_ptr<FBL_BaseField> clone(FBL_CloneField(a, nullptr, 0));
  auto* c = static_cast<BF_Picture*>(clone.get());
  c->AssignFrom(a);
  // The clone takes the same BLOB reference, whereas b above received a record with equal bytes.
  EXPECT_EQ(c->Reference(), a->Reference());
  BF_Picture none("n");
  b->AssignFrom(&none);
  EXPECT_TRUE(b->IsNull());
}

TEST_F(TablesTest, PictureRecordsOfAForeignContainerSwapTheirWords) {
  {
    FBL_DataBase made;
    made.Create(Path("far.qdb").c_str(), 4096, 1);
  }
  // The inner block has already destroyed the first database object, so the conversion works on a
  // file nobody holds open.
  ConvertToForeignByteOrder(Path("far.qdb"));
  FBL_DataBase db;
  db.Open(Path("far.qdb").c_str());
  {
    Quiet quiet;
    FBL_SetDIBMessages(&quiet);
    FBL_Table table(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
    auto* p = new BF_Picture("p");
    p->AttachToTable(&table, true);
    table.Init();
    Dib in(Picture24(10, 10));
    ASSERT_TRUE(p->SetPicture(in.h, 75));
    uint8_t head[8];
    p->ReadData(head, 8, 0);
    // The format code 20 is stored high byte first here: 0, 0, 0, 20.
    EXPECT_EQ(head[3], 20);
    EXPECT_EQ(head[0], 0);
    Dib out(p->GetPicture());
    ASSERT_NE(out.h, nullptr);
    EXPECT_EQ(out.Head()->biWidth, 10);
    // The handler is local to this block and must be unregistered before it goes out of scope.
    FBL_SetDIBMessages(nullptr);
  }
  db.Close();
}
