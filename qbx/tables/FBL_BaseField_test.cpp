/*
 * Tests how a field works with its column, NULL, BLOB and index files, its stored description and
 * its flags, using real files in a database made afresh for each fixture test. The fixture
 * installs MakeFake as the index factory, so a field that needs an index gets a FakeIndex, whose
 * keys and counters can be inspected in memory. The usual path is to attach fields to the table,
 * call Init, fill the field buffers and add records, then check values, file lengths or bit sets.
 * TearDown undoes the set-up in reverse order: table, database, factory.
 */
#include "qbx/tables/FBL_BaseField.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_BitSetFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_FieldFactory.h"
#include "qbx/tables/FBL_FieldIndex.h"
#include "qbx/tables/FBL_SM.h"
#include "qbx/tables/TablesTestSupport.h"

namespace {

// An index kept in memory: keys are the raw values the field reads from
// its value buffer, ordered by the field's own comparison.
class FakeIndex : public FBL_FieldIndex {
 public:
  FakeIndex(FBL_BaseField* field, bool unique)
      : field_(field), unique_(unique) {
    ++made;
  }
  ~FakeIndex() override { ++destroyed; }

  // Later reads and comparisons go through the new field; the keys already held stay as they are.
  void AimAt(FBL_BaseField* field) override { field_ = field; }
  FBL_BaseField* Field() const override { return field_; }
  bool Exists() override { return exists_; }
  void Create() override { exists_ = true; }
  void Open() override {}
  void Close() override {}
  void Flush() override {}
  void HoldOpen() override {}
  void ReleaseHold() override {}
  void DropFile() override {
    exists_ = false;
    keys_.clear();
    entries_ = 0;
  }
  bool ChangeFieldNumber(uint16_t) override { return true; }
  // Starts from nothing, so a second build does not double the keys. entries_ counts the NULL
  // records too, while keys_ gets only the others: two records, one of them NULL, give two entries
  // and one key.
  void Build() override {
    ++builds;
    exists_ = true;
    keys_.clear();
    entries_ = 0;
    FBL_Table* t = field_->GetTable();
    std::unique_ptr<FBL_BitSet> all(t->GetAllRecords());
    std::vector<uint8_t> buf(field_->ValueWidth());
    // Record numbers start at 1, so the last one equals the bit count and the loop has to include
    // it.
    for (uint32_t id = 1; id <= all->GetBitCount(); ++id) {
      if (!all->GetBit(id)) continue;
      ++entries_;
      if (field_->Descriptor()->Nulls() && fbl_is_null(id)) continue;
      field_->ReadRecord(id, buf.data());
      keys_.push_back({buf, id});
    }
  }
  // The key is copied from the field's value buffer, not read from the record, so the buffer must
  // hold that record's value at the time of the call.
  void InsertKey(uint32_t id) override {
    const uint8_t* v = static_cast<const uint8_t*>(field_->Value());
    keys_.push_back({std::vector<uint8_t>(v, v + field_->ValueWidth()), id});
    ++entries_;
  }
  // The key is found by record number, so the field's buffer need not hold the value being
  // removed.
  void DeleteKey(uint32_t id) override {
    for (auto it = keys_.begin(); it != keys_.end(); ++it)
      if (it->second == id) {
        keys_.erase(it);
        break;
      }
    --entries_;
  }
  void AddNullEntry() override { ++entries_; }
  void RemoveNullEntry() override { --entries_; }
  bool FindKey(uint32_t* count) override {
    uint32_t n = 0;
    // Compares with the field's current value; equal keys of several records each add one to the
    // count.
    for (auto& k : keys_) n += field_->CompareToValue(k.first.data()) == 0;
    if (count) *count = n;
    return n != 0;
  }
  FBL_ArraySet* FindRangeToArraySet(bool li, const void* lo, const void* hi,
                                    bool hiInc) override {
    std::unique_ptr<FBL_BitSet> b(FindRangeToBitSet(li, lo, hi, hiInc, 0));
    return new FBL_ArraySet(*b);
  }
  // A null bound leaves that side open; li and hiInc say whether a key equal to the bound is in
  // the range. With keys -7, -5, 0, 5 and 9 and inclusive bounds -5 and 5, three records are set.
  // The caller owns the set.
  FBL_BitSet* FindRangeToBitSet(bool li, const void* lo, const void* hi,
                                bool hiInc, uint32_t size) override {
    // A size of 0 means up to the table's last record number.
    FBL_BitSet* r =
        new FBL_BitSet(size ? size : field_->GetTable()->LastRecordId());
    for (auto& k : keys_) {
      const void* key = k.first.data();
      if (lo) {
        int c = field_->CompareValues(key, lo);
        if (c < 0 || (c == 0 && !li)) continue;
      }
      if (hi) {
        int c = field_->CompareValues(key, hi);
        if (c > 0 || (c == 0 && !hiInc)) continue;
      }
      r->SetBit(k.second);
    }
    return r;
  }
  // Ranks nothing, so the tests can check a sort map's length and lifetime but not its contents.
  uint32_t BuildSortMap(FBL_SM*, uint32_t first) override { return first; }

