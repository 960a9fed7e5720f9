// The object layer end to end: creates a database in the directory given as
// argv[1] (default: the current directory) with a base object hierarchy,
// Person(name, age) <- Employee(salary) <- Manager(reports), adds records
// through the derived objects, deletes one through the chain, closes,
// reopens from the stored schema and lists every level. Then two linked
// base objects: Cars whose "driver" points at a Person record; deleting a
// person clears the pointers at her (deletion mode 0). Last, a search by
// example across the link and a relation of stored pairs.
#include <cstdio>
#include <memory>
#include <string>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/objects/OBL_Relation.h"
#include "qbx/objects/OBL_SearchSet.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"

namespace {

OBL_BaseObject* Make(OBL_DataBase& db, const char* name,
                     OBL_BaseObject* parent) {
  OBL_BaseObject* o = OBL_BaseObject::Create(
      &db, name, parent,
      parent ? uint32_t{OBL_BaseObject::kDeleteWholeChain} : uint32_t{0},
      false);
  o->Open();
  return o;
}

void Put(OBL_BaseObject* o, const char* field, const char* text) {
  o->FindField(field)->SetText(text);
}

void Add(OBL_BaseObject* o, const char* name, const char* age,
         const char* salary = nullptr, const char* reports = nullptr) {
  o->SetBlank();
  Put(o, "name", name);
  Put(o, "age", age);
  if (salary) Put(o, "salary", salary);
  if (reports) Put(o, "reports", reports);
  o->AddRecord();
}

bool Find(OBL_BaseObject* o, const char* name) {
  BF_STRING* field = static_cast<BF_STRING*>(o->FindField("name"));
  for (bool ok = o->FirstRecord(); ok; ok = o->NextRecord())
    if (std::string(field->GetString()) == name) return true;
  return false;
}

// Every record of an object, with every field of its chain.
void List(OBL_BaseObject* o) {
  std::printf("%s (%u records", o->Name(), o->RecordCount());
  if (o->Parent()) std::printf(", derived from %s", o->Parent()->Name());
  std::printf("):\n");
  for (bool ok = o->FirstRecord(); ok; ok = o->NextRecord()) {
    std::printf("  #%u", o->CurrentRecord());
    for (uint16_t i = 1; i <= o->FieldCount(0); ++i) {
      char text[64];
      o->Field(i)->GetText(text, sizeof text);
      std::printf("  %s=%s", o->Field(i)->Name(), text);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string path = dir + "objects.qdb";

  FBL_InitKernel();
  FBL_CreateCache(4u * 1024u * 1024u);
  int rc = 0;
  try {
    {
      OBL_DataBase db;
      db.Create(path.c_str(), 8192, 4);
      OBL_BaseObject* person = Make(db, "Person", nullptr);
      person->CreateField("name", kTypeString, 24, 0, nullptr);
      person->CreateField("age", kTypeUShort, 0, 0, nullptr);
      OBL_BaseObject* employee = Make(db, "Employee", person);
      employee->CreateField("salary", kTypeDouble, 0, 0, nullptr);
      OBL_BaseObject* manager = Make(db, "Manager", employee);
      manager->CreateField("reports", kTypeUShort, 0, 0, nullptr);
      db.SaveSchema();

      Add(person, "Ada", "36");
      Add(employee, "Ben", "29", "4200.5");
      Add(employee, "Cleo", "41", "5100");
      Add(manager, "Dora", "52", "7300", "2");
      Add(manager, "Emil", "47", "6900", "5");
      std::printf("added through each level:\n");
      for (OBL_BaseObject* o : {person, employee, manager}) List(o);

      // Deleting Cleo through Person goes down the chain to her Employee
      // record; deleting Emil through Manager takes his ancestor records.
      if (Find(person, "Cleo")) person->DeleteRecord();
      if (Find(manager, "Emil")) manager->DeleteRecord();
      std::printf(
          "\nafter deleting Cleo (as a Person) and Emil (as a "
          "Manager):\n");
      for (OBL_BaseObject* o : {person, employee, manager}) List(o);
      db.Close();
    }
    {
      OBL_DataBase db;
      db.Open(path.c_str());
      std::printf("\nafter reopening (%u base objects in the schema):\n",
                  db.BaseObjectCount());
      for (uint32_t i = 1; i <= db.BaseObjectCount(); ++i)
        List(db.BaseObjectAt(i));

      OBL_BaseObject* person = db.FindBaseObject("Person");
      OBL_BaseObject* cars = Make(db, "Car", nullptr);
      cars->CreateField("plate", kTypeString, 12, 0, nullptr);
      auto* driver = static_cast<F_ObjectPTR*>(cars->CreateField(
          "driver", kTypeObjectPtr, reinterpret_cast<uintptr_t>(person),
          F_ObjectPTR::kClearPointers, nullptr));
      db.SaveSchema();
      const char* plates[3] = {"B-AD 1", "B-EN 2", "D-OR 3"};
      const char* drivers[3] = {"Ada", "Ben", "Ada"};
      for (int i = 0; i < 3; ++i) {
        Find(person, drivers[i]);
        cars->SetBlank();
        Put(cars, "plate", plates[i]);
        driver->PutValue(person->CurrentRecord());
        cars->AddRecord();
      }
      std::printf(
          "\nCar.driver points at Person (link of kind %u, %u "
          "link(s) in the schema):\n",
          driver->Kind(), db.LinkCount());
      List(cars);
      Find(person, "Ada");
      std::printf("cars driven by Ada: %u\n",
                  driver->CountLinked(person, person->CurrentRecord(), cars));
      person->DeleteRecord();
      std::printf("after deleting Ada:\n");
      List(cars);
      db.Close();
    }
    {
      OBL_DataBase db;
      db.Open(path.c_str());
      std::printf("\nreopened again, the link read from the schema:\n");
      for (uint32_t i = 1; i <= db.LinkCount(); ++i) {
        OBL_Link* l = db.LinkAt(i);
        std::printf("  %s: %s -> %s\n", l->Name(), l->BranchObject(1)->Name(),
                    l->BranchObject(2) ? l->BranchObject(2)->Name() : "none");
      }
      List(db.FindBaseObject("Car"));

      // Query by example: cars whose plate starts with "D" OR whose driver
      // is older than 25 (a condition on the linked Person).
      OBL_BaseObject* person = db.FindBaseObject("Person");
      OBL_BaseObject* car = db.FindBaseObject("Car");
      OBL_SearchSet search(car);
      search.Group(1)->SetCondition(car->FindField("plate"), "D");
      auto* older = new OBL_SearchGroup;
      older->SetCondition(person->FindField("age"), "> 25");
      search.AddGroup(older);
      std::unique_ptr<FBL_BitSet> found(car->Search(&search));
      std::printf("cars with a plate from D, or driven by someone over 25:");
      for (uint32_t id = 1; found && id <= found->GetBitCount(); ++id)
        if (found->GetBit(id)) std::printf(" #%u", id);
      std::printf("\n");

      // A relation of stored pairs: who mentors whom among the people.
      auto* mentors = new OBL_BinRelation(&db, "Mentors");
      mentors->AddBranch(person, 0, 0, false);
      mentors->AddBranch(person, 0, 0, false);
      mentors->AfterRead();
      db.SaveSchema();
      Find(person, "Dora");
      const uint32_t dora = person->CurrentRecord();
      Find(person, "Ben");
      const uint32_t ben = person->CurrentRecord();
      mentors->Link({dora, ben});
      std::printf("relation %s: Dora mentors %u, the same pair again: %s\n",
                  mentors->Name(), mentors->CountLinked(person, dora, person),
                  mentors->Link({dora, ben}) ? "linked" : "refused");
      db.Close();
    }
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    rc = 1;
  } catch (int code) {
    std::fprintf(stderr, "kernel error %d\n", code);
    rc = 1;
  }
  FBL_DestroyCache();
  FBL_ShutdownKernel();
  return rc;
}
