#include "qbx/objects/OBL_ObjectTable.h"

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include <cstdio>
#include <string>
#include <vector>

#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/BF_TablePTR.h"

namespace {

class ObjectTableTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("t.qdb").c_str(), 4096, 2);
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  OBL_DataBase db_;
};

TEST_F(ObjectTableTest, ChangeTypeDefaultsAndKeepsTheColumnsPlace) {
  OBL_BaseObject* o = MakeObject(db_, "A");
  FBL_BaseField* n = o->CreateField("n", kTypeULong, 0, 0, nullptr);
  FBL_BaseField* m = o->CreateField("m", kTypeULong, 0, 0, nullptr);
  ULong(o, "n")->PutValue(7);
  o->AddRecord();
  OBL_ObjectTable* t = o->OwnTable();
  EXPECT_EQ(t->ChangeType(n, kTypeULong, 0), n);  // same type: unchanged
  FBL_BaseField* s = t->ChangeType(n, kTypeString, 0);
  EXPECT_EQ(t->FieldAt(2), s);
  EXPECT_EQ(static_cast<BF_STRING*>(s)->MaxLength(), 20);
  FBL_BaseField* b = t->ChangeType(m, kTypeBLOB, 0);
  EXPECT_EQ(static_cast<BF_BLOB*>(b)->SegmentSize(), 10240u);
  EXPECT_EQ(b->Descriptor()->Type(), kTypeBLOB);
  ASSERT_TRUE(t->FirstRecord());
  EXPECT_STREQ(static_cast<BF_STRING*>(s)->GetString(), "7");
}

TEST_F(ObjectTableTest, ACopyWithoutAChildKeepsTheSystemFieldsItHas) {
  OBL_BaseObject* a = MakeObject(db_, "A");
  OBL_BaseObject* b = MakeObject(db_, "B", a, 1);
  b->CreateField("x", kTypeULong, 0, 0, nullptr);
  std::unique_ptr<OBL_ObjectTable> copy(b->OwnTable()->CopyForChild(nullptr));
  EXPECT_EQ(copy->SystemFieldCount(), 2);
  EXPECT_NE(copy->RecIDField(), nullptr);
  EXPECT_EQ(copy->TablePtrField()->Descriptor(),
            b->OwnTable()->TablePtrField()->Descriptor());
  EXPECT_EQ(copy->FieldCount(), 3u);
  EXPECT_EQ(copy->TableFileId(), b->OwnTable()->TableFileId());
  EXPECT_EQ(b->TableCount(), 2u);  // not entered into B's chain
}

// ---------------------------------------------------------------------------
// ChangeType of every kind of column into every other: each record's value
// is converted on its own, whatever its neighbours hold.

std::string TextOf(FBL_BaseField* f) {
  if (BF_TEXT* t = dynamic_cast<BF_TEXT*>(f)) return t->GetWholeText();
  char text[128] = {0};
  f->GetText(text, sizeof text - 1);
  return text;
}

const FBL_FieldType kConverted[] = {
    kTypeBool,  kTypeByte, kTypeShort,  kTypeLong,    kTypeDouble,
    kTypeLLong, kTypeDate, kTypeString, kTypeVarChar, kTypeText};

// The values a column of each kind gets: 0 something, 1 empty (zero,
// false, "" or NULL), 2 something else.
enum Value { kOne, kEmpty, kTwo };

void PutValueOf(FBL_BaseField* f, Value v, bool nullable) {
  if (v == kEmpty && nullable) return;  // left NULL by SetBlank
  const char* text = v == kOne ? "12" : v == kTwo ? "345" : "";
  switch (f->Type()) {
    case kTypeBool:
      static_cast<BF_BOOL*>(f)->PutValue(v != kEmpty);
      return;
    case kTypeByte:
    case kTypeShort:
    case kTypeLong:
    case kTypeDouble:
    case kTypeLLong:
      f->SetText(v == kOne ? "12" : v == kTwo ? "34" : "0");
      return;
    case kTypeDate:
      // 15 March 2004 and 31 December 1999, packed.
      dynamic_cast<BF_LONG*>(f)->PutValue(v == kOne ? (2004 << 9 | 3 << 5 | 15)
                                          : v == kTwo
                                              ? (1999 << 9 | 12 << 5 | 31)
                                              : 0);
      return;
    case kTypeText:
      static_cast<BF_TEXT*>(f)->PutText(text);
      return;
    default:
      static_cast<BF_STRING*>(f)->PutString(text);
  }
}