  // Includes NULL records, which have no key and would not show in keys_.
  uint32_t entries_ = 0;
  static int made, destroyed, builds;
  static bool lastUnique;

 private:
  // A record past the end of the NULL file has no bit there and counts as not NULL. With a file of
  // one byte, record 8 is looked up and record 9 is not.
  bool fbl_is_null(uint32_t id) {
    FBL_BitSetFile* n = field_->Descriptor()->Nulls();
    if (id > n->BitBytes() * 8) return false;
    std::unique_ptr<FBL_BitSet> bits(n->ToBitSet());
    return bits->GetBit(id);
  }

  FBL_BaseField* field_;
  bool unique_;
  bool exists_ = false;
  // In order of insertion, not sorted: each search goes through the whole list.
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> keys_;
};

int FakeIndex::made = 0;
int FakeIndex::destroyed = 0;
int FakeIndex::builds = 0;
bool FakeIndex::lastUnique = false;

// The uniqueness asked for is kept in a static, so a test can check it without holding the index
// object, which a flag change may replace.
FBL_FieldIndex* MakeFake(FBL_BaseField* field, uint16_t, bool unique) {
  FakeIndex::lastUnique = unique;
  return new FakeIndex(field, unique);
}

// Counts schema saves instead of writing them, which shows how often a change was saved.
class CountingDataBase : public FBL_DataBase {
 public:
  void WriteSchema(FBL_FileStream*) override { ++saves; }
  int saves = 0;
};

class FieldTest : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    // Has to be in place before a field makes its index, or the field would not get a FakeIndex.
    FBL_SetIndexFactory(MakeFake);
    FakeIndex::builds = 0;
    db_.Create(Path("b.qdb").c_str(), 4096, 3);
    // Saves made while the database is created do not count.
    db_.saves = 0;
    table_ = std::make_unique<FBL_Table>(
        &db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  }

  void TearDown() override {
    // The table was given a pointer to db_, so it goes before the database is closed.
    table_.reset();
    db_.Close();
    // The factory is set globally, so it is taken out again for tests that run without this
    // fixture.
    FBL_SetIndexFactory(nullptr);
    TablesTest::TearDown();
  }

  // For fields made with new: the tests delete such a field only after RemoveField has taken it
  // out of the table. Fields on the stack are attached with false instead.
  template <class F>
  F* Attach(F* field) {
    field->AttachToTable(table_.get(), true);
    return field;
  }

  // Returns the stream created and open; the caller closes it and then deletes it.
  FBL_FileStream* NewStream() {
    auto* s =
        new FBL_FileStream(db_.DescriptionFile(), 77, FBL_FileIdHighHalf(9, 0));
    s->Create();
    s->Open();
    return s;
  }

  CountingDataBase db_;
  std::unique_ptr<FBL_Table> table_;
};

}  // namespace

