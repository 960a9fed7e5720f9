/*
 * Drives BF_TEXT through a real table: records are added, updated and deleted, and the searches
 * must then return the right record ids. Add stores a text as the field's value, inserts its keys
 * and then adds the record; Ids turns the resulting bit set into a list that can be compared. One
 * fixture works on an ordinary container, the other on a file converted to foreign byte order,
 * where BF_STRING and BF_VarChar are checked beside BF_TEXT. The index factory must be installed
 * and the field attached before the table is initialised.
 */
#include "qbx/tables/BF_Text.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_FieldFiles.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// Takes ownership of the set and frees it. Bits count from 1 like record ids, and a null set gives
// an empty list, so a test cannot tell "no set" from "nothing found".
std::vector<uint32_t> Ids(FBL_BitSet* set) {
  std::unique_ptr<FBL_BitSet> owned(set);
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; set && i <= set->GetBitCount(); ++i)
    if (set->GetBit(i)) ids.push_back(i);
  return ids;
}

class TextTest : public TableFixture {
 protected:
  void SetUp() override {
    FBL_InstallIndexFactory();
    TableFixture::SetUp();
  }

  // Adds a record as an indexed table does: write the record, then its keys.
  uint32_t Add(BF_TEXT* t, const char* text) {
    // Drops the reference left by the previous record; with a null text the new record then has no
    // text instead of sharing the earlier one.
    t->SetReference(0);
    if (text) t->PutText(text);
    // Keys first: the index keeps in step with the table's record count.
    if (t->Descriptor()->Index())
      t->IndexInsert(table_->LastRecordId() + 1, nullptr, nullptr, false);
    table_->AddRecord(false);
    return table_->CurrentRecord();
  }

  // Null when the field has no index or one of another class.
  static FBL_SecondaryIndex* IndexOf(FBL_BaseField* f) {
    return dynamic_cast<FBL_SecondaryIndex*>(f->Descriptor()->Index());
  }
};

}  // namespace

TEST_F(TextTest, LongTextsAreKeyedByTheirFirst255Characters) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  t->SetFlags(kFieldIndexed, false);
  table_->Init();
  // The first 255 characters are all q, so the key holds nothing of the last 45 q or of the 700 r.
  const std::string longText = std::string(300, 'q') + std::string(700, 'r');
  Add(t, longText.c_str());
  Add(t, "short");
  Add(t, nullptr);
  ASSERT_NE(IndexOf(t), nullptr);
  EXPECT_EQ(Ids(t->FindValue(longText.substr(0, 255).c_str())),
            std::vector<uint32_t>{1});
  EXPECT_EQ(Ids(t->FindValue("short")), std::vector<uint32_t>{2});
  FBL_String empty("");
  // A record without text is keyed as the empty string, which is how this range reaches record 3.
  EXPECT_EQ(Ids(t->FindRangeText(&empty, true, &empty, true)),
            std::vector<uint32_t>{3});
  FBL_String sh("sh");
  // Equal bounds with the right one excluded work as a prefix search: "sh" finds "short" rather
  // than nothing.
  EXPECT_EQ(Ids(t->FindRangeText(&sh, true, &sh, false)),
            std::vector<uint32_t>{2});
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(t->GetWholeText(), longText);
  // The r run lies wholly beyond the key, so a match proves that the pattern was run on the whole
  // text.
  EXPECT_EQ(Ids(t->FindPattern("r{700}$", true)), std::vector<uint32_t>{1});
}

TEST_F(TextTest, UpdatesReplaceTheRecordsKeys) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  t->SetFlags(kFieldIndexed, false);
  table_->Init();
  Add(t, "alpha");
  Add(t, "beta");
  ASSERT_TRUE(table_->GoToRecord(1));
  t->PutText("gamma");
  table_->UpdateRecord(false);
  EXPECT_EQ(Ids(t->FindValue("alpha")), std::vector<uint32_t>{});
  EXPECT_EQ(Ids(t->FindValue("gamma")), std::vector<uint32_t>{1});

  // DeleteData takes the key out before the text is freed.
  ASSERT_TRUE(table_->GoToRecord(2));
  t->DeleteData();
  EXPECT_EQ(Ids(t->FindValue("beta")), std::vector<uint32_t>{});
  // The key of "beta" has already left the index, so this update must not try to remove it a
  // second time.
  table_->UpdateRecord(false);
  EXPECT_EQ(Ids(t->FindValue("beta")), std::vector<uint32_t>{});
  EXPECT_EQ(Ids(t->FindValue("gamma")), std::vector<uint32_t>{1});
}