struct Converted {
  std::string text;
  bool isNull;
};

// One object per source kind, with one column of that kind per target
// kind, holding the values given; every column then changed to its target.
class ConversionTable {
 public:
  ConversionTable(OBL_DataBase& db, const std::string& name,
                  FBL_FieldType source, bool nullable,
                  const std::vector<Value>& values)
      : name_(name) {
    OBL_BaseObject* o = MakeObject(db, name.c_str());
    for (FBL_FieldType target : Targets()) {
      FBL_BaseField* f = o->CreateField(
          ColumnName(target).c_str(), source,
          source == kTypeString || source == kTypeVarChar ? 30 : 0, 0, nullptr);
      if (nullable) f->SetFlags(kFieldNullable, true);
    }
    for (Value v : values) {
      o->SetBlank();
      for (FBL_FieldType target : Targets())
        PutValueOf(o->FindField(ColumnName(target).c_str()), v, nullable);
      o->AddRecord();
    }
    for (FBL_FieldType target : Targets()) {
      FBL_BaseField* f = o->FindField(ColumnName(target).c_str());
      if (target != source) o->ChangeType(f, target, 30);
    }
  }

  static std::vector<FBL_FieldType> Targets() {
    std::vector<FBL_FieldType> t(std::begin(kConverted), std::end(kConverted));
    t.push_back(kTypeObjectPtr);
    return t;
  }
  static std::string ColumnName(FBL_FieldType target) {
    return "to" + std::to_string(target);
  }

  Converted At(OBL_DataBase& db, FBL_FieldType target, uint32_t record) {
    OBL_BaseObject* o = db.FindBaseObject(name_.c_str());
    EXPECT_TRUE(o->GoToRecord(record));
    FBL_BaseField* f = o->FindField(ColumnName(target).c_str());
    EXPECT_EQ(f->Type(), target);
    return {TextOf(f), f->IsNull()};
  }

  // An update of every record and a new record, flushed.
  void Write(OBL_DataBase& db) {
    OBL_BaseObject* o = db.FindBaseObject(name_.c_str());
    for (uint32_t r = 1; r <= o->RecordCount(); ++r) {
      ASSERT_TRUE(o->GoToRecord(r));
      o->UpdateRecord();
    }
    o->SetBlank();
    o->AddRecord();
    o->Flush();
    o->DeleteRecord();
    o->Flush();
  }

 private:
  std::string name_;
};

TEST_F(ObjectTableTest, ChangeTypeConvertsEachRecordOnItsOwn) {
  const std::vector<Value> records = {kOne, kEmpty, kTwo, kEmpty};
  for (FBL_FieldType source : kConverted) {
    for (bool nullable : {false, true}) {
      if (nullable && source == kTypeBool) continue;
      const std::string name = std::to_string(source) + (nullable ? "n" : "");
      SCOPED_TRACE(name);
      // A database of its own for each kind of source.
      db_.Close();
      const std::string path = Path(name + ".qdb");
      db_.Create(path.c_str(), 4096, 2);
      ConversionTable all(db_, name, source, nullable, records);
      std::unique_ptr<ConversionTable> alone[3];  // each value by itself
      for (Value v : {kOne, kEmpty, kTwo})
        alone[v].reset(new ConversionTable(db_, name + "_" + std::to_string(v),
                                           source, nullable, {v}));
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "reopened" : "open");
        if (pass) {
          db_.Close();
          db_.Open(path.c_str());
        }
        for (FBL_FieldType target : ConversionTable::Targets()) {
          SCOPED_TRACE("to " + std::to_string(target));
          for (uint32_t r = 1; r <= records.size(); ++r) {
            SCOPED_TRACE("record " + std::to_string(r));
            const Value v = records[r - 1];
            const Converted got = all.At(db_, target, r);
            const Converted single = alone[v]->At(db_, target, 1);
            EXPECT_EQ(got.text, single.text);
            EXPECT_EQ(got.isNull, single.isNull);
            // Nonzero is true and zero false, both ways.
            if (target == kTypeBool) {
              EXPECT_EQ(got.text, v == kEmpty ? "0" : "1");
            }
            if (source == kTypeBool && target != kTypeObjectPtr &&
                target != kTypeDate) {
              EXPECT_EQ(got.text, v == kEmpty ? "0" : "1");
            }
            // An empty text stays empty; a NULL stays NULL where the new
            // type has NULLs.
            const bool textual = source == kTypeString ||
                                 source == kTypeVarChar || source == kTypeText;
            const bool toText = target == kTypeString ||
                                target == kTypeVarChar || target == kTypeText;
            if (v == kEmpty && toText && (textual || nullable)) {
              EXPECT_EQ(got.text, "");
            }
            // (An empty Text is a NULL one.)
            if (v == kEmpty && target != kTypeBool &&
                target != kTypeObjectPtr) {
              EXPECT_EQ(got.isNull,
                        nullable || (textual && target == kTypeText));
            }
          }
        }
        all.Write(db_);
      }
    }
  }
}