// Each code with a class gives a field of that type and name, and the others give null, not an
// exception.
TEST(FieldFactory, TypeCodes) {
  const FBL_FieldType built[] = {2, 3,  4,  5,  6,  7,  8,
                                 9, 12, 13, 14, 27, 28, 30};
  for (FBL_FieldType t : built) {
    SCOPED_TRACE(int(t));
    std::unique_ptr<FBL_BaseField> f(CreateFieldOfType("f", t));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Type(), t);
    EXPECT_STREQ(f->Name(), "f");
  }
  for (FBL_FieldType t : {0, 1, 11, 16, 18, 20, 22, 25, 29, 31, 200})
    EXPECT_EQ(CreateFieldOfType("f", static_cast<FBL_FieldType>(t)), nullptr)
        << int(t);
  // Codes of later units plug in; the built ones cannot be replaced.
  EXPECT_FALSE(FBL_RegisterFieldMaker(kTypeLong, nullptr));
  // The code is free, so the call succeeds, but with a null maker there is still nothing to
  // create.
  EXPECT_TRUE(FBL_RegisterFieldMaker(kTypeString, nullptr));
  EXPECT_EQ(CreateFieldOfType("s", kTypeString), nullptr);
  EXPECT_EQ(std::unique_ptr<FBL_BaseField>(CreateFieldOfType("b", kTypeBool))
                ->GetFlags(),
            0x0101);
}

TEST_F(FieldTest, ReadFieldRefusesLongNamesAndUnknownTypes) {
  std::unique_ptr<FBL_FileStream> s(NewStream());
  std::string longName(300, 'n');
  s->WriteString(longName.c_str());
  s->WriteU8(kTypeLong);
  s->WriteU16(0x0100);
  // A string takes 4 length bytes and its characters, so the first record is 4 + 300 + 1 + 2 = 307
  // bytes long.
  const uint32_t secondRecord = s->GetPosition();
  s->WriteString("ok");
  s->WriteU8(11);  // no class for this code
  s->WriteU16(0);
  // The first record fails on its name and the second on its type code, yet both give the same
  // exception and error code.
  for (uint32_t at : {0u, secondRecord}) {
    s->SetPosition(at);
    try {
      delete FBL_ReadField(s.get());
      ADD_FAILURE() << "read a field at " << at;
    } catch (const xFBL_CantReadDomain& e) {
      EXPECT_EQ(e.GetCode(), static_cast<int32_t>(kFBL_ErrCantReadDomain));
    }
  }
  // A method text whose stored length passes the end of the stream.
  s->SetPosition(s->Length());
  // The refused reads leave the position open, so the third record is put at the end of the
  // stream.
  const uint32_t third = s->GetPosition();
  s->WriteString("m");
  s->WriteU8(kTypeLong);
  // The method flag makes the reader expect a text length after the flags.
  s->WriteU16(kFieldMethod);
  s->WriteU32(100000);
  s->WriteU8('x');
  s->SetPosition(third);
  try {
    delete FBL_ReadField(s.get());
    ADD_FAILURE() << "read a method text past the end";
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), static_cast<int32_t>(kFBL_ErrBadArgument));
  }
  s->Close();
}

TEST_F(FieldTest, DescriptionRoundTripWithMethodText) {
  BF_LONG method("m");
  method.SetMethodText("a + 1", false);
  // Setting a text turns the method flag on and leaves the stored flag off.
  EXPECT_EQ(method.GetFlags() & (kFieldMethod | kFieldStored), kFieldMethod);

  std::unique_ptr<FBL_FileStream> s(NewStream());
  method.WriteDescription(s.get());
  const uint32_t end = s->GetPosition();

  s->SetPosition(0);
  std::unique_ptr<FBL_BaseField> back(FBL_ReadField(s.get()));
  // The reader must stop exactly where the writer did, since descriptions can follow one another
  // in a stream.
  EXPECT_EQ(s->GetPosition(), end);
  EXPECT_STREQ(back->Name(), "m");
  EXPECT_EQ(back->GetFlags(), method.GetFlags());
  ASSERT_NE(back->Descriptor()->MethodText(), nullptr);
  EXPECT_STREQ(back->Descriptor()->MethodText()->c_str(), "a + 1");

  // An older schema has no text after the flags.
  FBL_SetSchemaVersion(289);
  s->SetPosition(0);
  back.reset(FBL_ReadField(s.get()));
  // The version is global, so it is put back at once; otherwise later reads would skip method
  // texts too.
  FBL_SetSchemaVersion(384);
  EXPECT_EQ(s->GetPosition(), 4u + 1 + 1 + 2);
  EXPECT_EQ(back->Descriptor()->MethodText(), nullptr);
  s->Close();
}

