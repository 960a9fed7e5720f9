/*
 * Exercises base objects against real database files: record navigation, searching, sorting, field
 * type changes, detached fields and record locks. Most tests start from Items, a four-record table
 * whose record ids follow insertion order. The database owns the base objects and they own their
 * fields, so the tests hold plain pointers and delete only what is handed to them, such as sets
 * and detached fields.
 */
#include "qbx/api/QBX_BaseObject.h"

#include <cstdio>
#include <memory>
#include <string>

#include "qbx/api/ApiTestSupport.h"
#include "qbx/api/QBX_SearchTree.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"

namespace {

using BaseObjectTest = ApiTest;

// Items(n Long indexed, label String 20): records n = 5, 3, 9, 3.
struct Items {
  // The order matters: the database must be current before the base object is made, and the base
  // object before its fields, so that each joins the right owner. Create then gives them kernel
  // objects, without which AddRecord would do nothing.
  explicit Items(const std::string& path) {
    db = std::make_unique<QBX_DataBase>();
    items = new QBX_BaseObject("Items");
    n = new QBX_Long("n", 0x0001);
    label = new QBX_String("label", 20, 0xFFFF);
    db->Create(path.c_str(), 4096, 1);
    // These become record ids 1 to 4. The value 3 occurs twice, in records 2 and 4, so searches
    // and sorts meet a duplicate.
    const int32_t values[] = {5, 3, 9, 3};
    for (int32_t v : values) {
      n->SetValue(v);
      char text[16];
      std::snprintf(text, sizeof text, "L%d", v);
      label->SetValue(text);
      items->AddRecord();
    }
  }
  std::unique_ptr<QBX_DataBase> db;
  QBX_BaseObject* items;
  QBX_Long* n;
  QBX_String* label;
};

// Deleting the records of a BLOB field whose file is larger than the
// cache: freeing the last value cuts the BLOB file, and a changed block past
// its new end that the cut's own cache misses evict must not be written back
// to segments the file no longer has (error 307 before).
TEST_F(BaseObjectTest, DeletingEveryBlobRecordPastTheCache) {
  QBX_DataBase db;
  auto* t = new QBX_BaseObject("T");
  auto* blob = new QBX_BLOB("blob", 512);
  db.Create(Path("b.qdb").c_str(), 4096, 1);
  const std::string value(100, 'v');
  constexpr uint32_t kRecords = 30000;  // some 16 MB of segments, 4 MB cache
  for (uint32_t i = 0; i < kRecords; ++i) {
    t->SetBlank();
    blob->Write(value.data(), uint32_t(value.size()), 0);
    t->AddRecord();
  }
  for (uint32_t id = 1; id <= kRecords; ++id) {
    // DeleteRecord works on the current record, so each id is made current first.
    ASSERT_TRUE(t->GoToRecID(id));
    ASSERT_NO_THROW(t->DeleteRecord()) << id;
  }
  EXPECT_EQ(t->GetRecordCount(), 0u);
  // Closing is checked as well, since blocks still changed in the cache may be written at that
  // point.
  EXPECT_NO_THROW(db.Close());
}

TEST_F(BaseObjectTest, NewObjectHoldsRecIDFirstAndCutsLongNames) {
  QBX_DataBase db;
  auto* b = new QBX_BaseObject(std::string(300, 'x').c_str());
  EXPECT_EQ(255u, std::string(b->GetName()).size());
  ASSERT_EQ(1u, b->FieldArrayCount());
  EXPECT_EQ(7, b->FieldByName("recid")->GetType());
  // "RecID" is the only field so far and FieldByIndex does not count it.
  EXPECT_EQ(nullptr, b->FieldByIndex(1));
  auto* f = new QBX_Long("f");
  EXPECT_EQ(f, b->FieldByIndex(1));
  // Without a kernel object the plain operations answer neutrally.
  EXPECT_FALSE(b->FirstRecord());
  EXPECT_EQ(0u, b->GetRecordCount());
  EXPECT_EQ(nullptr, b->GetAllRecords());
}

TEST_F(BaseObjectTest, NavigationCountsAndEmptySets) {
  Items t(Path("a.qdb"));
  // The kernel counts "n" and "label"; the interface array also holds "RecID", hence 3 below.
  EXPECT_EQ(2, t.items->GetFieldCount(0));
  EXPECT_EQ(3u, t.items->FieldArrayCount());
  ASSERT_TRUE(t.items->LastRecord());
  EXPECT_EQ(4u, t.items->GetRecID());
  EXPECT_FALSE(t.items->NextRecord());
  ASSERT_TRUE(t.items->FirstRecord());
  EXPECT_FALSE(t.items->PrevRecord());
  ASSERT_TRUE(t.items->GoToRecID(3));
  EXPECT_EQ(9, t.n->GetValue());
  EXPECT_FALSE(t.items->GoToRecID(17));
  ASSERT_TRUE(t.items->LastRecord());
  // Deletes record 4, the current one, leaving three.
  EXPECT_TRUE(t.items->DeleteRecord());
  EXPECT_EQ(3u, t.items->GetRecordCount());
  std::unique_ptr<FBL_BitSet> empty(t.items->NewEmptySet());
  EXPECT_EQ(t.items->GetMaxRecID(), empty->GetBitCount());
  EXPECT_EQ(0u, empty->Count());
  t.items->DeleteAllRecords();
  EXPECT_FALSE(t.items->FirstRecord());
  EXPECT_FALSE(t.items->LastRecord());
}

TEST_F(BaseObjectTest, SearchUnitesOneGroupPerNode) {
  Items t(Path("a.qdb"));
  QBX_SearchTree tree;
  auto* a = new QBX_SearchNode;
  a->SetCondition(t.n, "3");
  a->SetCondition(t.label, "L3");
  auto* b = new QBX_SearchNode;
  b->SetCondition(t.n, ">8");
  tree.AddNode(a);
  tree.AddNode(b);
  // The first node needs both conditions and matches records 2 and 4; the second matches record 3
  // with its 9. Record 1 holds 5 and fits neither.
  std::unique_ptr<FBL_BitSet> r(t.items->Search(&tree));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(3u, r->Count());
  EXPECT_FALSE(r->GetBit(1));
  EXPECT_TRUE(r->GetBit(2));
  EXPECT_TRUE(r->GetBit(3));
  EXPECT_TRUE(r->GetBit(4));
}

TEST_F(BaseObjectTest, SortTakesTheSetOnlyWhenItSorts) {
  Items t(Path("a.qdb"));
  // A plain pointer, because a successful Sort deletes this set; a unique_ptr would delete it
  // again.
  FBL_BitSet* all = t.items->GetAllRecords();
  std::unique_ptr<FBL_ArraySet> sorted(t.items->Sort(all, t.n, 0));
  ASSERT_NE(nullptr, sorted);
  ASSERT_EQ(4u, sorted->Count());
  // Descending order puts 9 (record 3) first, then 5 (record 1). The two records holding 3 tie, so
  // their order is not checked. Indexes into the sorted set start at 0.
  EXPECT_EQ(3u, (*sorted)[0]);
  EXPECT_EQ(1u, (*sorted)[1]);
  // Sort refuses an empty set and leaves it with the caller, so here a unique_ptr is right.
  std::unique_ptr<FBL_BitSet> none(t.items->NewEmptySet());
  EXPECT_EQ(nullptr, t.items->Sort(none.get(), t.n, 1));
}

TEST_F(BaseObjectTest, ChangeTypeKeepsThePositionAndDeleteFieldRemovesIt) {
  Items t(Path("a.qdb"));
  // Deletes the field behind t.n, which must not be used from here on; d stands in its place.
  QBX_Field* d = t.items->ChangeType(t.n, 9, 0);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(d, t.items->FieldByIndex(1));
  EXPECT_EQ(9, d->GetType());
  ASSERT_TRUE(t.items->GoToRecID(3));
  // Record 3 held the integer 9, so the stored value was converted along with the type.
  EXPECT_DOUBLE_EQ(9.0, dynamic_cast<QBX_Double*>(d)->GetValue());
  t.items->DeleteField(t.label);
  EXPECT_EQ(1, t.items->GetFieldCount(0));
  EXPECT_EQ(nullptr, t.items->FieldByName("label"));
}

TEST_F(BaseObjectTest, DetachedFieldsBelongToNoArray) {
  Items t(Path("a.qdb"));
  const uint32_t before = t.items->FieldArrayCount();
  QBX_Field* copy = t.items->MakeDetachedField(t.n);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(t.items, copy->GetOwner());
  EXPECT_EQ(t.n->GetKernelField(), copy->GetKernelField());
  EXPECT_EQ(before, t.items->FieldArrayCount());
  ASSERT_TRUE(t.items->GoToRecID(3));
  // The copy reads the same kernel field, so it follows the table's current record.
  EXPECT_EQ(9, dynamic_cast<QBX_Long*>(copy)->GetValue());
  // The caller owns the copy; deleting it must leave the array and the original field as they
  // were.
  delete copy;
  EXPECT_EQ(before, t.items->FieldArrayCount());
  EXPECT_EQ(t.n, t.items->FieldByIndex(1));
}

TEST_F(BaseObjectTest, RecordLocksBelongToTheCallingThread) {
  Items t(Path("a.qdb"));
  // The lock state is 0 when free and nonzero when held; the test takes and releases the lock on
  // one thread.
  EXPECT_EQ(0, t.items->GetRecordLock(2));
  EXPECT_TRUE(t.items->LockRecord(2));
  EXPECT_NE(0, t.items->GetRecordLock(2));
  t.items->UnlockRecord(2);
  EXPECT_EQ(0, t.items->GetRecordLock(2));
}

}  // namespace
