// A round trip through the physical database: creates a four-file database
// in the directory given as argv[1] (default: the current directory) with
// one table of number, Boolean and date fields, adds, updates, deletes and
// navigates records, prints them, closes, reopens and prints them again.
#include <cstdio>
#include <memory>
#include <string>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_Types.h"
#include "qbx/foundation/FBL_ValueText.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_DateTime.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_Table.h"

namespace {

constexpr uint64_t kTableId = FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0));

// The table and its fields. The schema layer is not part of this demo, so
// the same field objects are made again, in the same order, after reopening;
// their files are found by their ids.
struct People {
  explicit People(FBL_DataBase& db) : table(&db, kTableId) {
    age = Add(new BF_SHORT("age"));
    weight = Add(new BF_DOUBLE("weight", kFieldNullable));
    member = Add(new BF_BOOL("member"));
    born = Add(new BF_DATE("born"));
    table.Init();
  }

  template <class F>
  F* Add(F* f) {
    f->AttachToTable(&table, true);
    return f;
  }

  void Set(int16_t a, const char* w, bool m, const char* b) {
    age->PutValue(a);
    if (w)
      weight->SetText(w);
    else
      weight->SetNull(true);
    member->PutValue(m);
    born->SetText(b);
  }

  void Print(const char* title) {
    std::printf("%s: %u records, last id %u\n", title, table.RecordCount(),
                table.LastRecordId());
    for (bool ok = table.FirstRecord(); ok; ok = table.NextRecord()) {
      char a[16], w[64], m[8], b[16];
      age->GetText(a, sizeof a);
      weight->GetText(w, sizeof w);
      member->GetText(m, sizeof m);
      born->GetText(b, sizeof b);
      std::printf("  #%u  age %-3s weight %-6s member %s born %s\n",
                  table.CurrentRecord(), a, w[0] ? w : "NULL", m, b);
    }
  }

  FBL_Table table;
  BF_SHORT* age;
  BF_DOUBLE* weight;
  BF_BOOL* member;
  BF_DATE* born;
};

void UseIsoDates(FBL_DataBase& db) {
  DateFormatSettings& s = db.DateSettings();
  s.order = 2;
  s.dateSeparator = '-';
  s.timeSeparator = ':';
  s.Set(1900, 2000, 20);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string path = dir + "demo.qdb";

  FBL_InitKernel();
  FBL_CreateCache(4u * 1024u * 1024u);
  int rc = 0;
  try {
    {
      FBL_DataBase db;
      db.Create(path.c_str(), 8192, 4);
      UseIsoDates(db);
      {
        People p(db);
        p.Set(34, "71.5", true, "1990-05-17");
        p.table.AddRecord(false);
        p.Set(27, nullptr, false, "1997-11-02");
        p.table.AddRecord(false);
        p.Set(51, "88.25", true, "1973-01-30");
        p.table.AddRecord(false);
        p.Set(19, "60", false, "2005-08-09");
        p.table.AddRecord(false);
        p.Print("after adding");

        p.table.GoToRecord(2);
        p.weight->SetText("65.75");
        p.member->PutValue(true);
        p.table.UpdateRecord(true);
        p.table.GoToRecord(3);
        p.table.DeleteRecord(false);
        p.Print("after updating #2 and deleting #3");

        p.table.LastRecord();
        std::printf("last record: #%u\n", p.table.CurrentRecord());
        p.table.PrevRecord();
        std::printf("previous: #%u\n", p.table.CurrentRecord());
        p.table.Flush();
      }
      db.Close();
    }
    {
      FBL_DataBase db;
      db.Open(path.c_str());
      UseIsoDates(db);
      {
        People p(db);
        p.Print("after reopening");
      }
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