TEST_F(FieldTest, DescriptionOfALongMethodTextReadsBackAndABadLengthIsRefused) {
  // The longest text a field can hold (longer ones are cut when set)
  // must read back, or the schema would be lost.
  const std::string text = "a + " + std::string(70000, '1');
  BF_LONG method("m");
  method.SetMethodText(text.c_str(), false);
  const std::string stored = method.Descriptor()->MethodText()->c_str();
  // The text has 4 + 70000 = 70004 characters, so its last 4469 are cut.
  EXPECT_EQ(stored.size(), 65535u);
  std::unique_ptr<FBL_FileStream> s(NewStream());
  method.WriteDescription(s.get());
  s->SetPosition(0);
  std::unique_ptr<FBL_BaseField> back(FBL_ReadField(s.get()));
  ASSERT_NE(back->Descriptor()->MethodText(), nullptr);
  EXPECT_TRUE(stored == back->Descriptor()->MethodText()->c_str());

  // A text length beyond the end of the stream is refused, not read.
  s->SetPosition(4 + 1 + 1 + 2);
  // Offset 8 is where the text length lies: after 4 length bytes and 1 character of the name, 1
  // type byte and 2 flag bytes.
  s->WriteU32(0x7FFFFFF0u);
  s->SetPosition(0);
  EXPECT_THROW(back.reset(FBL_ReadField(s.get())), xFBL_Exception);
  s->Close();
}

TEST_F(FieldTest, SetFlagsBuildsIndexesAndSavesOnce) {
  BF_LONG* f = Attach(new BF_LONG("f"));
  table_->Init();
  // Saves made by attaching and Init are left out of the count.
  db_.saves = 0;
  f->SetFlags(kFieldUnique, true);
  // Asking for uniqueness alone brings the index flag with it, in one save and one build.
  EXPECT_EQ(f->GetFlags() & 0x00FF, 0x0007);
  EXPECT_EQ(db_.saves, 1);
  EXPECT_TRUE(FakeIndex::lastUnique);
  EXPECT_EQ(FakeIndex::builds, 1);

  // Every bit already set: nothing, not even a schema save.
  f->SetFlags(kFieldIndexed | kFieldUnique, true);
  EXPECT_EQ(db_.saves, 1);
  EXPECT_EQ(FakeIndex::builds, 1);

  // Dropping uniqueness makes a non-unique index and builds it again.
  f->ClearFlags(kFieldUnique, true);
  EXPECT_FALSE(FakeIndex::lastUnique);
  EXPECT_EQ(FakeIndex::builds, 2);
  EXPECT_TRUE(f->GetFlags() & kFieldIndexed);
}

