#include "qbx/objects/OBL_BaseObject.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_TablePTR.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/F_ID.h"

namespace {

class BaseObjectTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("b.qdb").c_str(), 4096, 3);
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }

  // A(a) <- B(b) <- C(c), children of the given kind.
  void MakeChain(uint32_t kind) {
    a_ = MakeObject(db_, "A");
    a_->CreateField("a", kTypeULong, 0, 0, nullptr);
    b_ = MakeObject(db_, "B", a_, kind);
    b_->CreateField("b", kTypeULong, 0, 0, nullptr);
    c_ = MakeObject(db_, "C", b_, kind);
    c_->CreateField("c", kTypeULong, 0, 0, nullptr);
  }

  void AddC(uint32_t a, uint32_t b, uint32_t c) {
    c_->SetBlank();
    ULong(c_, "a")->PutValue(a);
    ULong(c_, "b")->PutValue(b);
    ULong(c_, "c")->PutValue(c);
    c_->AddRecord();
  }

  OBL_DataBase db_;
  OBL_BaseObject* a_ = nullptr;
  OBL_BaseObject* b_ = nullptr;
  OBL_BaseObject* c_ = nullptr;
};

TEST_F(BaseObjectTest, NamesAndIds) {
  OBL_BaseObject* a = OBL_BaseObject::Create(&db_, nullptr, nullptr, 0, false);
  OBL_BaseObject* t = OBL_BaseObject::Create(&db_, nullptr, nullptr, 0, true);
  EXPECT_EQ(a->Id(), 1);
  EXPECT_STREQ(a->Name(), "Object 1");
  EXPECT_EQ(t->Id(), -1);
  EXPECT_STREQ(t->Name(), "Object -1");
  EXPECT_EQ(db_.FindBaseObject("OBJECT 1"), a);
  EXPECT_EQ(db_.NextObjectId(), 3);
  EXPECT_EQ(db_.NextTempObjectId(), -2);
  // A temporary object's table is a temporary table (kind -5).
  EXPECT_EQ(FBL_FileIdKind(t->OwnTable()->TableFileId()), -5);
  EXPECT_EQ(FBL_FileIdKind(a->OwnTable()->TableFileId()), 3);
}

TEST_F(BaseObjectTest, ChildrenOfAnotherKindAreRefused) {
  OBL_BaseObject* a = MakeObject(db_, "A");
  MakeObject(db_, "B", a, 2);
  try {
    OBL_BaseObject::Create(&db_, "C", a, 1, false);
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 521);
  }
  EXPECT_EQ(a->ChildCount(), 1u);
  EXPECT_EQ(db_.BaseObjectCount(), 2u);
  EXPECT_EQ(db_.FindBaseObject("C"), nullptr);
}

TEST_F(BaseObjectTest, FieldListsAndSystemFields) {
  MakeChain(1);
  c_->CreateField("sum", kTypeULong, 0, 0, "a + b");
  // Own tables: root RecID; derived RecID, TablePtr; copies TablePtr
  // except the first.
  EXPECT_EQ(a_->OwnTable()->SystemFieldCount(), 1);
  EXPECT_STREQ(a_->OwnTable()->FieldAt(1)->Name(), "RecID");
  EXPECT_EQ(c_->TableCount(), 3u);
  EXPECT_EQ(c_->OwnTable()->SystemFieldCount(), 2);
  EXPECT_STREQ(c_->OwnTable()->FieldAt(2)->Name(), "TablePtr");
  EXPECT_EQ(c_->TableAt(1)->SystemFieldCount(), 0);
  EXPECT_EQ(c_->TableAt(2)->SystemFieldCount(), 1);
  EXPECT_NE(c_->TableAt(2)->TablePtrField(), nullptr);

  EXPECT_EQ(c_->FieldCount(0), 4);
  EXPECT_EQ(c_->FieldCount(1) + c_->FieldCount(2), c_->FieldCount(0));
  EXPECT_EQ(c_->FieldCount(2), 1);
  std::unique_ptr<FBL_Array<FBL_BaseField*>> stored(c_->NewFieldList(1));
  ASSERT_EQ(stored->Count(), 3u);
  EXPECT_STREQ((*stored)[1]->Name(), "a");
  EXPECT_STREQ((*stored)[3]->Name(), "c");
  EXPECT_EQ(c_->FindField("recid"), c_->OwnTable()->RecIDField());
  EXPECT_EQ(c_->FindField("B"), c_->Field(2));
  EXPECT_EQ(c_->Field(0), nullptr);
  EXPECT_EQ(c_->Field(5), nullptr);
  EXPECT_EQ(c_->CreateField("A", kTypeULong, 0, 0, nullptr), nullptr);

  // A field added to an ancestor later shows up in the middle of the
  // derived list, grouped with its level.
  a_->CreateField("a2", kTypeULong, 0, 0, nullptr);
  EXPECT_STREQ(c_->Field(2)->Name(), "a2");
  EXPECT_STREQ(c_->Field(3)->Name(), "b");
  EXPECT_EQ(c_->Field(2)->GetOwnerObject(), c_);
}

