// Shared set-up of the SQL tests: People (name, nullable age), Garage
// (city), Cars (model, a "driver" pointer to People, a "garage" pointer to
// Garage) and Other (code, linked to nothing), with helpers that fill them
// and read a cursor's rows.
#pragma once

#include <string>
#include <vector>

#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_Parser.h"
#include "qbx/objects/ObjectsTestSupport.h"

class SqlTest : public ObjectsTest {
 protected:
  void SetUp() override {
    ObjectsTest::SetUp();
    db_.Create(Path("s.qdb").c_str(), 4096, 3);
    people_ = MakeObject(db_, "People");
    people_->CreateField("name", kTypeString, 20, 0, nullptr);
    people_->CreateField("age", kTypeULong, 0, 0, nullptr)
        ->SetFlags(kFieldNullable, true);
    garage_ = MakeObject(db_, "Garage");
    garage_->CreateField("city", kTypeString, 20, 0, nullptr);
    cars_ = MakeObject(db_, "Cars");
    cars_->CreateField("model", kTypeString, 20, 0, nullptr);
    driver_ = Pointer(cars_, "driver", people_, F_ObjectPTR::kClearPointers);
    parking_ = Pointer(cars_, "garage", garage_, F_ObjectPTR::kClearPointers);
    other_ = MakeObject(db_, "Other");
    other_->CreateField("code", kTypeULong, 0, 0, nullptr);
    db_.SaveSchema();
  }
  void TearDown() override {
    db_.Close();
    ObjectsTest::TearDown();
  }

  static F_ObjectPTR* Pointer(OBL_BaseObject* owner, const char* name,
                              OBL_BaseObject* target, uint32_t mode) {
    return dynamic_cast<F_ObjectPTR*>(
        owner->CreateField(name, kTypeObjectPtr,
                           reinterpret_cast<uintptr_t>(target), mode, nullptr));
  }

  // age 0 stands for NULL.
  void AddPerson(const char* name, uint32_t age) {
    people_->SetBlank();
    String(people_, "name")->PutString(name);
    BF_ULONG* a = ULong(people_, "age");
    if (age)
      a->PutValue(age);
    else
      a->SetNull(true);
    people_->AddRecord();
  }
  void AddCar(const char* model, uint32_t driver, uint32_t garage = 0) {
    cars_->SetBlank();
    String(cars_, "model")->PutString(model);
    driver_->PutValue(driver);
    parking_->PutValue(garage);
    cars_->AddRecord();
  }
  void AddGarage(const char* city) {
    garage_->SetBlank();
    String(garage_, "city")->PutString(city);
    garage_->AddRecord();
  }
  // People 1 Ann 30, 2 Bob 25, 3 Cy NULL, 4 Dee 30; cars 1 Audi -> 1,
  // 2 BMW -> 1, 3 Fiat -> 2, 4 Jeep -> none, 5 Kia -> 4.
  void Fill() {
    AddPerson("Ann", 30);
    AddPerson("Bob", 25);
    AddPerson("Cy", 0);
    AddPerson("Dee", 30);
    AddCar("Audi", 1);
    AddCar("BMW", 1);
    AddCar("Fiat", 2);
    AddCar("Jeep", 0);
    AddCar("Kia", 4);
  }

  // A new cursor, which the database deletes when it is closed.
  OBL_Cursor* Prepare(const char* text) {
    auto* c = new OBL_Cursor(&db_);
    c->PrepareSQL(text);
    return c;
  }
  OBL_Cursor* Run(const char* text) {
    OBL_Cursor* c = Prepare(text);
    EXPECT_EQ(c->ErrorCode(), 0u) << text;
    EXPECT_EQ(c->ExecuteSQL(), 0u) << text;
    return c;
  }
  // The record ids of every row, one per result table.
  static std::vector<std::vector<uint32_t>> Ids(OBL_Cursor* c) {
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t r = 1; r <= c->RowCount(); ++r) {
      c->GoToRecord(r);
      std::vector<uint32_t> row;
      for (uint16_t t = 1; t <= c->ResultTables().Count(); ++t)
        row.push_back(c->RecordIdAt(t));
      rows.push_back(row);
    }
    return rows;
  }
  // The text of every row: the columns' texts joined by blanks.
  static std::vector<std::string> Texts(OBL_Cursor* c) {
    std::vector<std::string> rows;
    for (bool ok = c->FirstRecord(); ok; ok = c->NextRecord()) {
      std::string line;
      for (uint32_t i = 1; i <= c->ColumnCount(); ++i) {
        char text[64] = {};
        FBL_BaseField* f = c->Column(i);
        if (f->IsNull())
          std::strcpy(text, "NULL");
        else
          f->GetText(text, sizeof text - 1);
        if (i > 1) line += ' ';
        line += text;
      }
      rows.push_back(line);
    }
    return rows;
  }

  OBL_DataBase db_;
  OBL_BaseObject* people_ = nullptr;
  OBL_BaseObject* garage_ = nullptr;
  OBL_BaseObject* cars_ = nullptr;
  OBL_BaseObject* other_ = nullptr;
  F_ObjectPTR* driver_ = nullptr;
  F_ObjectPTR* parking_ = nullptr;
};

using Rows = std::vector<std::vector<uint32_t>>;
using Lines = std::vector<std::string>;