TEST_F(FieldTest, ValueSearchesGoThroughTheIndex) {
  BF_LLong* f = Attach(new BF_LLong("f", kFieldNullable));
  table_->Init();
  for (int64_t v : {-7, -5, 0, 5, 9}) {
    f->PutValue(v);
    table_->AddRecord(false);
  }
  f->SetNull(true);
  table_->AddRecord(false);  // record 6 is NULL
  db_.saves = 0;

  // The first value search builds the index and saves the flag.
  int64_t five = 5;
  // The argument points to a raw value of the field's own width, 8 bytes here, not to text.
  std::unique_ptr<FBL_BitSet> hit(f->FindValue(&five));
  EXPECT_TRUE(f->GetFlags() & kFieldIndexed);
  EXPECT_EQ(db_.saves, 1);
  EXPECT_EQ(hit->Count(), 1u);
  EXPECT_TRUE(hit->GetBit(4));

  FBL_String lo("-5"), hi("5");
  // Both bounds belong to the range, so -5, 0 and 5 match: records 2, 3 and 4.
  hit.reset(f->FindRangeText(&lo, true, &hi, true));
  EXPECT_EQ(hit->Count(), 3u);

  FBL_Condition notEqual;
  notEqual.op = kCondNotEqual;
  notEqual.value = "0";
  hit.reset(f->FindByCondition(&notEqual));
  EXPECT_EQ(hit->Count(), 4u);
  EXPECT_FALSE(hit->GetBit(3));
  EXPECT_FALSE(hit->GetBit(6));  // NULL is never "not equal"

  FBL_Condition startsWith;
  startsWith.op = kCondStartsWith;
  startsWith.value = "5";
  // A condition the field cannot search for gives null, which a caller must tell apart from an
  // empty set.
  EXPECT_EQ(f->FindByCondition(&startsWith), nullptr);
  FBL_Condition unknown;
  unknown.op = 99;
  EXPECT_EQ(f->FindByCondition(&unknown), nullptr);
  EXPECT_EQ(f->FindByCondition(nullptr), nullptr);

  FBL_Condition isNull;
  isNull.op = kCondIsNull;
  hit.reset(f->FindByCondition(&isNull));
  EXPECT_EQ(hit->Count(), 1u);
  EXPECT_TRUE(hit->GetBit(6));
}

TEST_F(FieldTest, IndexHooksCountNullEntries) {
  BF_LONG* f = Attach(new BF_LONG("f", kFieldNullable | kFieldIndexed));
  table_->Init();
  // The cast holds because the fixture's factory makes only FakeIndex objects.
  auto* index = static_cast<FakeIndex*>(f->Descriptor()->Index());
  ASSERT_NE(index, nullptr);
  f->SetNull(true);
  table_->AddRecord(false);
  // The NULL record adds an entry without a key; the second call, with 3 in the buffer, adds both.
  f->IndexInsert(0, nullptr, nullptr, true);
  f->PutValue(3);
  table_->AddRecord(false);
  f->IndexInsert(0, nullptr, nullptr, true);
  EXPECT_EQ(index->entries_, 2u);
  uint32_t count = 0;
  EXPECT_TRUE(f->ValueExists(&count));
  EXPECT_EQ(count, 1u);
  // Takes away the key of record 2 and leaves the NULL entry, so one entry remains but 3 is no
  // longer found.
  f->IndexDelete(true, 2);
  EXPECT_EQ(index->entries_, 1u);
  EXPECT_FALSE(f->ValueExists(&count));
}

TEST_F(FieldTest, NotNullCoversRecordsPastTheNullFile) {
  BF_LONG* plain = Attach(new BF_LONG("plain"));
  BF_LONG* nullable = Attach(new BF_LONG("n", kFieldNullable));
  table_->Init();
  nullable->SetNull(true);
  table_->AddRecord(false);
  nullable->PutValue(1);
  for (int i = 0; i < 40; ++i) table_->AddRecord(false);
  ASSERT_TRUE(table_->GoToRecord(2));
  table_->DeleteRecord(false);

  // Of 41 records one was deleted, and a field without a NULL file counts the other 40 as not
  // NULL.
  std::unique_ptr<FBL_BitSet> all(plain->FindNotNull());
  EXPECT_EQ(all->Count(), 40u);

  // Cut the NULL file to its first byte: records 9 to 41 lie past its end.
  nullable->Descriptor()->Nulls()->SetBitCount(8);
  std::unique_ptr<FBL_BitSet> notNull(nullable->FindNotNull());
  // Of the 40 live records only record 1 is NULL. Records 9 to 41 have lost their bits and must
  // still be found.
  EXPECT_EQ(notNull->Count(), 39u);
  EXPECT_FALSE(notNull->GetBit(1));
  EXPECT_TRUE(notNull->GetBit(41));
}

