// SQL cursors over a small database made in the directory given as argv[1]
// (default: the current directory): Person(name, city) and Car(model, year,
// driver pointing at a Person). Runs a few SELECT statements (a join along
// the pointer, a LIKE pattern, ORDER BY with DESC and a second key, an OR
// across the tables, DISTINCT) and prints their rows; then adds a row
// through a cursor, and shows the code a malformed statement leaves.
#include <cstdio>
#include <cstring>
#include <string>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/FBL_BaseField.h"

namespace {

OBL_BaseObject* Make(OBL_DataBase& db, const char* name) {
  OBL_BaseObject* o = OBL_BaseObject::Create(&db, name, nullptr, 0, false);
  o->Open();
  return o;
}

void Add(OBL_BaseObject* o, const char* a, const char* va, const char* b,
         const char* vb, const char* c = nullptr, const char* vc = nullptr) {
  o->SetBlank();
  o->FindField(a)->SetText(va);
  o->FindField(b)->SetText(vb);
  if (c) o->FindField(c)->SetText(vc);
  o->AddRecord();
}

void Show(OBL_Cursor* cursor, const char* statement) {
  std::printf("\n%s\n", statement);
  const uint32_t code = cursor->PrepareSQL(statement);
  if (code || cursor->ExecuteSQL()) {
    std::printf("  error %u\n", cursor->ErrorCode());
    return;
  }
  std::printf("  rows: %u%s\n", cursor->RowCount(),
              cursor->IsReadOnly() ? " (read-only)" : "");
  for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord()) {
    std::printf("  ");
    for (uint32_t i = 1; i <= cursor->ColumnCount(); ++i) {
      FBL_BaseField* f = cursor->Column(i);
      char text[64] = {};
      if (f->IsNull())
        std::strcpy(text, "NULL");
      else
        f->GetText(text, sizeof text - 1);
      std::printf("%-10s", text);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string path = dir + "sql.qdb";

  FBL_InitKernel();
  FBL_CreateCache(4u * 1024u * 1024u);
  int rc = 0;
  try {
    OBL_DataBase db;
    db.Create(path.c_str(), 8192, 4);
    OBL_BaseObject* person = Make(db, "Person");
    person->CreateField("name", kTypeString, 24, 0, nullptr);
    person->CreateField("city", kTypeString, 24, 0, nullptr);
    OBL_BaseObject* car = Make(db, "Car");
    car->CreateField("model", kTypeString, 24, 0, nullptr);
    car->CreateField("year", kTypeUShort, 0, 0, nullptr);
    car->CreateField("driver", kTypeObjectPtr,
                     reinterpret_cast<uintptr_t>(person), 0, nullptr);
    db.SaveSchema();

    Add(person, "name", "Ada", "city", "Oslo");
    Add(person, "name", "Ben", "city", "Rome");
    Add(person, "name", "Cleo", "city", "Lima");
    Add(person, "name", "Dora", "city", "Oslo");
    Add(person, "name", "Emil", "city", "Rome");
    Add(car, "model", "Volvo", "year", "2012", "driver", "1");
    Add(car, "model", "Fiat", "year", "2019", "driver", "2");
    Add(car, "model", "Saab", "year", "2008", "driver", "1");
    Add(car, "model", "Kia", "year", "2021", "driver", "4");
    Add(car, "model", "Audi", "year", "2016", "driver", "5");
    Add(car, "model", "Lada", "year", "1999", "driver", "0");

    auto* cursor = new OBL_Cursor(&db);  // the database deletes it
    Show(cursor,
         "SELECT model, year, name FROM Car, Person WHERE Car.driver = "
         "Person.RecID ORDER BY name, year DESC");
    // LIKE hands its pattern to the field's pattern search.
    Show(cursor,
         "SELECT name, city FROM Person WHERE name LIKE '^[a-c]' NO_CASE "
         "ORDER BY city");
    Show(cursor,
         "SELECT model, name, city FROM Car c, Person p WHERE c.year > 2015 "
         "OR p.city = 'Oslo' ORDER BY c.year");
    // DISTINCT drops repeated neighbouring rows of the join.
    Show(cursor, "SELECT name FROM DISTINCT Person, Car");
    Show(cursor, "SELECT name FROM Person, Car WHERE model LIKE 'a' NO_CASE");

    cursor->PrepareSQL("SELECT RecID, name, city FROM Person");
    cursor->ExecuteSQL();
    cursor->SetBlank();
    cursor->Column(2)->SetText("Finn");
    cursor->Column(3)->SetText("Kyiv");
    cursor->Add();
    std::printf("\nadded through a cursor: row %u, record %u\n",
                cursor->CurrentRow(), cursor->RecordIdAt(1));
    Show(cursor, "SELECT RecID, name, city FROM Person WHERE city = 'Kyiv'");
    Show(cursor, "SELECT name FROM Person WHERE city LIKE");
    Show(cursor, "SELECT name FROM Person, Nowhere");
    db.Close();
  } catch (const xFBL_Exception& e) {
    std::printf("kernel error %d\n", e.GetCode());
    rc = 1;
  }
  FBL_DestroyCache();
  return rc;
}
