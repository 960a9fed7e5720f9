// Shared set-up of the text export and import tests: a database with one
// object "Items" of a string (name, 40), a nullable ULong (n) and a text
// field (memo), helpers that add and read records, write and read whole
// files, and an observer that records what a task tells it.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/foundation/FBL_Task.h"
#include "qbx/objects/ObjectsTestSupport.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_Table.h"

class RecordingObserver : public FBL_TaskObserver {
 public:
  void Progress(uint16_t percent) override {
    seen.push_back(percent);
    if (stopAt && percent == stopAt && task) task->SetState(3);
  }
  std::vector<uint16_t> seen;
  uint16_t stopAt = 0;
  FBL_Task* task = nullptr;
};

// The fields of an object made by TextFileTest::MakeItems.
struct ItemFields {
  OBL_BaseObject* object = nullptr;
  BF_STRING* name = nullptr;
  BF_ULONG* n = nullptr;
  BF_TEXT* memo = nullptr;
};

class TextFileTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("t.qdb").c_str(), 4096, 3);
    ItemFields f = MakeItems("Items");
    items_ = f.object;
    name_ = f.name;
    n_ = f.n;
    memo_ = f.memo;
  }
  ItemFields MakeItems(const char* name) {
    ItemFields f;
    f.object = MakeObject(db_, name);
    f.name = dynamic_cast<BF_STRING*>(
        f.object->CreateField("name", kTypeString, 40, 0, nullptr));
    f.n = dynamic_cast<BF_ULONG*>(
        f.object->CreateField("n", kTypeULong, 0, 0, nullptr));
    f.n->SetFlags(kFieldNullable, true);
    f.memo = dynamic_cast<BF_TEXT*>(
        f.object->CreateField("memo", kTypeText, 0, 0, nullptr));
    f.memo->SetFlags(kFieldNullable, true);
    db_.SaveSchema();
    return f;
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }
  // n 0 and a null memo stand for NULL.
  void Add(const std::string& name, uint32_t n, const char* memo) {
    items_->SetBlank();
    name_->PutString(name.c_str());
    if (n)
      n_->PutValue(n);
    else
      n_->SetNull(true);
    if (memo)
      memo_->PutText(memo);
    else
      memo_->SetNull(true);
    items_->AddRecord();
  }
  FBL_Table* Table() const { return name_->GetTable(); }
  // Every record as "name|n|memo", NULL written as "~".
  std::vector<std::string> Records() {
    return Records({items_, name_, n_, memo_});
  }
  static std::vector<std::string> Records(const ItemFields& f) {
    std::vector<std::string> out;
    FBL_Table* t = f.name->GetTable();
    for (bool ok = t->FirstRecord(); ok; ok = t->NextRecord()) {
      char n[16] = {};
      f.n->GetText(n, 15);
      out.push_back(std::string(f.name->GetString()) + "|" +
                    (f.n->IsNull() ? "~" : n) + "|" +
                    (f.memo->IsNull() ? "~" : f.memo->GetWholeText()));
    }
    return out;
  }
  FBL_ArraySet* AllIds() {
    auto* s = new FBL_ArraySet();
    FBL_Table* t = Table();
    for (uint32_t id = 1; id <= t->LastRecordId(); ++id) s->AppendRecord(id);
    return s;
  }

  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  OBL_DataBase db_;
  OBL_BaseObject* items_ = nullptr;
  BF_STRING* name_ = nullptr;
  BF_ULONG* n_ = nullptr;
  BF_TEXT* memo_ = nullptr;
};