TEST_F(BaseObjectTest, ARecordOfAThreeLevelObjectSpansTheChain) {
  MakeChain(1);
  AddC(1, 2, 3);
  AddC(10, 20, 30);
  EXPECT_EQ(a_->RecordCount(), 2u);
  EXPECT_EQ(b_->RecordCount(), 2u);
  EXPECT_EQ(c_->RecordCount(), 2u);
  ASSERT_TRUE(c_->LastRecord());
  EXPECT_EQ(ULong(c_, "a")->GetValue(), 10u);
  EXPECT_EQ(ULong(c_, "b")->GetValue(), 20u);
  EXPECT_EQ(c_->TableAt(2)->CurrentRecord(), 2u);
  EXPECT_EQ(c_->OwnTable()->TablePtrField()->GetValue(), 2u);

  // Seen from the middle level, the records added through C have their
  // root records too: the chain's pointers are one column.
  ASSERT_TRUE(b_->FirstRecord());
  EXPECT_EQ(ULong(b_, "a")->GetValue(), 1u);
  EXPECT_EQ(ULong(b_, "b")->GetValue(), 2u);

  // Moving to a record whose TablePtr is 0 leaves the parent without one.
  b_->SetBlank();
  b_->AddRecord();
  ASSERT_TRUE(b_->LastRecord());
  b_->OwnTable()->TablePtrField()->PutValue(0);
  b_->UpdateRecord();
  ASSERT_TRUE(b_->PrevRecord());
  ASSERT_TRUE(b_->LastRecord());
  EXPECT_EQ(b_->TableAt(1)->CurrentRecord(), 0u);
}

TEST_F(BaseObjectTest, DeletingThroughAKindOneChain) {
  MakeChain(1);
  AddC(1, 2, 3);
  AddC(4, 5, 6);
  // Deleting C's record deletes its B and A records.
  ASSERT_TRUE(c_->FirstRecord());
  EXPECT_TRUE(c_->DeleteRecord());
  EXPECT_EQ(a_->RecordCount(), 1u);
  EXPECT_EQ(b_->RecordCount(), 1u);
  EXPECT_EQ(c_->RecordCount(), 1u);
  // Deleting A's record goes through the first child that extends it.
  ASSERT_TRUE(a_->FirstRecord());
  EXPECT_EQ(ULong(a_, "a")->GetValue(), 4u);
  EXPECT_TRUE(a_->DeleteRecord());
  EXPECT_EQ(a_->RecordCount(), 0u);
  EXPECT_EQ(b_->RecordCount(), 0u);
  EXPECT_EQ(c_->RecordCount(), 0u);
}

TEST_F(BaseObjectTest, KindTwoKeepsTheAncestorRecords) {
  MakeChain(2);
  AddC(1, 2, 3);
  ASSERT_TRUE(c_->FirstRecord());
  EXPECT_TRUE(c_->DeleteRecord());
  EXPECT_EQ(c_->RecordCount(), 0u);
  EXPECT_EQ(b_->RecordCount(), 1u);
  EXPECT_EQ(a_->RecordCount(), 1u);
  // Deleting the root record deletes the children's records first.
  AddC(7, 8, 9);
  ASSERT_TRUE(a_->LastRecord());
  EXPECT_TRUE(a_->DeleteRecord());
  EXPECT_EQ(a_->RecordCount(), 1u);
  EXPECT_EQ(b_->RecordCount(), 1u);
  EXPECT_EQ(c_->RecordCount(), 0u);
}

TEST_F(BaseObjectTest, AnAbstractParentWithoutAChildRecordIsACorruptChain) {
  OBL_BaseObject* a = MakeObject(db_, "A");
  MakeObject(db_, "B", a, 1);
  a->SetAbstract(true);
  a->AddRecord();
  ASSERT_TRUE(a->FirstRecord());
  try {
    a->DeleteRecord();
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 523);
  }
  EXPECT_EQ(a->RecordCount(), 1u);
}