TEST_F(FieldTest, OldValuesAndChangeTests) {
  BF_LONG* f = Attach(new BF_LONG("f", kFieldNullable));
  table_->Init();
  f->PutValue(4);
  table_->AddRecord(false);
  f->AllocOldValue();
  // The old value comes from the stored record, 4, which is also what the buffer holds, so nothing
  // has changed yet.
  f->LoadStoredOldValue();
  EXPECT_FALSE(f->IsChanged());
  f->PutValue(5);
  EXPECT_TRUE(f->IsChanged());
  // Switches GetValue to the old value without losing the new one, which UseNewValue brings back.
  f->UseOldValue();
  EXPECT_EQ(f->GetValue(), 4);
  f->UseNewValue();
  EXPECT_EQ(f->GetValue(), 5);

  // Both NULL: unchanged, whatever the bytes say.
  f->SetNull(true);
  f->SaveOldValue();
  // Leaves bytes in the buffer that differ from the old ones, so comparing bytes alone would
  // report a change.
  f->PutValue(9);
  f->SetNull(true);
  EXPECT_FALSE(f->IsChanged());
  f->FreeOldValue();
}

TEST_F(FieldTest, SetRecordCountSizesColumnAndNullFile) {
  BF_SHORT* f = Attach(new BF_SHORT("f", kFieldNullable));
  table_->Init();
  // Eight records: writing the NULL bit of record 8 leaves the NULL file
  // a byte longer than eight bits need, which a resize would cut.
  for (int i = 0; i < 8; ++i) table_->AddRecord(false);
  FBL_EmbededFile* column = f->Descriptor()->Column();
  FBL_BitSetFile* nulls = f->Descriptor()->Nulls();
  // Eight records of 2 bytes each.
  EXPECT_EQ(column->Length(), 16u);
  const uint32_t nullLength = nulls->Length();
  EXPECT_EQ(nullLength, 2u);
  // The count is the same as before, so the NULL file must keep its 2 bytes instead of shrinking
  // to the 1 that eight bits need.
  f->SetRecordCount(8);
  EXPECT_EQ(nulls->Length(), nullLength);
  f->SetRecordCount(0);
  EXPECT_EQ(column->Length(), 0u);
  EXPECT_EQ(nulls->Length(), 0u);
}

TEST_F(FieldTest, SharedDescriptorOutlivesAClone) {
  BF_LONG* f = Attach(new BF_LONG("f", kFieldNullable));
  table_->Init();
  f->PutValue(12);
  table_->AddRecord(false);
  std::unique_ptr<FBL_BaseField> clone(FBL_CloneField(f, nullptr, 0));
  ASSERT_NE(clone, nullptr);
  // The clone shares the descriptor and with it the open files; only the user count tells when
  // they may go.
  EXPECT_EQ(clone->Descriptor(), f->Descriptor());
  EXPECT_EQ(f->DescriptorUsers(), 2);
  clone.reset();
  EXPECT_EQ(f->DescriptorUsers(), 1);
  EXPECT_TRUE(f->Descriptor()->Column()->IsOpen());
  EXPECT_TRUE(f->Descriptor()->Nulls()->IsOpen());
  // Reads the record again, which proves that the column still works after the clone has gone.
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(f->GetValue(), 12);
}

TEST_F(FieldTest, RenumberMovesEveryFile) {
  BF_LONG* a = Attach(new BF_LONG("a"));
  BF_LONG* b = Attach(new BF_LONG("b"));
  BF_LONG* c = Attach(new BF_LONG("c", kFieldNullable));
  table_->Init();
  c->PutValue(33);
  table_->AddRecord(false);
  // The last part of a file id is the field number, and c is the third field.
  EXPECT_EQ(FBL_FileIdExtra(c->Descriptor()->Column()->GetId()), 3);

  b->DropFiles();  // the removed field's files go first
  table_->RemoveField(b);
  delete b;
  // RemoveField has already moved c up to number 2, and its files must follow. They take the ids
  // that b's files had, which is why those had to be dropped first.
  c->Renumber(c->FieldNumber());
  EXPECT_EQ(c->FieldNumber(), 2);
  EXPECT_EQ(FBL_FileIdExtra(c->Descriptor()->Column()->GetId()), 2);
  EXPECT_EQ(FBL_FileIdExtra(c->Descriptor()->Nulls()->GetId()), 2);
  ASSERT_TRUE(table_->GoToRecord(1));
  EXPECT_EQ(c->GetValue(), 33);
  (void)a;
}

