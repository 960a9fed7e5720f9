// The database tour through the kernel's programming interface alone: in
// the directory given as argv[1] (default: the current directory) it
// declares City(name, zip) and Person(name, age, born, weight, city ->
// City), creates the database, adds records, looks people up by value,
// searches by example, sorts, sums and averages (a NULL weight is left out
// of the average), follows and clears the pointer link, then closes,
// reopens without declaring anything, and lists what the stored schema
// gives back.
#include <cstdio>
#include <memory>
#include <string>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_ObjectPtr.h"
#include "qbx/api/QBX_SearchTree.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"

namespace {

// Walks the table with FirstRecord and NextRecord, so the caller's current record is lost; the
// fields are read from whichever record is current.
void List(QBX_BaseObject* object) {
  std::printf("%s: %u records\n", object->GetName(), object->GetRecordCount());
  for (bool ok = object->FirstRecord(); ok; ok = object->NextRecord()) {
    std::printf(" ");
    for (uint32_t i = 1; i <= object->FieldArrayCount(); ++i) {
      // RecID takes the first column and shifts the others by one: with a count of 5, the loop
      // prints RecID and then FieldByIndex(1) to FieldByIndex(4).
      QBX_Field* f = i == 1 ? object->FieldByName("RecID")
                            : object->FieldByIndex(uint16_t(i - 1));
      char text[64];
      f->GetValueString(text, sizeof text);
      std::printf(" %s=%s", f->GetName(), f->IsNull() ? "NULL" : text);
    }
    std::printf("\n");
  }
}

// No constructor here is told which base object a field belongs to; only the order of construction
// says so. Keep each field after its own base object and before the next one, and all of them
// before Create.
void Tour(const std::string& path) {
  QBX_DataBase db;
  auto* city = new QBX_BaseObject("City");
  auto* cname = new QBX_String("name", 30, 0xFFFF);
  auto* zip = new QBX_ULong("zip");
  auto* person = new QBX_BaseObject("Person");
  auto* name = new QBX_String("name", 30, 0xFFFF);
  auto* age = new QBX_Short("age", 0x0001);  // indexed
  auto* born = new QBX_Date("born");
  auto* weight = new QBX_Double("weight", 0x0010);  // nullable
  // The pointer needs its target object, so City has to be constructed first. The 0 is the
  // deletion mode that the end of this function relies on.
  auto* home = new QBX_ObjectPtr("city", city, 0);
  db.Create(path.c_str(), 4096, 1);
  std::printf("created %s: %u base objects, %u link, open count %u\n",
              db.GetName(), db.GetBaseObjectCount(), db.GetLinkCount(),
              db.GetOpenCount());

  const struct {
    const char* name;
    uint32_t zip;
  } cities[] = {{"Lisbon", 1100}, {"Porto", 4000}};
  // Insertion order matters: Lisbon becomes record 1 and Porto record 2, the numbers that
  // people[].city and the later calls use.
  for (const auto& c : cities) {
    cname->SetValue(c.name);
    zip->SetValue(c.zip);
    city->AddRecord();
  }
  const struct {
    const char* name;
    int16_t age;
    uint32_t year;
    double weight;  // < 0: not known
    uint32_t city;
  } people[] = {{"Ann", 41, 1984, 61.5, 1},
                {"Bob", 29, 1996, 80.0, 2},
                {"Cid", 41, 1985, -1, 1},
                {"Dee", 35, 1990, 55.5, 2}};
  for (const auto& p : people) {
    // Blanking first keeps values from carrying over: Cid's weight of -1 is never set, so it stays
    // NULL instead of repeating Bob's 80.0.
    person->SetBlank();
    name->SetValue(p.name);
    age->SetValue(p.age);
    born->SetValue(p.year, 6, 1);
    if (p.weight >= 0) weight->SetValue(p.weight);
    home->SetValue(p.city);
    person->AddRecord();
  }
  List(city);
  List(person);

  const int16_t probe = 41;
  // Equal bounds, both inclusive, turn the range search into an exact match: Ann and Cid, records
  // 1 and 3.
  std::unique_ptr<FBL_ArraySet> aged(
      age->FindRange(&probe, true, &probe, true));
  std::printf("age 41: %u people:", aged->Count());
  for (uint32_t i = 0; i < aged->Count(); ++i) {
    person->GoToRecID((*aged)[i]);
    std::printf(" %s", name->GetValue());
  }
  std::printf("\n");

  // Conditions within a node are joined by "and", the nodes by "or". Dee (35, 55.5) passes the
  // first node, Ann fails it with 61.5, and Bob comes in through the second.
  QBX_SearchTree tree;
  auto* older = new QBX_SearchNode;
  older->SetCondition(age, ">=35");
  older->SetCondition(weight, "<60");
  auto* bob = new QBX_SearchNode;
  bob->SetCondition(name, "Bob");
  tree.AddNode(older);
  tree.AddNode(bob);
  std::unique_ptr<FBL_BitSet> found(person->Search(&tree));
  std::printf("(age >= 35 and weight < 60) or name = Bob: %u people:",
              found ? found->Count() : 0);
  // The bit set is indexed by RecID, so matches print in table order; a null result counts as no
  // matches.
  for (bool ok = person->FirstRecord(); ok && found; ok = person->NextRecord())
    if (found->GetBit(person->GetRecID())) std::printf(" %s", name->GetValue());
  std::printf("\n");

  // Unlike the bit set, this array keeps the sorted order, so it is read by position.
  std::unique_ptr<FBL_ArraySet> byAge(
      person->Sort(person->GetAllRecords(), age, 0));
  std::printf("oldest first:");
  for (uint32_t i = 0; i < byAge->Count(); ++i) {
    person->GoToRecID((*byAge)[i]);
    std::printf(" %s(%d)", name->GetValue(), age->GetValue());
  }
  std::printf("\n");

  // The ages give 41 + 29 + 41 + 35 = 146, an average of 36.50.
  std::printf("sum of ages %.0f, average age %.2f, heaviest %.1f kg\n",
              QBX_Sum(age, person->GetAllRecords(), 1),
              QBX_Average(age, person->GetAllRecords(), 1),
              QBX_Max(weight, person->GetAllRecords(), 1));
  // 197.0 / 3 = 65.67; counting Cid's NULL as zero would give 49.25.
  std::printf("average weight %.2f kg over the three weights known\n",
              QBX_Average(weight, person->GetAllRecords(), 1));

  std::printf(
      "Lisbon has %u people; link \"%s\" connects City and Person: %s\n",
      home->CountLinked(city, 1, person), home->GetName(),
      home->Connects(city, person) ? "yes" : "no");
  // DeleteRecord acts on the current record, so Lisbon is selected first. Ann and Cid then lose
  // their city, while Bob and Dee still point to record 2.
  city->GoToRecID(1);
  city->DeleteRecord();
  std::printf("Lisbon deleted (mode 0 clears the pointers):\n");
  List(person);
  db.Close();
}

void Reopen(const std::string& path) {
  QBX_DataBase db;
  db.Open(path.c_str());
  // The second Open only raises the open count, so two Close calls are needed before the files are
  // released.
  db.Open(path.c_str());
  std::printf("reopened without declarations: %u base objects, open count %u\n",
              db.GetBaseObjectCount(), db.GetOpenCount());
  db.Close();
  std::printf("one close later the open count is %u and the files stay open\n",
              db.GetOpenCount());
  for (uint32_t i = 1; i <= db.GetBaseObjectCount(); ++i)
    List(db.BaseObjectByNum(i));
  // Declared as "Person": the lookup relies on names matching regardless of case.
  QBX_BaseObject* person = db.BaseObjectByName("PERSON");
  auto* p = dynamic_cast<QBX_ObjectPtr*>(person->FieldByName("city"));
  std::printf("the pointer \"%s\" targets %s again\n", p->GetName(),
              p->GetTarget() ? p->GetTarget()->GetName() : "nothing");
  db.Close();
}

}  // namespace

// The static members and the cache must exist before any database and outlast it. Each database is
// local to a function called inside the try block, so it is destroyed before the teardown even
// when an exception is thrown.
int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  const std::string path = dir + "/tour.qdb";
  QBX_InitStaticMembers();
  FBL_CreateCache(4u << 20);
  int status = 0;
  try {
    Tour(path);
    Reopen(path);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    status = 1;
  }
  FBL_DestroyCache();
  QBX_DestroyStaticMembers();
  return status;
}
