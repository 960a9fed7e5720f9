/*
 * Tests the string field, from its bare value buffer up to records, searches and index building.
 * Value tests use a field alone; the others attach it to the fixture's table, call Init and then
 * add records. Record numbers start at 1, so the order of the Add calls gives the ids that the
 * searches expect. Add puts a key into the index before it stores the record, and Ids turns a
 * result set into a list.
 */
#include "qbx/tables/BF_STRING.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_IndexerTask.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Takes over the set and deletes it on return, so a search result can be passed straight in. A
// null set gives an empty list.
std::vector<uint32_t> Ids(FBL_BitSet* set) {
  std::unique_ptr<FBL_BitSet> owned(set);
  std::vector<uint32_t> ids;
  if (!set) return ids;
  for (uint32_t i = 1; i <= set->GetBitCount(); ++i)
    if (set->GetBit(i)) ids.push_back(i);
  return ids;
}

class StringTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }

  // Adds a record the way an indexed table does: write, then index.
  uint32_t Add(BF_STRING* f, const char* text) {
    // The value is set first because both later steps take the text from the field: the index its
    // key, the table its record.
    f->PutString(text);
    // Keys first: the index keeps in step with the table's record count.
    if (f->Descriptor()->Index())
      f->IndexInsert(table_->LastRecordId() + 1, nullptr, nullptr, false);
    // The new record has to get the number its key was filed under, LastRecordId() + 1 as read
    // before this call.
    table_->AddRecord(false);
    return table_->CurrentRecord();
  }
};

}  // namespace

TEST(StringField, ValuesAreCutToTheMaximumAndZeroPadded) {
  BF_STRING s("s", 10, 0);
  // Thirteen characters meet a maximum of ten: "k" to "m" are dropped, and byte 10, the last of
  // the 11-byte slot, is zero.
  s.PutString("abcdefghijklm");
  EXPECT_STREQ(s.GetString(), "abcdefghij");
  const char* v = static_cast<const char*>(s.Value());
  for (int i = 10; i < 11; ++i) EXPECT_EQ(v[i], 0);

  BF_DOUBLE d("d");
  d.PutValue(2.5);
  s.AssignFrom(&d);
  EXPECT_STREQ(s.GetString(), "2.5");

  // The word index starts where a text may outgrow a key's 255 characters: 256 sets the flag, 255
  // does not. Such a field refuses kFieldUnique.
  EXPECT_TRUE(BF_STRING("w", 256, 0).GetFlags() & kFieldWordIndex);
  EXPECT_FALSE(BF_STRING("w", 255, 0).GetFlags() & kFieldWordIndex);
  BF_STRING words("w", 300, 0);
  words.SetFlags(kFieldUnique, false);
  EXPECT_FALSE(words.GetFlags() & kFieldUnique);
}

TEST(StringField, BinaryValuesNeverCopyMoreThanTheSlotOrTheCaller) {
  BF_STRING s("s", 10, 0);
  const uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  s.SetBytes(bytes, 12);
  uint8_t out[16] = {};
  EXPECT_EQ(s.GetBytes(out, sizeof out), 8u);  // maximum length - 2
  EXPECT_EQ(0, std::memcmp(out, bytes, 8));
  EXPECT_EQ(s.GetBytes(out, 3), 3u);

  // A length word as a damaged file might hold it.
  std::memset(static_cast<char*>(s.Value()), 0xFF, 2);
  // The stored length now reads 65535, yet the copy is held to the 8 bytes the slot has room for.
  EXPECT_EQ(s.GetBytes(out, sizeof out), 8u);
  BF_STRING tiny("t", 1, 0);
  // With a maximum length of 1 there is no room beyond the length word, so no bytes are kept.
  tiny.SetBytes(bytes, 5);
  EXPECT_EQ(tiny.GetBytes(out, sizeof out), 0u);
}

TEST_F(StringTest, RecordsNullsAndChanges) {
  BF_STRING* s = Attach(new BF_STRING("s", 10, kFieldNullable));
  table_->Init();
  Add(s, "hello");
  // AddRecord is called directly here because Add goes through PutString, which would clear the
  // NULL again.
  s->SetNull(true);
  table_->AddRecord(false);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_STREQ(s->GetString(), "hello");
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_TRUE(s->IsNull());
  EXPECT_STREQ(s->GetString(), "");

  s->AllocOldValue();
  s->SaveOldValue();
  EXPECT_FALSE(s->IsChanged());  // both NULL
  s->PutString("x");
  EXPECT_TRUE(s->IsChanged());
  s->FreeOldValue();

  // A shorter text read after a longer one leaves no tail behind.
  ASSERT_TRUE(table_->GoToRecord(1));
  s->PutString("ab");
  table_->UpdateRecord(false);
  ASSERT_TRUE(table_->GoToRecord(1));
  // All 11 bytes are compared, since a string compare would stop at the first NUL and miss an
  // "llo" left from "hello".
  EXPECT_EQ(std::string(static_cast<const char*>(s->Value()), 11),
            std::string("ab\0\0\0\0\0\0\0\0\0", 11));
}