TEST_F(TextTest, UniqueTextsCompareWholeTexts) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  t->SetFlags(kFieldUnique, false);
  table_->Init();
  // The prefix fills the key completely; the texts differ from character 256 on.
  const std::string prefix(255, 'p');
  Add(t, (prefix + "one").c_str());
  // Same key, other text: allowed.
  Add(t, (prefix + "two").c_str());
  // Records 1 and 2 share their key; only record 1 holds its text.
  ASSERT_TRUE(table_->GoToRecord(1));
  uint32_t count = 0;
  EXPECT_TRUE(t->ValueExists(&count));
  EXPECT_EQ(count, 1u);

  // Changing record 2 to record 1's text is refused before anything changes.
  ASSERT_TRUE(table_->GoToRecord(2));
  try {
    t->PutText((prefix + "one").c_str());
    FAIL() << "no 344";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 344);
  }
  EXPECT_EQ(t->GetWholeText(), prefix + "two");
  // Its own text again is no duplicate.
  t->PutText((prefix + "two").c_str());
}

TEST_F(TextTest, WordIndexKeepsOneEntryPerRecord) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  t->SetFlags(kFieldIndexed | kFieldWordIndex, false);
  table_->Init();
  Add(t, "one two one three");
  Add(t, "two");
  EXPECT_EQ(Ids(t->FindValue("two")), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(Ids(t->FindValue("one")), std::vector<uint32_t>{1});
  // The current record's text "two" is stored, yet the answer is false: with the word index a key
  // stands for a word, not for a value.
  EXPECT_FALSE(t->ValueExists(nullptr));
  // Record 1 has three different words as keys, so no single rank could stand for it.
  EXPECT_EQ(t->GetSortMap(true), nullptr);
}

TEST_F(TextTest, IndexBuiltFromExistingRecords) {
  BF_TEXT* t = Attach(new BF_TEXT("t"));
  table_->Init();
  Add(t, "kiwi");
  Add(t, "fig");
  Add(t, nullptr);
  // Add inserted no keys, as there was no index yet; setting the flag has to build them from the
  // three stored records.
  t->SetFlags(kFieldIndexed, false);
  ASSERT_NE(IndexOf(t), nullptr);
  EXPECT_EQ(Ids(t->FindValue("fig")), std::vector<uint32_t>{2});
  EXPECT_EQ(Ids(t->FindValue("kiwi")), std::vector<uint32_t>{1});
}

// Databases of the other byte order keep 8-bit text in Mac OS Roman.
class ForeignTextTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    {
      // The inner scope destroys this database object before its file is converted and opened
      // again.
      FBL_DataBase made;
      made.Create(Path("far.qdb").c_str(), 4096, 1);
    }
    ConvertToForeignByteOrder(Path("far.qdb"));
    db_.Open(Path("far.qdb").c_str());
  }
  void TearDown() override {
    db_.Close();
    TablesTest::TearDown();
  }
  FBL_DataBase db_;
};

TEST_F(ForeignTextTest, TextsAreStoredInMacRomanAndReadBack) {
  ASSERT_TRUE(db_.MainFile()->Swapped());
  FBL_Table table(&db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  auto* s = new BF_STRING("s", 10, 0);
  auto* v = new BF_VarChar("v", 10, 0);
  auto* t = new BF_TEXT("t");
  s->AttachToTable(&table, true);
  v->AttachToTable(&table, true);
  t->AttachToTable(&table, true);
  table.Init();
  // E9 is e acute in the Windows code page; Mac OS Roman has the same letter at 8E.
  s->PutString("caf\xE9");
  v->PutString("caf\xE9");
  t->PutText("caf\xE9");
  table.AddRecord(false);
  table.Flush();

  unsigned char raw[4];
  fbl_files::ReadAt(s->Descriptor()->Column(), 0, raw, 4);
  EXPECT_EQ(raw[3], 0x8E);
  uint8_t blob[4];
  // The qualified call bypasses BF_TEXT's own ReadData and so shows the bytes as they are stored.
  t->BF_BLOB::ReadData(blob, 4, 0);
  EXPECT_EQ(blob[3], 0x8E);
  char out[16];
  EXPECT_EQ(v->ReadRecord(1, out), 4u);
  EXPECT_EQ(uint8_t(out[3]), 0xE9);

  ASSERT_TRUE(table.GoToRecord(1));
  EXPECT_STREQ(s->GetString(), "caf\xE9");
  EXPECT_STREQ(v->GetString(), "caf\xE9");
  EXPECT_EQ(t->GetWholeText(), "caf\xE9");

  // Rewriting the columns for a new maximum length keeps the order right.
  s->SetMaxLength(6);
  v->SetMaxLength(6);
  // Converting the text twice, or not at all, while the column is rewritten would leave something
  // other than 8E here.
  fbl_files::ReadAt(s->Descriptor()->Column(), 0, raw, 4);
  EXPECT_EQ(raw[3], 0x8E);
  ASSERT_TRUE(table.GoToRecord(1));
  EXPECT_STREQ(s->GetString(), "caf\xE9");
  EXPECT_STREQ(v->GetString(), "caf\xE9");
}
