// Fuzz target of the SQL SELECT statements of cursors: each input is one
// statement, prepared and, when it parses, executed over a small database
// whose rows are then walked. Statement errors are codes, kernel errors
// exceptions; anything else the sanitizers catch is a finding.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"

namespace {

OBL_DataBase* gDataBase = nullptr;

OBL_BaseObject* Make(const char* name) {
  OBL_BaseObject* o =
      OBL_BaseObject::Create(gDataBase, name, nullptr, 0, false);
  o->Open();
  return o;
}

// People (name, age), Cars (model, driver -> People), Other (code); a
// relation-free database with a pointer link and NULLs.
void BuildDataBase() {
  FBL_InitKernel();
  FBL_CreateCache(4u * 1024u * 1024u);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("qbx_sql_fuzz_" + std::to_string(static_cast<long>(::getpid())));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  gDataBase = new OBL_DataBase;
  gDataBase->Create((dir / "f.qdb").string().c_str(), 4096, 3);
  OBL_BaseObject* people = Make("People");
  auto* name = dynamic_cast<BF_STRING*>(
      people->CreateField("name", kTypeString, 20, 0, nullptr));
  auto* age = dynamic_cast<BF_ULONG*>(
      people->CreateField("age", kTypeULong, 0, 0, nullptr));
  age->SetFlags(kFieldNullable, true);
  OBL_BaseObject* cars = Make("Cars");
  auto* model = dynamic_cast<BF_STRING*>(
      cars->CreateField("model", kTypeString, 20, 0, nullptr));
  auto* driver = dynamic_cast<F_ObjectPTR*>(
      cars->CreateField("driver", kTypeObjectPtr,
                        reinterpret_cast<uintptr_t>(people), 0, nullptr));
  OBL_BaseObject* other = Make("Other");
  other->CreateField("code", kTypeULong, 0, 0, nullptr);
  gDataBase->SaveSchema();
  const char* names[] = {"Ann", "Bob", "Cy", "Dee"};
  for (uint32_t i = 0; i < 4; ++i) {
    people->SetBlank();
    name->PutString(names[i]);
    if (i == 2)
      age->SetNull(true);
    else
      age->PutValue(20 + i);
    people->AddRecord();
  }
  const char* models[] = {"Audi", "BMW", "Fiat", "Jeep", "Kia"};
  const uint32_t drivers[] = {1, 1, 2, 0, 4};
  for (uint32_t i = 0; i < 5; ++i) {
    cars->SetBlank();
    model->PutString(models[i]);
    driver->PutValue(drivers[i]);
    cars->AddRecord();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!gDataBase) BuildDataBase();
  const std::string text(reinterpret_cast<const char*>(data), size);
  OBL_Cursor* cursor = new OBL_Cursor(gDataBase);
  try {
    if (cursor->PrepareSQL(text.c_str()) == 0 && cursor->ExecuteSQL() == 0) {
      for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord()) {
        for (uint16_t t = 1; t <= cursor->ResultTables().Count(); ++t)
          cursor->RecordIdAt(t);
      }
      cursor->GoToRecord(cursor->RowCount() + 1);
    }
  } catch (...) {
    // Kernel errors of the searches are the caller's to report.
  }
  delete cursor;
  return 0;
}