TEST_F(BaseObjectTest, UniqueFieldsAreCheckedOnEveryLevel) {
  MakeChain(1);
  a_->FindField("a")->SetFlags(kFieldUnique, true);
  AddC(1, 2, 3);
  try {
    AddC(1, 5, 6);
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 344);
  }
  EXPECT_EQ(a_->RecordCount(), 1u);
  EXPECT_EQ(c_->RecordCount(), 1u);
}

TEST_F(BaseObjectTest, DeleteFieldRemovesTheCopiesAndRenumbers) {
  MakeChain(1);
  a_->CreateField("x", kTypeULong, 0, 0, nullptr);
  a_->CreateField("y", kTypeULong, 0, 0, nullptr);
  AddC(1, 2, 3);
  ASSERT_TRUE(a_->FirstRecord());
  ULong(a_, "y")->PutValue(42);
  a_->UpdateRecord();
  a_->DeleteField(a_->FindField("x"));
  db_.SaveSchema();
  EXPECT_EQ(a_->FieldCount(0), 2);
  EXPECT_EQ(c_->FindField("x"), nullptr);
  EXPECT_EQ(c_->TableAt(1)->FieldCount(), 2u);
  db_.Close();
  db_.Open(Path("b.qdb").c_str());
  OBL_BaseObject* c = db_.FindBaseObject("C");
  ASSERT_TRUE(c->FirstRecord());
  EXPECT_EQ(ULong(c, "y")->GetValue(), 42u);
  EXPECT_EQ(ULong(c, "c")->GetValue(), 3u);
}

TEST_F(BaseObjectTest, ChangeTypeChangesTheDerivedCopiesToo) {
  MakeChain(1);
  AddC(123, 2, 3);
  FBL_BaseField* changed = a_->ChangeType(a_->FindField("a"), kTypeString, 0);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(static_cast<BF_STRING*>(changed)->MaxLength(), 20);
  for (OBL_BaseObject* o : {a_, b_, c_}) {
    SCOPED_TRACE(o->Name());
    BF_STRING* s = String(o, "a");
    ASSERT_NE(s, nullptr);  // a string object over the changed column
    EXPECT_EQ(s->MaxLength(), 20);
    ASSERT_TRUE(o->FirstRecord());
    EXPECT_STREQ(s->GetString(), "123");
  }
  try {
    a_->CreateField("blob", kTypeBLOB, 0, 0, nullptr);
    a_->ChangeType(a_->FindField("blob"), kTypeULong, 0);
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 300);
  }
  db_.Close();
  db_.Open(Path("b.qdb").c_str());
  OBL_BaseObject* c = db_.FindBaseObject("C");
  ASSERT_TRUE(c->FirstRecord());
  EXPECT_STREQ(String(c, "a")->GetString(), "123");
}

// A VarChar whose page does not fit in a block of the cache could store no
// value: the longest that fits takes a value of its full length, one more
// character is refused by CreateField and ChangeType with nothing changed.
TEST_F(BaseObjectTest, VarCharLongerThanACachePageIsRefused) {
  a_ = MakeObject(db_, "A");
  a_->CreateField("n", kTypeULong, 0, 0, nullptr);
  // Pages are 4 x length + 16 bytes rounded up to whole kilobytes.
  const uint32_t longest = (gFBL_Cache->LargestPageSize() - 16) / 4;
  ASSERT_LT(longest, 0xFFFFu);
  BF_STRING* v = static_cast<BF_STRING*>(
      a_->CreateField("v", kTypeVarChar, longest, 0, nullptr));
  ASSERT_NE(v, nullptr);
  const std::string text(longest, 'w');
  a_->SetBlank();
  v->PutString(text.c_str());
  a_->AddRecord();
  ASSERT_TRUE(a_->FirstRecord());
  EXPECT_EQ(std::strlen(v->GetString()), longest);
  for (int change = 0; change < 2; ++change) {
    SCOPED_TRACE(change ? "ChangeType" : "CreateField");
    try {
      if (change)
        a_->ChangeType(a_->FindField("n"), kTypeVarChar, longest + 1);
      else
        a_->CreateField("w", kTypeVarChar, longest + 1, 0, nullptr);
      ADD_FAILURE();
    } catch (const xFBL_Exception& e) {
      EXPECT_EQ(e.GetCode(), int32_t(kFBL_ErrBadArgument));
    }
    EXPECT_EQ(a_->FieldCount(0), 2);
    EXPECT_EQ(a_->FindField("n")->Type(), kTypeULong);
  }
}