TEST_F(FieldTest, ConvertFromWidensAColumn) {
  BF_LONG* source = Attach(new BF_LONG("v"));
  table_->Init();
  for (int32_t v : {1, -2, 3, 4, 5}) {
    source->PutValue(v);
    table_->AddRecord(false);
  }
  FBL_EmbededFile* oldColumn = source->Descriptor()->Column();
  const FBL_FileId oldId = oldColumn->GetId();

  BF_LLong target("v");
  target.AttachToTable(table_.get(), false);
  oldColumn->Close();  // the table's own open of the column
  // The widened column takes over the old file id and the source loses its column object. Five
  // values of 8 bytes make 40 bytes.
  target.ConvertFrom(source, false);
  ASSERT_NE(target.Descriptor()->Column(), nullptr);
  EXPECT_EQ(source->Descriptor()->Column(), nullptr);
  EXPECT_EQ(target.Descriptor()->Column()->GetId(), oldId);
  EXPECT_EQ(target.Descriptor()->Column()->Length(), 40u);
  target.Descriptor()->Column()->Open();
  // With a null buffer the value goes into the field's own buffer, where GetValue finds it; the
  // result is the number of bytes read.
  EXPECT_EQ(target.ReadRecord(2, nullptr), 8u);
  EXPECT_EQ(target.GetValue(), -2);
  target.Descriptor()->Column()->Close();
}

TEST_F(FieldTest, ConvertFromMovesBlobDataIntoANewBlobFile) {
  BF_BLOB* source = Attach(new BF_BLOB("b"));
  table_->Init();
  for (const char* text : {"first", "", "third value"}) {
    source->SetReference(0);  // a BLOB of its own for each record
    source->WriteData(text, uint32_t(std::strlen(text)), 0);
    table_->AddRecord(false);
  }
  const FBL_FileId blobId = source->Descriptor()->BlobFile()->GetId();
  source->Descriptor()->Column()->Close();

  BF_BLOB target("b");
  // The target's segment size is set before the conversion, since the new BLOB file is made with
  // it.
  target.SetSegmentSize(256, false);
  target.AttachToTable(table_.get(), false);
  target.ConvertFrom(source, false);

  // The source's BLOB file left the container with its object; the new
  // one took its id (kind 7) and holds the data.
  EXPECT_EQ(source->Descriptor()->BlobFile(), nullptr);
  ASSERT_NE(target.Descriptor()->BlobFile(), nullptr);
  EXPECT_EQ(target.Descriptor()->BlobFile()->GetId(), blobId);
  // Looks under the id with -4 in place of the kind: no file may be left there once the conversion
  // is done.
  FBL_BLOBFile temp(db_.BlobContainer(), FBL_FileIdNumber(blobId),
                    FBL_FileIdHighHalf(-4, FBL_FileIdExtra(blobId)), 256);
  EXPECT_FALSE(temp.Exists());
  target.Descriptor()->Column()->Open();
  target.Descriptor()->BlobFile()->Open();
  // Reading the column gives only the reference; the length and the data then come from the BLOB
  // file, so both files must be open.
  target.ReadRecord(3, nullptr);
  std::string s(target.GetDataLength(), '\0');
  target.ReadData(s.data(), uint32_t(s.size()), 0);
  EXPECT_EQ(s, "third value");
  target.ReadRecord(1, nullptr);
  EXPECT_EQ(target.GetDataLength(), 5u);
  target.Descriptor()->BlobFile()->Close();
  target.Descriptor()->Column()->Close();
}

