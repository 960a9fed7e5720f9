/*
 * Exercises the typed fields against database files made under the fixture's Path. Tests that
 * store values declare a base object and its fields after constructing the database, and db.Create
 * then binds them; before that call a typed setter fails with 308. Values go into the current
 * record's buffer and are stored by AddRecord or UpdateRecord, after which GoToRecID or a reopened
 * database brings them back. Other cases look directly at the buffer for packings and string
 * slots, or compare the object's settings with those of the kernel field.
 */
#include "qbx/api/QBX_TypedFields.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_DIB.h"
#include "qbx/tables/FBL_FieldFiles.h"

namespace {

using TypedFieldsTest = ApiTest;

TEST_F(TypedFieldsTest, EveryTypeKeepsItsValueAcrossReopening) {
  const std::string path = Path("a.qdb");
  {
    // Leaving this block destroys the database, so the checks after it read what reached the file.
    QBX_DataBase db;
    auto* t = new QBX_BaseObject("T");
    auto* b = new QBX_Boolean("b");
    auto* y = new QBX_Byte("y");
    auto* s = new QBX_Short("s");
    auto* us = new QBX_UShort("us");
    auto* l = new QBX_Long("l");
    auto* ul = new QBX_ULong("ul");
    auto* f = new QBX_Float("f");
    auto* d = new QBX_Double("d");
    auto* ll = new QBX_LLong("ll");
    auto* ull = new QBX_ULLong("ull");
    auto* str = new QBX_String("str", 8, 0xFFFF);
    auto* vc = new QBX_VarChar("vc", 40, 0xFFFF);
    auto* date = new QBX_Date("date");
    auto* time = new QBX_Time("time");
    auto* dt = new QBX_DateTime("dt");
    auto* blob = new QBX_BLOB("blob", 512);
    auto* text = new QBX_Text("text", 512);
    db.Create(path.c_str(), 4096, 1);
    b->SetValue(1);
    // The unsigned samples 200, 54321, 4000000000 and 2^63 lie above the range of the signed type
    // of equal width, so a mix-up of signs would show.
    y->SetValue(200);
    s->SetValue(-12345);
    us->SetValue(54321);
    l->SetValue(-2000000000);
    ul->SetValue(4000000000u);
    f->SetValue(1.5f);
    d->SetValue(-2.25);
    ll->SetValue(-(int64_t{1} << 40));
    ull->SetValue(uint64_t{1} << 63);
    str->SetValue("abcdefghij");
    vc->SetValue("variable");
    date->SetValue(2024, 2, 29);
    time->SetValue(23, 59, 58);
    // The time goes in before the date, so a SetDate that touched the low half would be caught
    // below.
    dt->SetTime(1, 2, 3);
    dt->SetDate(1999, 12, 31);
    blob->Write("\x01\x02\x03", 3, 0);
    text->Write("some text", 9, 0);
    t->AddRecord();
  }
  QBX_DataBase db;
  db.Open(path.c_str());
  QBX_BaseObject* t = db.BaseObjectByName("T");
  ASSERT_TRUE(t->FirstRecord());
  auto F = [&](const char* n) { return t->FieldByName(n); };
  // The casts must be dynamic: QBX_Field is a virtual base, and C++ forbids a static_cast down
  // from one.
  EXPECT_EQ(1, dynamic_cast<QBX_Boolean*>(F("b"))->GetValue());
  EXPECT_EQ(200, dynamic_cast<QBX_Byte*>(F("y"))->GetValue());
  EXPECT_EQ(-12345, dynamic_cast<QBX_Short*>(F("s"))->GetValue());
  EXPECT_EQ(54321, dynamic_cast<QBX_UShort*>(F("us"))->GetValue());
  EXPECT_EQ(-2000000000, dynamic_cast<QBX_Long*>(F("l"))->GetValue());
  EXPECT_EQ(4000000000u, dynamic_cast<QBX_ULong*>(F("ul"))->GetValue());
  EXPECT_FLOAT_EQ(1.5f, dynamic_cast<QBX_Float*>(F("f"))->GetValue());
  EXPECT_DOUBLE_EQ(-2.25, dynamic_cast<QBX_Double*>(F("d"))->GetValue());
  EXPECT_EQ(-(int64_t{1} << 40), dynamic_cast<QBX_LLong*>(F("ll"))->GetValue());
  EXPECT_EQ(uint64_t{1} << 63, dynamic_cast<QBX_ULLong*>(F("ull"))->GetValue());
  // Cut to the maximum length of 8.
  EXPECT_STREQ("abcdefgh", dynamic_cast<QBX_String*>(F("str"))->GetValue());
  EXPECT_STREQ("variable", dynamic_cast<QBX_String*>(F("vc"))->GetValue());
  uint32_t year;
  uint16_t month, day, h, m, sec;
  dynamic_cast<QBX_Date*>(F("date"))->GetValue(year, month, day);
  EXPECT_EQ(2024u, year);
  EXPECT_EQ(2, month);
  EXPECT_EQ(29, day);
  dynamic_cast<QBX_Time*>(F("time"))->GetValue(h, m, sec);
  EXPECT_EQ(23, h);
  EXPECT_EQ(59, m);
  EXPECT_EQ(58, sec);
  auto* dt = dynamic_cast<QBX_DateTime*>(F("dt"));
  dt->GetDate(year, month, day);
  dt->GetTime(h, m, sec);
  EXPECT_EQ(1999u, year);
  EXPECT_EQ(31, day);
  EXPECT_EQ(2, m);
  auto* blob = dynamic_cast<QBX_BLOB*>(F("blob"));
  ASSERT_EQ(3u, blob->GetSize());
  char bytes[3];
  blob->Read(bytes, 3, 0);
  EXPECT_EQ(0, std::memcmp(bytes, "\x01\x02\x03", 3));
  auto* text = dynamic_cast<QBX_Text*>(F("text"));
  EXPECT_EQ(9u, text->GetSize());
  EXPECT_EQ(512u, text->GetSegmentSize());
}

TEST_F(TypedFieldsTest, PackingsAndStringSlots) {
  QBX_DataBase db;
  new QBX_BaseObject("T");
  auto* date = new QBX_Date("date");
  auto* time = new QBX_Time("time");
  auto* dt = new QBX_DateTime("dt");
  auto* s = new QBX_String("s", 5, 0xFFFF, 0x0010);  // nullable
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  date->SetValue(2024, 2, 29);
  // The packed date is 2024 * 512 + 2 * 32 + 29 = 1036381.
  EXPECT_EQ(1036381u, *static_cast<uint32_t*>(date->GetValuePtr()));
  time->SetValue(23, 59, 58);
  // The packed time is 23 * 4096 + 59 * 64 + 58 = 98042.
  EXPECT_EQ(98042u, *static_cast<uint32_t*>(time->GetValuePtr()));
  dt->SetTime(23, 59, 58);
  dt->SetDate(2024, 2, 29);
  EXPECT_EQ((uint64_t{1036381} << 32) | 98042u,
            *static_cast<uint64_t*>(dt->GetValuePtr()));
  // Ten characters into a slot of width 6: five kept, one zero byte.
  s->SetValue("0123456789");
  EXPECT_EQ(0, std::memcmp(s->GetValuePtr(), "01234\0", 6));
  // The shorter text must also wipe the 234 left in the slot by the longer one.
  s->SetValue("ab");
  EXPECT_EQ(0, std::memcmp(s->GetValuePtr(), "ab\0\0\0\0", 6));
  s->SetNull();
  EXPECT_TRUE(s->IsNull());
  EXPECT_EQ(0, std::memcmp(s->GetValuePtr(), "\0\0\0\0\0\0", 6));
  // Clearing just the flag makes the field non-NULL again without a new value being written.
  s->SetNullFlag(0);
  EXPECT_FALSE(s->IsNull());
}

TEST_F(TypedFieldsTest, ConstructorsAndDeclaredParameters) {
  QBX_DataBase db;
  new QBX_BaseObject("T");
  // 256 is the first length that turns on word indexing; 255 is the last that does not.
  QBX_String wide("w", 256, 0xFFFF);
  QBX_String narrow("n", 255, 0xFFFF);
  EXPECT_TRUE(wide.TestFlag(0x0020));
  EXPECT_FALSE(narrow.TestFlag(0x0020));
  // 0x0013 lacks bit 0x0020 and masks to 0, while 0x0031 keeps just that bit.
  QBX_Text t1("t1", 512, 0x0013);
  QBX_Text t2("t2", 512, 0x0031);
  EXPECT_EQ(0, t1.GetDeclaredFlags());
  EXPECT_EQ(0x0020, t2.GetDeclaredFlags());
  EXPECT_EQ(0xFFFF, t1.GetCollation());
  QBX_Long named(std::string(40, 'n').c_str());
  // The constructor cuts a 40-character name to 32, but SetName on the still declared field keeps
  // all 40.
  EXPECT_EQ(32u, std::string(named.GetName()).size());
  named.SetName(std::string(40, 'm').c_str());
  EXPECT_EQ(40u, std::string(named.GetName()).size());
  EXPECT_EQ(nullptr, named.GetMethod());
  // A declared field refuses typed values instead of writing nowhere.
  EXPECT_EQ(308, CodeOf([&] { named.SetValue(1); }));
}

TEST_F(TypedFieldsTest, BoundFlagsFollowTheKernelAndSegmentSizesItsFloor) {
  QBX_DataBase db;
  new QBX_BaseObject("T");
  auto* n = new QBX_Long("n");
  auto* blob = new QBX_BLOB("blob", 4096);
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  n->SetFlag(0x0002);
  // Unique makes the kernel field indexed too.
  EXPECT_TRUE(n->TestFlag(0x0001));
  // Once bound, GetDeclaredFlags agrees with the kernel field, including the index bit that the
  // caller did not set.
  EXPECT_EQ(n->GetKernelField()->GetFlags(), n->GetDeclaredFlags());
  n->ClearFlag(0x0002);
  EXPECT_FALSE(n->TestFlag(0x0002));
  // The size lies below the kernel's floor of 128, so the getter must report the raised value and
  // not 100.
  blob->SetSegmentSize(100, 0);
  EXPECT_EQ(128u, blob->GetSegmentSize());
}

TEST_F(TypedFieldsTest, BlobsGoToAndComeFromFiles) {
  QBX_DataBase db;
  auto* t = new QBX_BaseObject("T");
  auto* blob = new QBX_BLOB("blob", 512);
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  std::string big(100000, 'q');
  // A different last byte lets a one-byte read at offset 99999 show that the end of the value
  // arrived in its place.
  big[99999] = 'z';
  blob->Write(big.data(), static_cast<uint32_t>(big.size()), 0);
  t->AddRecord();
  const std::string file = Path("out.bin");
  blob->ExportToFile(file.c_str());
  EXPECT_EQ(big.size(), std::filesystem::file_size(file));
  // Starts a fresh record, so the import fills record 2 and the check cannot pass on the value
  // already stored in record 1.
  t->SetBlank();
  blob->ImportFromFile(file.c_str());
  t->AddRecord();
  ASSERT_TRUE(t->GoToRecID(2));
  ASSERT_EQ(100000u, blob->GetSize());
  char last = 0;
  blob->Read(&last, 1, 99999);
  EXPECT_EQ('z', last);
  // A failed import must raise an error and leave the current value as it was.
  EXPECT_NE(0, CodeOf([&] { blob->ImportFromFile(Path("none").c_str()); }));
  EXPECT_EQ(100000u, blob->GetSize());
}

// A value put again and again into one record, in place or after SetNull
// or DeleteData, takes the space of the value and, until the record is
// written, of the one it replaces; the other records read as before.
TEST_F(TypedFieldsTest, BlobsPutAgainGiveTheirSpaceBack) {
  QBX_DataBase db;
  auto* t = new QBX_BaseObject("T");
  auto* blob = new QBX_BLOB("blob", 4096);
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  auto bytes = [](uint32_t n, int seed) {
    std::string b(n, '\0');
    // Since 13 * 256 is a multiple of 256, i * 13 alone would repeat every 256 bytes; adding i >>
    // 9 shifts the pattern at each 512-byte step. The 200 such blocks of a 100 KB value all
    // differ, so a misplaced segment shows up in the comparison.
    for (uint32_t i = 0; i < n; ++i) b[i] = char(seed + i * 13 + (i >> 9));
    return b;
  };
  auto read = [&] {
    std::string b(blob->GetSize(), '\0');
    blob->Read(b.data(), uint32_t(b.size()), 0);
    return b;
  };
  const std::string first = bytes(70000, 1), third = bytes(5000, 3);
  blob->Write(first.data(), uint32_t(first.size()), 0);
  t->AddRecord();
  t->SetBlank();
  t->AddRecord();  // 2: the record put again
  t->SetBlank();
  blob->Write(third.data(), uint32_t(third.size()), 0);
  t->AddRecord();
  FBL_BLOBFile* file =
      static_cast<BF_BLOB*>(blob->GetKernelField())->BlobFile();
  constexpr uint32_t kValue = 100 * 1024;
  const uint64_t others =
      uint64_t(file->SegmentsFor(70000) + file->SegmentsFor(5000)) * 4096;
  // Room for the header, the values of the two other records and two copies of the value under
  // test, the stored one and its replacement. Without reuse, 1000 puts of 102400 bytes would need
  // about 100 MB.
  const uint64_t bound = FBL_BLOBFile::kHeaderArea + others +
                         2ull * file->SegmentsFor(kValue) * 4096;
  enum { kInPlace, kAfterSetNull, kAfterDeleteData };
  for (int how : {kInPlace, kAfterSetNull, kAfterDeleteData}) {
    SCOPED_TRACE(how);
    uint64_t largest = 0;
    for (int put = 0; put < 1000; ++put) {
      ASSERT_TRUE(t->GoToRecID(2));
      if (how == kAfterSetNull) blob->SetNull();
      if (how == kAfterDeleteData) blob->DeleteData();
      // Seeding with the loop counter makes successive values differ; the last seed is 999, which
      // the check after the loop expects.
      const std::string value = bytes(kValue, put);
      blob->Write(value.data(), kValue, 0);
      t->UpdateRecord();
      fbl_files::OpenGuard guard(file);
      // The peak is kept rather than the final length, so growth that is later given back counts
      // too.
      largest = std::max<uint64_t>(largest, file->Length());
    }
    EXPECT_LE(largest, bound);
    ASSERT_TRUE(t->GoToRecID(2));
    EXPECT_EQ(read(), bytes(kValue, 999));
    // Records 1 and 3 are read again to show that the reused space was not taken from them.
    ASSERT_TRUE(t->GoToRecID(1));
    EXPECT_EQ(read(), first);
    ASSERT_TRUE(t->GoToRecID(3));
    EXPECT_EQ(read(), third);
  }
}

TEST_F(TypedFieldsTest, PicturesAndTextPatterns) {
  QBX_DataBase db;
  auto* t = new QBX_BaseObject("T");
  auto* pic = new QBX_Picture("pic", 1024);
  auto* text = new QBX_Text("text", 512);
  EXPECT_FALSE(pic->SetPicture(nullptr, 50));  // declared
  db.Create(Path("a.qdb").c_str(), 4096, 1);
  // The field is bound now, but the call still fails because there is no bitmap.
  EXPECT_FALSE(pic->SetPicture(nullptr, 50));
  FBL_HDIB in = NewDIB(8, 6, 24, 0);
  ASSERT_TRUE(pic->SetPicture(in, 150));  // taken as 100
  // The field holds its own JPEG form by now, so the source bitmap can go before the record is
  // added.
  DIB_Free(in);
  text->Write("the quick fox", 13, 0);
  t->AddRecord();
  t->SetBlank();
  text->Write("a slow dog", 10, 0);
  t->AddRecord();
  ASSERT_TRUE(t->GoToRecID(1));
  FBL_HDIB out = pic->GetPicture();
  ASSERT_NE(nullptr, out);
  // Only the dimensions are compared, since JPEG is lossy and the pixels need not come back
  // exactly.
  EXPECT_EQ(8, GetDIBWidth(out));
  EXPECT_EQ(6, GetDIBHeight(out));
  DIB_Free(out);
  ASSERT_TRUE(t->GoToRecID(2));
  // Record 2 was added after SetBlank with no picture set, so its value is NULL.
  EXPECT_EQ(nullptr, pic->GetPicture());
  // The dot stands for any one character, so the word quick in record 1 matches. The set is
  // indexed by record number and belongs to the caller, hence the unique_ptr.
  std::unique_ptr<FBL_BitSet> quick(text->FindPattern("qu.ck", 1));
  ASSERT_NE(nullptr, quick);
  EXPECT_EQ(1u, quick->Count());
  EXPECT_TRUE(quick->GetBit(1));
}

}  // namespace