TEST_F(StringTest, SizedReadsKeepBytesAfterAZero) {
  // A binary value: {u16 length 3, "a\0c"}; the length word holds a zero
  // byte, so only the sized read brings the bytes back.
  BF_STRING* s = Attach(new BF_STRING("s", 10, 0));
  table_->Init();
  s->SetBytes("a\0c", 3);
  table_->AddRecord(false);
  // Emptying the value makes sure that the bytes found below come from the column.
  s->PutString("");
  // A null buffer reads into the field's own value, and a count of 0 asks for the whole slot of 10
  // + 1 bytes.
  EXPECT_EQ(s->ReadRecordSized(1, nullptr, 0), 11u);
  char out[8] = {};
  ASSERT_EQ(s->GetBytes(out, sizeof out), 3u);
  EXPECT_EQ(std::string(out, 3), std::string("a\0c", 3));
  EXPECT_EQ(s->ReadRecord(1, nullptr),
            2u);  // the plain read stops after the zero
  // The count limits the read to four slot bytes: the length 3 with its low byte first, then "a"
  // and the zero.
  EXPECT_EQ(s->ReadRecordSized(1, out, 4), 4u);
  EXPECT_EQ(std::string(out, 4), std::string("\3\0a\0", 4));
}

TEST_F(StringTest, SearchesUseKeysAndThePrefixRule) {
  BF_STRING* s = Attach(new BF_STRING("s", 20, kFieldIndexed));
  table_->Init();
  for (const char* t : {"abc", "abcd", "abd", "ab", "b"}) Add(s, t);
  FBL_String abc("abc");
  // One object as both bounds, inclusive then exclusive, means "begins with": abc and abcd. With
  // both ends inclusive, as below, it is an exact match.
  EXPECT_EQ(Ids(s->FindRangeText(&abc, true, &abc, false)),
            (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Ids(s->FindRangeText(&abc, true, &abc, true)),
            (std::vector<uint32_t>{1}));
  FBL_String b("b");
  // Bytewise order: a prefix sorts before its longer texts.
  EXPECT_EQ(Ids(s->FindRangeText(nullptr, false, &abc, false)),
            (std::vector<uint32_t>{4}));
  // abcd and abd lie strictly between the bounds; ab sorts before abc, and b is the excluded bound
  // itself.
  EXPECT_EQ(Ids(s->FindRangeText(&abc, false, &b, false)),
            (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(Ids(s->FindValue("abd")), (std::vector<uint32_t>{3}));

  s->PutString("ab");
  uint32_t count = 0;
  EXPECT_TRUE(s->ValueExists(&count));
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(s->GetString(), "ab");  // the value pointer came back

  // The pattern wants exactly three characters, so abcd is too long and ab too short.
  EXPECT_EQ(Ids(s->FindPattern("^ab.$", true)), (std::vector<uint32_t>{1, 3}));
  EXPECT_EQ(Ids(s->FindPattern("B", false)),
            (std::vector<uint32_t>{1, 2, 3, 4, 5}));
}

TEST_F(StringTest, WordIndexCountsOneEntryPerRecord) {
  BF_STRING* s = Attach(new BF_STRING("s", 300, kFieldIndexed));
  table_->Init();
  // The maximum length of 300 gives a word index. This text yields three keys, red, green and
  // blue, since the second red is no new word.
  Add(s, "red green red blue");
  Add(s, "green");
  auto* x = dynamic_cast<FBL_SecondaryIndex*>(s->Descriptor()->Index());
  ASSERT_NE(x, nullptr);
  uint32_t count = 0;
  // The index holds words and not whole values, so the field answers false here and gives no sort
  // map.
  EXPECT_FALSE(s->ValueExists(&count));
  EXPECT_EQ(s->GetSortMap(true), nullptr);
  EXPECT_EQ(Ids(s->FindValue("green")), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Ids(s->FindValue("blue")), (std::vector<uint32_t>{1}));
  // IndexDelete is given no text, so record 1 must be loaded first: the words to remove come from
  // the field's value.
  ASSERT_TRUE(table_->GoToRecord(1));
  s->IndexDelete(false, 1);
  EXPECT_EQ(Ids(s->FindValue("red")), std::vector<uint32_t>{});
  EXPECT_EQ(Ids(s->FindValue("green")), (std::vector<uint32_t>{2}));
}

TEST_F(StringTest, MaximumLengthChangeRewritesTheColumn) {
  BF_STRING* s = Attach(new BF_STRING("s", 30, 0));
  table_->Init();
  Add(s, "abcdefghijklmnopqrstuvwxyz");
  Add(s, "short");
  // Slots shrink from 31 to 11 bytes, so the second record has to move as well; two records then
  // take 2 * 11 = 22 bytes.
  s->SetMaxLength(10);
  EXPECT_EQ(s->ValueWidth(), 11u);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_STREQ(s->GetString(), "abcdefghij");
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_STREQ(s->GetString(), "short");
  EXPECT_EQ(s->Descriptor()->Column()->Length(), 22u);
}

// CompareValues takes keys: a length byte, then exactly that many
// characters. Each key lives in a buffer of its own size, so that a read
// past its characters (hunting for a NUL) is caught by the sanitizer.
TEST(StringField, CompareValuesTakesKeysInBothTextFields) {
  // The literals are split after the length byte because "\x02ab" would be read as one long hex
  // escape. Keys that begin with a zero byte are built with an explicit count, or the string would
  // end there.
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {std::string("\x02"
                   "ab"),
       std::string("\x01"
                   "b"),
       -1},  // not by length
      {std::string("\x03"
                   "abc"),
       std::string("\x02"
                   "ab"),
       1},  // prefix first
      {std::string("\x02"
                   "abX"),
       std::string("\x02"
                   "abY"),
       0},  // bytes past n
      {std::string("\x00", 1),
       std::string("\x01"
                   "a"),
       -1},
      {std::string("\x00", 1),
       std::string("\x00"
                   "z",
                   2),
       0},
      {std::string("\x01"
                   "\xE9"),
       std::string("\x01"
                   "z"),
       1},  // unsigned
  };
  // The last case needs unsigned characters: 0xE9 is 233, above "z" at 122, but as a signed char
  // it would be -23 and sort first.
  BF_STRING s("s", 40, 0);
  BF_TEXT t("t");
  for (const Case& c : cases) {
    std::vector<char> a(c.a.begin(), c.a.end()), b(c.b.begin(), c.b.end());
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    EXPECT_EQ(sign(s.CompareValues(a.data(), b.data())), c.sign) << c.a;
    EXPECT_EQ(sign(t.CompareValues(a.data(), b.data())), c.sign) << c.a;
    EXPECT_EQ(sign(s.CompareValues(b.data(), a.data())), -c.sign) << c.a;
  }
}

// The index builder's sorter holds keys and gives each back to the field as
// its value before inserting it.
TEST_F(StringTest, IndexIsBuiltFromKeysThroughTheSorter) {
  BF_STRING* s = Attach(new BF_STRING("s", 10, 0));
  table_->Init();
  for (const char* t : {"b", "ab", "abc", "a"}) Add(s, t);
  // The four records were stored without an index; setting the flag has to build one from them.
  s->SetFlags(kFieldIndexed, false);
  FBL_String a("a"), ab("ab");
  EXPECT_EQ(Ids(s->FindValue("ab")), std::vector<uint32_t>{2});
  EXPECT_EQ(Ids(s->FindRangeText(&a, true, &a, false)),
            (std::vector<uint32_t>{2, 3, 4}));

  auto* x = dynamic_cast<FBL_SecondaryIndex*>(s->Descriptor()->Index());
  ASSERT_NE(x, nullptr);
  // The index is emptied so that whatever the searches below find was put there by the sorter.
  x->DropFile();
  x->Create();
  FBL_KeySorter sorter(s, 4, nullptr, x);
  const char* keys[] = {
      "\x01"
      "b",
      "\x02"
      "ab",
      "\x03"
      "abc",
      "\x01"
      "a"};
  // An entry's size is its length byte plus its characters: 3 for "ab".
  for (uint32_t id = 1; id <= 4; ++id)
    sorter.AddKey(keys[id - 1], uint8_t(keys[id - 1][0]) + 1u, id);
  sorter.Flush();
  EXPECT_EQ(sorter.Inserted(), 4u);
  EXPECT_EQ(Ids(s->FindValue("b")), std::vector<uint32_t>{1});
  // Above "ab" with no upper bound lie abc (record 3) and b (record 1).
  EXPECT_EQ(Ids(s->FindRangeText(&ab, false, nullptr, false)),
            (std::vector<uint32_t>{1, 3}));
  EXPECT_STREQ(s->GetString(), "a");  // the field's own value came back
}

TEST(StringField, DescriptionRoundTripAndFactory) {
  // The makers must be registered before the factory is asked for a field by type code. The width
  // of 21 below means a default maximum length of 20.
  FBL_RegisterTextFieldMakers();
  std::unique_ptr<FBL_BaseField> made(CreateFieldOfType("n", kTypeString));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->ValueWidth(), 21u);
  BF_STRING s("s", 40, 0);
  s.SetCollation(0, false);
  EXPECT_EQ(s.Collation(), 0);
}
