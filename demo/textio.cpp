// Delimited text out of and into a database, in the directory given as
// argv[1] (default: the current directory): a database textio.qdb with
// Item(name, qty, note) gets a few records (a NULL, quotes, a comma and a
// line break inside values), which are exported to items.csv and items.txt
// (tab-delimited) with their progress; the CSV file is printed and then
// imported into Item of a new database textio-copy.qdb, whose records are
// printed beside the originals.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileWin.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/FBL_TextExporter.h"
#include "qbx/objects/FBL_TextImporter.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/FBL_BaseField.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// Keeps the bare label pointer, so the text must outlive the printer; the callers here pass string
// literals.
class Printer : public FBL_TaskObserver {
 public:
  explicit Printer(const char* what) : what_(what) {}
  void Progress(uint16_t percent) override {
    std::printf("  %s progress %u\n", what_, percent);
  }

 private:
  const char* what_;
};

// Builds the same Item in either database. The returned order name, qty, note matters: callers
// index the list by number, and export and import both add fields in this order, which pairs each
// column with its field.
std::vector<FBL_BaseField*> MakeItem(OBL_DataBase& db) {
  OBL_BaseObject* o = OBL_BaseObject::Create(&db, "Item", nullptr, 0, false);
  o->Open();
  std::vector<FBL_BaseField*> f;
  f.push_back(o->CreateField("name", kTypeString, 24, 0, nullptr));
  f.push_back(o->CreateField("qty", kTypeULong, 0, 0, nullptr));
  f.push_back(o->CreateField("note", kTypeText, 0, 0, nullptr));
  // qty and note must accept NULL because the second sample record leaves both unset. The flags
  // are set before SaveSchema so that they belong to the schema being saved.
  f[1]->SetFlags(kFieldNullable, true);
  f[2]->SetFlags(kFieldNullable, true);
  db.SaveSchema();
  return f;
}

// Steps the table through its records and reads each field at the current one, so the table is
// left at a different position than before. An empty table prints just the title.
void Print(const char* title, const std::vector<FBL_BaseField*>& f) {
  std::printf("%s\n", title);
  FBL_Table* t = f[0]->GetTable();
  for (bool ok = t->FirstRecord(); ok; ok = t->NextRecord()) {
    std::printf("  %u:", t->CurrentRecord());
    for (FBL_BaseField* field : f) {
      std::string text = "NULL";
      if (!field->IsNull()) {
        // A text field has no length limit declared in MakeItem, so it is fetched whole, while
        // name and qty go through a small fixed buffer.
        if (auto* note = dynamic_cast<BF_TEXT*>(field)) {
          text = note->GetWholeText();
        } else {
          char buf[64] = {};
          // The buffer starts zeroed and its last byte is held back, so the text always ends in a
          // NUL; name, declared with 24, fits easily.
          field->GetText(buf, sizeof buf - 1);
          text = buf;
        }
      }
      // Each line break becomes a backslash and an n, which keeps a record on one output line. The
      // next pass looks at the n, so the replacement is not matched again.
      for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') text.replace(i, 1, "\\n");
      std::printf(" [%s]", text.c_str());
    }
    std::printf("\n");
  }
}

void Export(const std::vector<FBL_BaseField*>& f, const std::string& path,
            uint8_t fieldDelimiter, const char* what) {
  FBL_Table* t = f[0]->GetTable();
  auto* set = new FBL_ArraySet();
  // Record ids start at 1 and the last one is included, so the three sample records give 1, 2, 3.
  for (uint32_t id = 1; id <= t->LastRecordId(); ++id) set->AppendRecord(id);
  FBL_TextExporter e(set, true, new FBL_FileWin(path.c_str()), true,
                     fieldDelimiter, '\n', nullptr);
  for (FBL_BaseField* field : f) e.AddField(field);
  Printer p(what);
  // The observer lives on the stack, hence false: the exporter must not delete it, unlike the set
  // and the file created with new above.
  e.SetObserver(&p, false);
  e.Execute();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : ".";
  // File names are appended directly, so "out" must become "out/", while "out/" stays as it is. An
  // empty argument gets no separator and also means the current directory.
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  const std::string csv = dir + "items.csv";

  FBL_InitKernel();
  // The cache has to exist before a database is opened and outlive both of them. They are local to
  // the try block, so they are gone before FBL_DestroyCache on the error path too.
  FBL_CreateCache(4u * 1024u * 1024u);
  int rc = 0;
  try {
    OBL_DataBase db;
    db.Create((dir + "textio.qdb").c_str(), 8192, 4);
    std::vector<FBL_BaseField*> f = MakeItem(db);
    // In this table a qty of 0 and a null note both stand for NULL, so a real quantity of zero
    // cannot be written here.
    struct {
      const char* name;
      uint32_t qty;
      const char* note;
    } rows[] = {{"bolt", 120, "M6, zinc"},
                {"nut \"hex\"", 0, nullptr},
                {"washer", 75, "two lines:\nflat and spring"}};
    for (const auto& r : rows) {
      // SetBlank clears the values left from the previous row, then the fields are filled, and
      // AddRecord stores them; the order must stay.
      f[0]->GetOwnerObject()->SetBlank();
      f[0]->SetText(r.name);
      if (r.qty)
        f[1]->SetText(std::to_string(r.qty).c_str());
      else
        f[1]->SetNull(true);
      if (r.note)
        static_cast<BF_TEXT*>(f[2])->PutText(r.note);
      else
        f[2]->SetNull(true);
      f[0]->GetOwnerObject()->AddRecord();
    }
    Print("records of textio.qdb:", f);

    std::printf("\nexport to items.csv\n");
    Export(f, csv, ',', "export");
    std::printf("export to items.txt (tab)\n");
    Export(f, dir + "items.txt", '\t', "export");
    {  // closed again before the import opens the file exclusively
      std::ifstream in(csv, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      std::printf("items.csv:\n%s", bytes.str().c_str());
    }

    OBL_DataBase copy;
    copy.Create((dir + "textio-copy.qdb").c_str(), 8192, 4);
    std::vector<FBL_BaseField*> g = MakeItem(copy);
    std::printf("\nimport items.csv into textio-copy.qdb\n");
    {
      // The delimiters must be those the CSV export used, a comma between fields and a line break
      // between records.
      FBL_TextImporter im(new FBL_FileWin(csv.c_str()), true, ',', '\n',
                          nullptr);
      // Prepare comes first, as the readiness test and the number of values per record depend on
      // it. A file that is not ready leaves through the handler below with exit code 1.
      im.Prepare();
      if (!im.IsReady()) throw xFBL_Exception(307, "items.csv is not ready");
      std::printf("  values per record: %u\n", im.ValuesPerRecord());
      for (FBL_BaseField* field : g) im.AddField(field);
      Printer p("import");
      im.SetObserver(&p, false);
      im.Execute();
    }
    Print("records of textio-copy.qdb:", g);
    copy.Close();
    db.Close();
  } catch (const xFBL_Exception& e) {
    std::printf("kernel error %d\n", e.GetCode());
    rc = 1;
  }
  FBL_DestroyCache();
  return rc;
}