// The longest String takes a value of its full length, open and after a
// reopen.
TEST_F(BaseObjectTest, TheLongestStringKeepsEveryCharacter) {
  a_ = MakeObject(db_, "A");
  BF_STRING* s = static_cast<BF_STRING*>(
      a_->CreateField("s", kTypeString, 0xFFFF, 0, nullptr));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->MaxLength(), 0xFFFF);
  const std::string text(0xFFFF, 's');
  for (bool asText : {false, true}) {
    a_->SetBlank();
    if (asText)
      s->SetText(text.c_str());
    else
      s->PutString(text.c_str());
    a_->AddRecord();
  }
  db_.SaveSchema();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "reopened" : "open");
    if (pass) {
      db_.Close();
      db_.Open(Path("b.qdb").c_str());
      a_ = db_.FindBaseObject("A");
      ASSERT_NE(a_, nullptr);
      s = String(a_, "s");
      ASSERT_NE(s, nullptr);
    }
    for (uint32_t r = 1; r <= 2; ++r) {
      ASSERT_TRUE(a_->GoToRecord(r));
      EXPECT_EQ(std::string(s->GetString()), text);
      std::vector<char> out(0x10000);  // the text and its NUL
      s->GetText(out.data(), static_cast<uint32_t>(out.size()));
      EXPECT_EQ(std::string(out.data()), text);
    }
  }
}

// Names a field or an object may not take are refused when it is made and
// when it is renamed, and the database still opens with the names it had:
// longer than 255 bytes, made of blanks only, or taken (without case).
TEST_F(BaseObjectTest, NamesTooLongBlankOrTakenAreRefused) {
  OBL_BaseObject* t = MakeObject(db_, "T");
  MakeObject(db_, "U");
  t->CreateField("f", kTypeULong, 0, 0, nullptr);
  t->CreateField("g", kTypeULong, 0, 0, nullptr);
  db_.SaveSchema();
  const std::string longest(255, 'n');
  struct Case {
    std::string name;
    bool forField;  // taken only among fields, or only among objects
    bool forObject;
  } refused[] = {{std::string(256, 'n'), true, true},
                 {std::string(3000, 'n'), true, true},
                 {"", true, true},
                 {"   ", true, true},
                 {" \t ", true, true},
                 {"G", true, false},
                 {"u", false, true}};
  for (const Case& c : refused) {
    SCOPED_TRACE("\"" + c.name.substr(0, 8) + "\" of " +
                 std::to_string(c.name.size()));
    if (c.forField) {
      EXPECT_THROW(t->RenameField(t->FindField("f"), c.name.c_str()),
                   xFBL_Exception);
      // A taken name gives no new field; the others are errors.
      try {
        EXPECT_EQ(t->CreateField(c.name.c_str(), kTypeULong, 0, 0, nullptr),
                  nullptr);
      } catch (const xFBL_Exception& e) {
        EXPECT_EQ(e.GetCode(), int32_t(kFBL_ErrBadArgument));
      }
    }
    if (c.forObject) {
      EXPECT_THROW(t->SetName(c.name.c_str()), xFBL_BaseException);
      if (c.name != "u") {
        EXPECT_THROW(
            OBL_BaseObject::Create(&db_, c.name.c_str(), nullptr, 0, false),
            xFBL_Exception);
      }
    }
  }
  EXPECT_STREQ(t->Name(), "T");
  EXPECT_EQ(t->FieldCount(0), 2);
  EXPECT_EQ(db_.BaseObjectCount(), 2u);
  // What may be taken: a name of 255 bytes, blanks around a word, the
  // field's or object's own name in another case.
  t->RenameField(t->FindField("g"), longest.c_str());
  t->RenameField(t->FindField("f"), " F ");
  t->RenameField(t->FindField(" F "), " f ");
  t->SetName("t");
  db_.Close();
  db_.Open(Path("b.qdb").c_str());
  t = db_.FindBaseObject("T");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->Name(), "t");
  EXPECT_NE(db_.FindBaseObject("U"), t);
  ASSERT_NE(t->FindField(longest.c_str()), nullptr);
  ASSERT_NE(t->FindField(" f "), nullptr);
  EXPECT_STREQ(t->FindField(" f ")->Name(), " f ");
}