TEST_F(FieldTest, FailedBlobConversionKeepsTheTargetsOwnBlobFile) {
  BF_BLOB* source = Attach(new BF_BLOB("b"));
  table_->Init();
  for (const char* text : {"first", "second", "third"}) {
    source->SetReference(0);
    source->WriteData(text, uint32_t(std::strlen(text)), 0);
    table_->AddRecord(false);
  }
  // A column cut after its first record: the second read comes up short.
  FBL_EmbededFile* sourceColumn = source->Descriptor()->Column();
  sourceColumn->Open();
  // A reference takes 4 bytes, so just the first of three records is left.
  sourceColumn->SetLength(4);
  sourceColumn->Close();

  BF_BLOB target("b");
  target.AttachToTable(table_.get(), false);
  // Gives the target a BLOB file object before the conversion, so that there is one to put back
  // when it fails.
  target.CreateFileObjects(1);
  FBL_EmbededFile* own = target.Descriptor()->BlobFile();
  ASSERT_NE(own, nullptr);
  // The failure arrives as a plain int, which a handler for xFBL_Exception would not catch.
  EXPECT_THROW(target.ConvertFrom(source, false), int);

  // The target's descriptor holds its own BLOB file object again, and the
  // source keeps its files.
  EXPECT_EQ(target.Descriptor()->BlobFile(), own);
  EXPECT_EQ(source->Descriptor()->Column(), sourceColumn);
  EXPECT_NE(source->Descriptor()->BlobFile(), nullptr);
}

TEST_F(FieldTest, SortMapsAreCheckedAndDroppedByInserts) {
  BF_LONG* f = Attach(new BF_LONG("f", kFieldIndexed));
  table_->Init();
  for (int32_t v : {3, 1, 2}) {
    f->PutValue(v);
    table_->AddRecord(false);
  }
  FBL_SM* map = f->GetSortMap(true);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->Length(), 16u);
  // Without the build argument a map still comes back as long as it is valid.
  EXPECT_EQ(f->GetSortMap(false), map);  // valid: kept

  // A new key cannot be ranked in place: the map goes.
  f->PutValue(4);
  table_->AddRecord(false);
  f->IndexInsert(0, nullptr, nullptr, true);
  EXPECT_EQ(f->Descriptor()->SortMap(), nullptr);

  // A map of the wrong length is deleted; without build nothing is returned.
  map = f->GetSortMap(true);
  ASSERT_NE(map, nullptr);
  map->SetLength(8);
  while (map->IsOpen()) map->Close();
  EXPECT_EQ(f->GetSortMap(false), nullptr);
  // A new object for the same map shows that the file itself is gone, not only the descriptor's
  // pointer to it.
  FBL_SM probe(0, f);
  EXPECT_FALSE(probe.Exists());
}

TEST_F(FieldTest, NullableFlagMakesAndRemovesTheNullFile) {
  BF_LONG* f = Attach(new BF_LONG("f"));
  table_->Init();
  for (int32_t v : {1, 2, 3}) {
    f->PutValue(v);
    table_->AddRecord(false);
  }
  f->SetFlags(kFieldNullable, true);
  FBL_BitSetFile* nulls = f->Descriptor()->Nulls();
  ASSERT_NE(nulls, nullptr);
  EXPECT_TRUE(nulls->Exists());
  EXPECT_TRUE(nulls->IsOpen());
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_FALSE(f->IsNull());  // no existing record became NULL
  EXPECT_EQ(f->GetValue(), 2);
  f->SetNull(true);
  // Marks the field as changed before the update, so that the new NULL state is written with the
  // record.
  f->SetChanged(true);
  table_->UpdateRecord(true);
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_TRUE(f->IsNull());

  f->ClearFlags(kFieldNullable, true);
  EXPECT_EQ(f->Descriptor()->Nulls(), nullptr);
  // Loads the record again: the NULL mark went with its file, so record 2 counts as having a
  // value.
  ASSERT_TRUE(table_->GoToRecord(2));
  EXPECT_FALSE(f->IsNull());
}