// After ChangeType the column takes new values at once and its values read
// back whether or not the cache still holds them, open and after a
// reopen: a String too long for a cache page (by ChangeType and by a new
// maximum length), an object pointer, Byte and Boolean columns that had
// an index.
TEST_F(ObjectTableTest, AChangedColumnIsReadyAtOnceAndAfterAReopen) {
  struct Case {
    FBL_FieldType from;
    bool indexed;
    FBL_FieldType to;
    uint32_t parameter;
    const char* seven;  // 7 in the new type, "" for no check
  } cases[] = {{kTypeLong, false, kTypeString, 52000, "7"},
               {kTypeString, true, kTypeString, 60000, "7"},
               {kTypeString, true, kTypeString, 10, "7"},
               {kTypeVarChar, true, kTypeVarChar, 10, "7"},
               {kTypeLong, false, kTypeObjectPtr, 0, ""},
               {kTypeLong, true, kTypeByte, 0, "7"},
               {kTypeString, true, kTypeByte, 0, "7"},
               {kTypeLong, true, kTypeBool, 0, "1"},
               {kTypeString, false, kTypeShort, 0, "7"}};
  int made = 0;
  for (const Case& c : cases) {
    char name[16], trace[64];
    std::snprintf(name, sizeof name, "O%d", ++made);
    std::snprintf(trace, sizeof trace, "%s: %d to %d%s", name, c.from, c.to,
                  c.indexed ? " indexed" : "");
    SCOPED_TRACE(trace);
    OBL_BaseObject* o = MakeObject(db_, name);
    FBL_BaseField* f = o->CreateField("f", c.from, 20, 0, nullptr);
    if (c.indexed) f->SetFlags(kFieldIndexed, true);
    // A third record holds the first one's value: the index must hold
    // the old value of the first when it is updated.
    for (const char* text : {"7", "9", "7"}) {
      o->SetBlank();
      f->SetText(text);
      o->AddRecord();
    }
    if (c.from == c.to)
      static_cast<BF_STRING*>(f)->SetMaxLength(
          static_cast<uint16_t>(c.parameter));
    else
      ASSERT_NE(o->ChangeType(f, c.to, c.parameter), nullptr);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass ? "reopened" : "open");
      if (pass) {
        db_.Close();
        db_.Open(Path("t.qdb").c_str());
        o = db_.FindBaseObject(name);
      }
      FBL_BaseField* g = o->FindField("f");
      ASSERT_EQ(g->Type(), c.to);
      EXPECT_TRUE(g->Descriptor()->Column()->IsOpen());
      ASSERT_TRUE(o->GoToRecord(2));
      if (*c.seven) {
        EXPECT_EQ(TextOf(g), c.to == kTypeBool ? "1" : "9");
      }
      ASSERT_TRUE(o->FirstRecord());
      if (*c.seven) {
        EXPECT_EQ(TextOf(g), pass ? "0" : c.seven);  // set to 0 below
      }
      if (c.to == kTypeObjectPtr) {
        o->UpdateRecord();
        o->SetBlank();
        o->AddRecord();
      } else {
        g->SetText("0");
        o->UpdateRecord();
        o->SetBlank();
        g->SetText("7");
        o->AddRecord();
        // The index (where there is one) holds the values as they are now.
        if (c.to != kTypeBool && (g->GetFlags() & kFieldIndexed)) {
          const FBL_String seven("7");
          std::unique_ptr<FBL_BitSet> found(
              g->FindRangeText(&seven, true, &seven, true));
          EXPECT_FALSE(found->GetBit(1));
          EXPECT_TRUE(found->GetBit(3));
          EXPECT_TRUE(found->GetBit(o->OwnTable()->LastRecordId()));
        }
      }
      o->Flush();
    }
  }
}

}  // namespace