std::string TextOf(FBL_BaseField* f) {
  if (BF_TEXT* t = dynamic_cast<BF_TEXT*>(f)) return t->GetWholeText();
  char text[64];
  f->GetText(text, sizeof text - 1);
  return text;
}

void PutTextOf(FBL_BaseField* f, const char* text) {
  if (BF_TEXT* t = dynamic_cast<BF_TEXT*>(f))
    t->PutText(text);
  else
    f->SetText(text);
}

// An index whose entries all lack a key (empty Texts and word indexes
// give none, and a NULL none) is whole: such a field, indexed and perhaps
// nullable, made beside records, leaves a database that opens, and its
// index answers afterwards.
TEST_F(BaseObjectTest, AnIndexOfEmptyValuesKeepsTheDatabaseOpenable) {
  struct Case {
    FBL_FieldType type;
    uint32_t length;
    FBL_FieldFlags flags;
  } cases[] = {{kTypeText, 0, kFieldIndexed | kFieldNullable},
               {kTypeText, 0, kFieldIndexed},
               {kTypeString, 300, kFieldIndexed},
               {kTypeVarChar, 300, kFieldIndexed | kFieldNullable},
               {kTypeString, 20, kFieldIndexed | kFieldNullable}};
  int made = 0;
  for (const Case& c : cases) {
    const std::string name = "T" + std::to_string(++made);
    SCOPED_TRACE(name + ": type " + std::to_string(c.type));
    OBL_BaseObject* o = MakeObject(db_, name.c_str());
    o->CreateField("n", kTypeULong, 0, 0, nullptr);
    o->SetBlank();
    o->AddRecord();
    FBL_BaseField* t = o->CreateField("t", c.type, c.length, 0, nullptr);
    t->SetFlags(c.flags, true);
    db_.SaveSchema();
    for (int pass = 0; pass < 3; ++pass) {
      SCOPED_TRACE(pass);
      if (pass) {
        db_.Close();
        ASSERT_NO_THROW(db_.Open(Path("b.qdb").c_str()));
        o = db_.FindBaseObject(name.c_str());
        ASSERT_NE(o, nullptr);
        t = o->FindField("t");
      }
      EXPECT_EQ(t->GetFlags() & c.flags, c.flags);
      o->SetBlank();
      if (pass == 1) PutTextOf(t, "abc");
      o->AddRecord();
      const FBL_String abc("abc");
      std::unique_ptr<FBL_BitSet> found(
          t->FindRangeText(&abc, true, &abc, true));
      EXPECT_EQ(found->GetBit(3), pass >= 1);
      EXPECT_FALSE(found->GetBit(1));
    }
  }
}

// A column changed between String, VarChar and Text keeps its values, in
// the open database and after a reopen, also beside another VarChar field
// (whose files the changed column's must not take).
TEST_F(BaseObjectTest, TextColumnsChangedKeepTheirValues) {
  const FBL_FieldType kinds[][2] = {{kTypeString, kTypeVarChar},
                                    {kTypeVarChar, kTypeString},
                                    {kTypeVarChar, kTypeText},
                                    {kTypeText, kTypeVarChar}};
  int made = 0;
  for (const auto& change : kinds) {
    for (bool other : {false, true}) {
      char name[64];
      std::snprintf(name, sizeof name, "O%d: %d to %d%s", ++made, change[0],
                    change[1], other ? " beside a VarChar" : "");
      SCOPED_TRACE(name);
      OBL_BaseObject* o = MakeObject(db_, name);
      o->CreateField("k", change[0], 8, 0, nullptr);
      if (other) o->CreateField("v", kTypeVarChar, 2000, 0, nullptr);
      const std::string wide(1500, 'w');
      for (const char* text : {"abc", "defgh"}) {
        o->SetBlank();
        PutTextOf(o->FindField("k"), text);
        if (other) String(o, "v")->PutString(wide.c_str());
        o->AddRecord();
      }
      ASSERT_NE(o->ChangeType(o->FindField("k"), change[1], 0), nullptr);
      for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "reopened" : "open");
        if (pass) {
          db_.Close();
          db_.Open(Path("b.qdb").c_str());
          o = db_.FindBaseObject(name);
          ASSERT_NE(o, nullptr);
        }
        FBL_BaseField* k = o->FindField("k");
        EXPECT_EQ(k->Type(), change[1]);
        ASSERT_TRUE(o->FirstRecord());
        EXPECT_EQ(TextOf(k), "abc");
        if (other) {
          EXPECT_EQ(String(o, "v")->GetString(), wide);
        }
        ASSERT_TRUE(o->NextRecord());
        EXPECT_EQ(TextOf(k), "defgh");
      }
    }
  }
}

TEST_F(BaseObjectTest, DropRefusesParentsAndForgetsTheObject) {
  MakeChain(1);
  AddC(1, 2, 3);
  try {
    b_->Drop();
    ADD_FAILURE();
  } catch (const xFBL_Exception& e) {
    EXPECT_EQ(e.GetCode(), 307);
  }
  EXPECT_EQ(db_.BaseObjectCount(), 3u);
  c_->Drop();
  EXPECT_EQ(b_->ChildCount(), 0u);
  EXPECT_EQ(b_->ChildKind(), 0u);
  db_.Close();
  db_.Open(Path("b.qdb").c_str());
  EXPECT_EQ(db_.BaseObjectCount(), 2u);
  EXPECT_EQ(db_.FindBaseObject("C"), nullptr);
}

TEST_F(BaseObjectTest, DeleteRecordsTakesEitherKindOfSet) {
  OBL_BaseObject* a = MakeObject(db_, "A");
  for (int i = 0; i < 5; ++i) a->AddRecord();
  FBL_ArraySet ids;
  ids.AppendRecord(2);
  ids.AppendRecord(4);
  a->DeleteRecords(&ids);
  EXPECT_EQ(a->RecordCount(), 3u);
  FBL_BitSet bits(5);
  bits.SetBit(1);
  bits.SetBit(2);  // gone already
  a->DeleteRecords(&bits);
  std::unique_ptr<FBL_BitSet> left(a->GetAllRecords());
  EXPECT_FALSE(left->GetBit(1));
  EXPECT_TRUE(left->GetBit(3));
  EXPECT_TRUE(left->GetBit(5));
  EXPECT_EQ(a->RecordCount(), 2u);
}

std::vector<uint32_t> Ids(const FBL_ArraySet* s) {
  return s ? std::vector<uint32_t>(s->Begin(), s->End())
           : std::vector<uint32_t>{};
}

TEST_F(BaseObjectTest, SortByOwnAndInheritedKeys) {
  MakeChain(1);
  AddC(3, 1, 10);  // C record 1
  AddC(1, 2, 20);  // 2
  AddC(3, 3, 30);  // 3
  AddC(2, 4, 40);  // 4
  {
    OBL_SortOrder order;
    order.AddKey(c_->FindField("c"), false);
    std::unique_ptr<FBL_ArraySet> r(c_->Sort(c_->GetAllRecords(), order));
    EXPECT_EQ(Ids(r.get()), (std::vector<uint32_t>{4, 3, 2, 1}));
  }
  {
    // A key of the root level, ties broken by a key of the middle level.
    EXPECT_FALSE(a_->FindField("a")->GetFlags() & kFieldIndexed);
    OBL_SortOrder order;
    order.AddKey(c_->FindField("a"), true);
    order.AddKey(c_->FindField("b"), false);
    FBL_ArraySet* ids = new FBL_ArraySet;
    for (uint32_t id : {1, 2, 3, 4}) ids->AppendRecord(id);
    std::unique_ptr<FBL_ArraySet> r(c_->Sort(ids, order));
    EXPECT_EQ(Ids(r.get()), (std::vector<uint32_t>{2, 4, 3, 1}));
    // Sorting made the key indexed, and the schema says so.
    EXPECT_TRUE(a_->FindField("a")->GetFlags() & kFieldIndexed);
  }
  {
    OBL_SortOrder none;
    EXPECT_EQ(c_->Sort(c_->GetAllRecords(), none), nullptr);
    OBL_SortOrder other;  // a key of another object
    other.AddKey(b_->FindField("b"), true);
    EXPECT_EQ(c_->Sort(c_->GetAllRecords(), other), nullptr);
    EXPECT_EQ(c_->Sort(nullptr, other), nullptr);
  }
  db_.Close();
  db_.Open(Path("b.qdb").c_str());
  EXPECT_TRUE(db_.FindBaseObject("A")->FindField("a")->GetFlags() &
              kFieldIndexed);
}

}  // namespace
