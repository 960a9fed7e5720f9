// The database when the disk fails under it: each write-type system call of
// a workload with several flushes fails in turn, once (an I/O error) or from
// then on (a full disk), in the one-file and the four-file layout. For every
// n the failure must be reported by the failing call or by the next flush or
// close, and a fresh process must find every record whose flush returned
// before the failure intact, its indexes answering for it.
//
// Each run starts this program twice more (TestChild): a child runs the
// workload with the fault armed and writes what it flushed; a second child
// opens the files as a new process would and checks them. Nothing but the
// files passes from one to the next, in either build. CI samples the calls
// (more coarsely under Wine, where a process starts slowly);
// QBX_DISK_SWEEP=full (or a stride, QBX_DISK_SWEEP=3) sweeps by hand,
// QBX_DISK_SWEEP_REPORT=1 prints the figures, QBX_DISK_SWEEP_AT=n runs call
// n alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_FileStream.h"
#include "qbx/foundation/FBL_VarCharFile.h"
#include "qbx/foundation/os/OS_File.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/BF_Text.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_SecondaryIndex.h"
#include "qbx/tables/FBL_Table.h"
#include "qbx/tables/TablesTestSupport.h"
#include "qbx/tables/TestChild.h"

namespace {

constexpr uint32_t kCacheBytes = 512u * 1024u;
constexpr int kPhases = 5;
constexpr uint32_t kTableId = 1;
// CI's sample: every call below kCiFirst, then every kCiStride-th (a
// prime, so that the sample drifts across the flushes' phases). A run costs
// two process starts, which take about ten times as long under Wine.
#ifdef _WIN32
constexpr uint64_t kCiFirst = 4, kCiStride = 71;
#else
constexpr uint64_t kCiFirst = 8, kCiStride = 11;
#endif

// The values of record k at version v; k never changes.
std::string GroupText(uint32_t k, uint32_t v) {
  // Appended in steps: the cross compiler's string copy check takes a
  // literal plus a temporary for an overlapping copy.
  std::string text = "g";
  text += std::to_string(k % 13);
  text += 'v';
  text += std::to_string(v);
  return text;
}
double Number(uint32_t k, uint32_t v) {
  return k * 1000.0 + v;
}
// The VarChar workload: short values (4 to 40 bytes, maximum length 40) or
// long ones (up to 190 bytes, maximum length 200, a few to a page). Set in
// the parent and handed to each child with its job.
bool gLongValues = false;
// Records added per phase (set with gLongValues).
int gAdds = 24;
// The BLOB workload: each record also holds a BLOB in 128-byte segments,
// rewritten in place on every update, growing, shrinking or set to NULL.
bool gBlobs = false;

// Lengths from NULL to about 4,000 bytes (31 segments), so that updates
// grow chains by many segments at once and shrink them again.
std::string BlobBytes(uint32_t k, uint32_t v) {
  static const uint32_t kLengths[] = {642, 3973, 0, 96, 2100, 0, 1290, 3300};
  const uint32_t n = kLengths[(k * 3 + v) % 8];
  std::string b(n, '\0');
  for (uint32_t i = 0; i < n; ++i) b[i] = char(k * 31 + v * 7 + i);
  return b;
}

// Lengths changing with v: updates grow and shrink the values, so the
// VarChar file's pages split, merge and move.
std::string VarText(uint32_t k, uint32_t v) {
  std::string t = std::to_string(k) + ":" + std::to_string(v);
  if (gLongValues)
    t.append((k * 7 + v * 61) % 190, char('a' + k % 26));
  else
    t.append((k * 7 + v * 11) % 34, char('a' + k % 26));
  return t;
}

// The VarChar fields' workload: each record also holds w, a nullable
// VarChar of up to 2,000 characters (pages of 8 KiB over 1 KiB segments, a
// few values a page), growing, shrinking and set to NULL by the updates, so
// that values move inside pages that the disk writes in several pieces.
// The children learn it from their environment, which they inherit.
const char* const kVarCharsEnv = "QBX_SWEEP_VARCHARS";
bool VarCharsOn() {
  const char* e = std::getenv(kVarCharsEnv);
  return e && *e;
}
// Sets the environment for the sweep of one test and clears it after.
struct VarCharsSweep {
  VarCharsSweep() { putenv(const_cast<char*>("QBX_SWEEP_VARCHARS=1")); }
  ~VarCharsSweep() { putenv(const_cast<char*>("QBX_SWEEP_VARCHARS=")); }
};
// w's value of record k at version v; every fifth a NULL.
bool WideIsNull(uint32_t k, uint32_t v) {
  return (k + v * 3) % 5 == 4;
}
std::string WideText(uint32_t k, uint32_t v) {
  if (WideIsNull(k, v)) return "";
  std::string t = std::to_string(k) + "/" + std::to_string(v);
  t.append((k * 97 + v * 389) % 1900, char('A' + (k + v) % 26));
  return t;
}
BF_VarChar* AttachWide(FBL_Table* table) {
  if (!VarCharsOn()) return nullptr;
  auto* w = new BF_VarChar("w", 2000, kFieldNullable);
  w->AttachToTable(table, true);
  return w;
}
void PutWide(BF_VarChar* w, uint32_t k, uint32_t v) {
  if (!w) return;
  w->PutString(WideText(k, v).c_str());
  w->SetNull(WideIsNull(k, v));
}
// With the VarChar fields: holes of three segments between files in the
// main container, so that the pages the workload adds lie in pieces far
// apart and go to disk in several writes.
void LeaveGaps(FBL_DataBase* db) {
  if (!VarCharsOn()) return;
  std::vector<std::unique_ptr<FBL_FileStream>> files;
  const std::vector<uint8_t> bytes(3 * 1024, uint8_t(0x5A));
  for (uint32_t k = 0; k < 16; ++k) {
    files.emplace_back(
        new FBL_FileStream(db->MainFile(), 80 + k, FBL_FileIdHighHalf(9, 0)));
    files.back()->Create();
    files.back()->Open();
    files.back()->Write(bytes.data(), uint32_t(bytes.size()));
    files.back()->Close();
  }
  db->Flush();
  for (uint32_t k = 0; k < 16; k += 2) files[k]->Delete();
  db->Flush();
}

// Whether w reads record k's version v.
bool WideReads(BF_VarChar* w, uint32_t k, uint32_t v) {
  return !w ||
         (w->IsNull() == WideIsNull(k, v) && w->GetString() == WideText(k, v));
}

// One state a record id held: present with (k, v), or absent.
struct State {
  bool present = false;
  uint32_t k = 0, v = 0;
};

// The table with its fields: k unique and indexed, s indexed, d, and t of
// variable length.
struct Schema {
  explicit Schema(FBL_DataBase* db)
      : table(new FBL_IndexedTable(
            db, FBL_MakeFileId(kTableId, FBL_FileIdHighHalf(3, 0)))) {
    k = new BF_ULONG("k", kFieldIndexed | kFieldUnique | kFieldUniqueAux);
    k->AttachToTable(table.get(), true);
    s = new BF_STRING("s", 20, kFieldIndexed);
    s->AttachToTable(table.get(), true);
    d = new BF_DOUBLE("d");
    d->AttachToTable(table.get(), true);
    t = new BF_VarChar("t", gLongValues ? 200 : 40, 0);
    t->AttachToTable(table.get(), true);
    w = AttachWide(table.get());
    if (gBlobs) {
      b = new BF_BLOB("b");
      b->SetSegmentSize(128, false);
      b->AttachToTable(table.get(), true);
    }
  }
  void Put(uint32_t key, uint32_t v) {
    k->PutValue(key);
    s->PutString(GroupText(key, v).c_str());
    d->PutValue(Number(key, v));
    t->PutString(VarText(key, v).c_str());
    PutWide(w, key, v);
    if (b) {
      const std::string bytes = BlobBytes(key, v);
      b->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
    }
  }
  std::string Blob() {
    std::string bytes(b->GetDataLength(), '\0');
    b->ReadData(bytes.data(), uint32_t(bytes.size()), 0);
    return bytes;
  }
  std::unique_ptr<FBL_IndexedTable> table;
  BF_ULONG* k;
  BF_STRING* s;
  BF_DOUBLE* d;
  BF_VarChar* t;
  BF_BLOB* b = nullptr;
  BF_VarChar* w = nullptr;
};

// Deterministic choices of the workload.
struct Lcg {
  uint32_t x = 12345;
  uint32_t Next(uint32_t n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  }
};

// What the workload child leaves for the checker: per record id every state
// the id held since the last flush that returned, the flushed one first.
struct Model {
  std::vector<std::vector<State>> ids;  // index = record id
  uint32_t flushes = 0;                 // flushes that returned
  void Push(uint32_t id, State st) {
    if (ids.size() <= id) ids.resize(id + 1);
    if (ids[id].empty()) ids[id].push_back(State());
    ids[id].push_back(st);
  }
  void Flushed() {
    for (auto& h : ids)
      if (h.size() > 1) h.erase(h.begin(), h.end() - 1);
  }
  void Save(const std::string& path) const {
    std::ofstream out(path);
    out << flushes << " " << ids.size() << "\n";
    for (const auto& h : ids) {
      out << h.size();
      for (const State& st : h)
        out << " " << st.present << " " << st.k << " " << st.v;
      out << "\n";
    }
  }
  bool Load(const std::string& path) {
    std::ifstream in(path);
    size_t n = 0;
    if (!(in >> flushes >> n)) return false;
    ids.assign(n, {});
    for (auto& h : ids) {
      size_t m = 0;
      in >> m;
      h.resize(m);
      for (State& st : h) in >> st.present >> st.k >> st.v;
    }
    return bool(in);
  }
};

// A database and table made before the fault is armed, with filler files
// that bring each container close to a growth of its segment map.
void MakeBase(const std::string& path, uint32_t fileCount) {
  FBL_DataBase db;
  db.Create(path.c_str(), 1024, fileCount);
  {
    Schema schema(&db);
    schema.table->Init();
    FBL_DataFile* containers[2] = {db.MainFile(), db.IndexContainer(false)};
    for (int c = 0; c < 2; ++c) {
      if (c == 1 && containers[1] == containers[0]) break;
      FBL_FileStream filler(containers[c], 77, FBL_FileIdHighHalf(9, 0));
      filler.Create();
      filler.Open();
      // Sized so that the workload's own files take the map past it.
      std::vector<uint8_t> bytes((fileCount == 1 ? 240 : 246) * 1024,
                                 uint8_t(0x5A));
      filler.Write(bytes.data(), uint32_t(bytes.size()));
      filler.Close();
    }
    db.Flush();
    LeaveGaps(&db);
    schema.table->Close();
  }
  db.Close();
}

// A record the workload added itself is missing: a fault of the kernel
// before any failure, or of the workload.
void MustGoTo(FBL_Table* table, uint32_t id) {
  if (!table->GoToRecord(id)) {
    std::fprintf(stderr, "record %u vanished during the workload\n", id);
    std::fflush(stderr);
    std::_Exit(5);
  }
}

struct RunResult {
  bool struck = false;
  bool reported = false;
  uint64_t calls = 0;
  uint32_t mapsBefore = 0, mapsAfter = 0;  // map segments of each container
};

uint32_t MapSegments(FBL_DataBase* db) {
  uint32_t n = db->MainFile()->Header().mapSegments;
  if (db->IndexContainer(false) != db->MainFile())
    n += db->IndexContainer(false)->Header().mapSegments;
  return n;
}

// Closes the table and the database as a caller would after a workload;
// a failure of either is reported.
template <class S>
void CloseAfterWork(std::unique_ptr<S>& schema, FBL_DataBase& db,
                    bool* reported) {
  try {
    schema->table->Close();
  } catch (...) {
    *reported = true;
  }
  schema.reset();
  try {
    db.Close();
  } catch (...) {
    *reported = true;
  }
}

// The workload with the fault armed at call n (0: none). Stops at the first
// error, then closes the table and the database as a caller would. With
// fileCount set, the database and its table are created under the fault
// (the first flush is then the new database's first), else opened.
RunResult Workload(const std::string& path, const std::string& modelPath,
                   uint64_t n, bool fromThenOn, uint32_t fileCount) {
  RunResult r;
  Model model;
  FBL_DataBase db;
  std::unique_ptr<Schema> schema;
  if (fileCount == 0) {
    db.Open(path.c_str());
    schema.reset(new Schema(&db));
    schema->table->Init();
    r.mapsBefore = MapSegments(&db);
  }
  os::SetWriteFaultForTest(n, fromThenOn);
  if (fileCount != 0) {
    try {
      db.Create(path.c_str(), 1024, fileCount);
      schema.reset(new Schema(&db));
      schema->table->Init();
    } catch (...) {
      r.reported = true;
    }
    if (r.reported) {
      schema.reset();
      try {
        db.Close();
      } catch (...) {
      }
      r.struck = os::WriteFaultStruckForTest();
      r.calls = os::WriteCallsForTest();
      os::SetWriteFaultForTest(0, false);
      model.Save(modelPath);
      return r;
    }
  }
  Lcg rnd;
  uint32_t nextKey = 1;
  std::vector<uint32_t> live;
  try {
    for (int phase = 0; phase < kPhases; ++phase) {
      for (int i = 0; i < gAdds; ++i) {
        const uint32_t key = nextKey++;
        // A new record's BLOB starts from none, not from the one of the
        // record added before.
        if (gBlobs) schema->table->ClearFieldValues();
        schema->Put(key, 0);
        // The id a new record takes is not known before it is added: the
        // states go in afterwards, or as "any id" below when it fails.
        try {
          schema->table->AddRecord(true);
        } catch (...) {
          // The record may have reached some files: its key is unflushed.
          model.Push(0, State{true, key, 0});
          throw;
        }
        const uint32_t id = schema->table->CurrentRecord();
        model.Push(id, State{true, key, 0});
        live.push_back(id);
      }
      for (int i = 0; i < 6 && !live.empty(); ++i) {
        const uint32_t id = live[rnd.Next(uint32_t(live.size()))];
        MustGoTo(schema->table.get(), id);
        const uint32_t key = schema->k->GetValue();
        const uint32_t v = uint32_t(schema->d->GetValue()) % 1000 + 1;
        model.Push(id, State{true, key, v});
        schema->Put(key, v);
        schema->table->UpdateRecord(false);
      }
      for (int i = 0; i < 4 && live.size() > 1; ++i) {
        const uint32_t at = rnd.Next(uint32_t(live.size()));
        const uint32_t id = live[at];
        live.erase(live.begin() + at);
        model.Push(id, State());
        MustGoTo(schema->table.get(), id);
        schema->table->DeleteRecord(true);
      }
      db.Flush();
      model.Flushed();
      model.flushes++;
    }
  } catch (...) {
    r.reported = true;
  }
  r.mapsAfter = MapSegments(&db);
  CloseAfterWork(schema, db, &r.reported);
  r.struck = os::WriteFaultStruckForTest();
  r.calls = os::WriteCallsForTest();
  os::SetWriteFaultForTest(0, false);
  model.Save(modelPath);
  return r;
}

// Opens the files in this (fresh) process and checks them against the
// model; returns the faults found, one a line.
std::string Check(const std::string& path, const std::string& modelPath,
                  bool fresh) {
  std::ostringstream bad;
  Model model;
  if (!model.Load(modelPath)) return "no model\n";
  FBL_DataBase db;
  // A database created under the fault may be unreadable until its first
  // flush returned: nothing was promised before.
  const bool promised = model.flushes > 0 || !fresh;
  try {
    db.Open(path.c_str());
  } catch (const xFBL_Exception& e) {
    if (!promised) return "";
    return "open: " + std::to_string(e.GetCode()) + "\n";
  } catch (...) {
    if (!promised) return "";
    return "open failed\n";
  }
  try {
    Schema schema(&db);
    schema.table->Init();
    // Keys whose record was added but failed before its id was known.
    std::vector<uint32_t> anyId;
    if (!model.ids.empty())
      for (const State& st : model.ids[0])
        if (st.present) anyId.push_back(st.k);
    std::vector<bool> seen(model.ids.size(), false);
    for (bool more = schema.table->FirstRecord(); more;
         more = schema.table->NextRecord()) {
      const uint32_t id = schema.table->CurrentRecord();
      const uint32_t key = schema.k->GetValue();
      const std::string s = schema.s->GetString();
      const double d = schema.d->GetValue();
      const std::string t = schema.t->GetString();
      // A BLOB must read, whatever happened to its last write.
      std::string b;
      bool readB = true;
      if (schema.b) {
        try {
          b = schema.Blob();
        } catch (const xFBL_Exception& e) {
          bad << "record " << id << ": BLOB unreadable (" << e.GetCode()
              << ")\n";
          readB = false;
        }
      }
      const std::vector<State>* h =
          id < model.ids.size() && id > 0 ? &model.ids[id] : nullptr;
      std::vector<State> states;
      if (h) states = *h;
      if (id < seen.size()) seen[id] = true;
      // An add that failed may have left its record at any free id.
      for (uint32_t k : anyId)
        if (k == key) states.push_back(State{true, k, 0});
      // Each field holds a value of a state the id had since the flush; an
      // id the records never changed since then holds exactly that state.
      bool okK = false, okS = false, okD = false, okT = false;
      bool okB = !schema.b;
      bool okW = !schema.w;
      for (const State& st : states) {
        if (!st.present) continue;
        okK = okK || key == st.k;
        okS = okS || s == GroupText(st.k, st.v);
        okD = okD || d == Number(st.k, st.v);
        okT = okT || t == VarText(st.k, st.v);
        okW = okW || WideReads(schema.w, st.k, st.v);
        okB = okB || b == BlobBytes(st.k, st.v);
      }
      // A record changed since the flush holds its key; its other fields
      // may hold bytes of an unfinished write (there is no journal).
      const bool flushedAsIs = states.size() == 1;
      if (!flushedAsIs) okS = okD = okT = true;
      if (!flushedAsIs) okW = true;
      if (!flushedAsIs || !readB) okB = true;  // unreadable: reported above
      if (!(okK && okS && okD && okT && okB && okW))
        bad << "record " << id << " (k " << key
            << ") damaged:" << (okK ? "" : " k") << (okS ? "" : " s")
            << (okD ? "" : " d") << (okT ? "" : " t") << (okB ? "" : " b")
            << (okW ? "" : " w") << "\n";
      if (!flushedAsIs) continue;
      // The indexes answer for it.
      std::unique_ptr<FBL_BitSet> byK(schema.k->FindValue(&key));
      if (!byK || id > byK->GetBitCount() || !byK->GetBit(id))
        bad << "record " << id << " missing from the index of k\n";
      else if (byK->Count() != 1)
        bad << "k " << key << " found " << byK->Count() << " times\n";
      std::unique_ptr<FBL_BitSet> byS(schema.s->FindValue(schema.s->Value()));
      if (!byS || id > byS->GetBitCount() || !byS->GetBit(id))
        bad << "record " << id << " missing from the index of s\n";
    }
    for (uint32_t id = 1; id < model.ids.size(); ++id) {
      const auto& h = model.ids[id];
      if (h.size() == 1 && h[0].present && !seen[id])
        bad << "flushed record " << id << " (k " << h[0].k << ") lost\n";
    }
    schema.table->Close();
  } catch (const xFBL_Exception& e) {
    if (promised) bad << "error " << e.GetCode() << " while checking\n";
  } catch (int e) {
    if (promised) bad << "error " << e << " while checking\n";
  } catch (...) {
    if (promised) bad << "exception while checking\n";
  }
  try {
    db.Close();
  } catch (const xFBL_Exception& e) {
    if (promised)
      bad << "close after the check failed: " << e.GetCode() << "\n";
  } catch (...) {
    if (promised) bad << "close after the check failed\n";
  }
  return bad.str();
}

// A child's job: what it does and with what, as one line of fields
// separated by '|' (paths hold no '|').
struct Job {
  std::string what;  // "base", "workload" or "check"
  std::string path, model, out;
  uint64_t n = 0;
  bool fromThenOn = false, longValues = false, fresh = false, blobs = false;
  uint32_t fileCount = 0;
  int adds = 24;

  std::string Encode() const {
    std::ostringstream o;
    o << what << "|" << path << "|" << model << "|" << out << "|" << n << "|"
      << fromThenOn << "|" << longValues << "|" << fresh << "|" << fileCount
      << "|" << adds << "|" << blobs;
    return o.str();
  }
  static Job Decode(const std::string& line) {
    std::vector<std::string> f;
    size_t from = 0;
    for (size_t bar; (bar = line.find('|', from)) != std::string::npos;
         from = bar + 1)
      f.push_back(line.substr(from, bar - from));
    f.push_back(line.substr(from));
    Job j;
    if (f.size() != 11) return j;
    j.what = f[0];
    j.path = f[1];
    j.model = f[2];
    j.out = f[3];
    j.n = std::strtoull(f[4].c_str(), nullptr, 10);
    j.fromThenOn = f[5] == "1";
    j.longValues = f[6] == "1";
    j.fresh = f[7] == "1";
    j.fileCount = uint32_t(std::atoi(f[8].c_str()));
    j.adds = std::atoi(f[9].c_str());
    j.blobs = f[10] == "1";
    return j;
  }
};

// A child's side: a time limit (a hang ends the child), a fresh cache of
// the sweep's size, the body's status (3 when it throws), and an exit with
// it.
template <class Body>
[[noreturn]] void RunChild(int seconds, Body body) {
  TestChild::LimitTime(seconds);
  FBL_InitKernel();
  FBL_DestroyCache();
  FBL_CreateCache(kCacheBytes);
  int code = 0;
  try {
    code = body();
  } catch (...) {
    code = 3;
  }
  FBL_DestroyCache();
  std::fflush(nullptr);
  std::_Exit(code);
}

// Runs the job in a child process (the test below, in this program run
// again); returns its exit status, 128 + signal when it died, 99 when it
// could not start.
int InChild(const Job& job) {
  std::fflush(nullptr);
  TestChild child("DiskFailureSweepChild.Run", job.Encode());
  const int status = child.Finish();
  return status < 0 ? 99 : status;
}

// The child's side of a job. Does nothing in a normal run.
TEST(DiskFailureSweepChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  const Job job = Job::Decode(line);
  gLongValues = job.longValues;
  gAdds = job.adds;
  gBlobs = job.blobs;
  RunChild(30, [&] {
    int code = 0;
    if (job.what == "base") {
      MakeBase(job.path, job.fileCount);
    } else if (job.what == "workload") {
      RunResult r = Workload(job.path, job.model, job.n, job.fromThenOn,
                             job.fresh ? job.fileCount : 0);
      std::ofstream(job.out) << r.struck << " " << r.reported << " " << r.calls
                             << " " << r.mapsBefore << " " << r.mapsAfter;
    } else if (job.what == "check") {
      const std::string faults = Check(job.path, job.model, job.fresh);
      std::ofstream(job.out) << faults;
      code = faults.empty() ? 0 : 1;
    } else {
      code = 2;
    }
    return code;
  });
}

class DiskFailureSweep : public TablesTest {
 protected:
  // One run: the workload failing at call n, then the check. Returns what
  // went wrong, empty when nothing did.
  // fresh: the workload creates the database itself.
  std::string RunOne(uint32_t fileCount, uint64_t n, bool fromThenOn,
                     uint64_t* calls, bool* grew = nullptr) {
    const std::string base = Path("base"), db = Path("w") + ".qdb";
    const std::string model = Path("model.txt"), result = Path("result.txt");
    std::error_code ec;
    for (const char* ext : {".qdb", ".dat", ".ind", ".blb"}) {
      if (fresh_) {
        std::filesystem::remove(Path("w") + ext, ec);
        continue;
      }
      // Removed first: the win32 library's overwrite_existing takes any two
      // files for the same one (their inode numbers are all 0) and refuses.
      std::filesystem::remove(Path("w") + ext, ec);
      if (!std::filesystem::exists(base + ext)) continue;
      std::filesystem::copy_file(base + ext, Path("w") + ext, ec);
      if (ec) return "copy failed";
    }
    std::filesystem::remove(model, ec);
    std::filesystem::remove(result, ec);
    Job job = NewJob("workload", db, fileCount);
    job.model = model;
    job.out = result;
    job.n = n;
    job.fromThenOn = fromThenOn;
    const int w = InChild(job);
    std::string out;
    RunResult r;
    std::ifstream in(result);
    in >> r.struck >> r.reported >> r.calls >> r.mapsBefore >> r.mapsAfter;
    if (calls) *calls = r.calls;
    if (grew) *grew = r.mapsAfter > r.mapsBefore;
    if (w != 0) out += "workload exited with " + std::to_string(w) + "\n";
    if (r.struck && !r.reported) out += "the failure was reported as success\n";
    const std::string report = Path("report.txt");
    std::filesystem::remove(report, ec);
    job.what = "check";
    job.out = report;
    const int c = InChild(job);
    if (c != 0) {
      std::ifstream rep(report);
      std::stringstream ss;
      ss << rep.rdbuf();
      out += "check exited with " + std::to_string(c) + ":\n" + ss.str();
    }
    return out;
  }

  void Sweep(uint32_t fileCount, bool longValues = false, bool fresh = false,
             int adds = 24, bool blobs = false, bool onceOnly = false) {
    gLongValues = longValues;
    gAdds = adds;
    gBlobs = blobs;
    fresh_ = fresh;
    const char* env = std::getenv("QBX_DISK_SWEEP");
    const bool report = std::getenv("QBX_DISK_SWEEP_REPORT") != nullptr;
    if (!fresh) {
      ASSERT_EQ(InChild(NewJob("base", Path("base") + ".qdb", fileCount)), 0);
    }
    uint64_t total = 0;
    bool grew = false;
    ASSERT_EQ(RunOne(fileCount, 0, false, &total, &grew), "");
    ASSERT_GT(total, 10u);
    // The workload runs across a growth of a segment map (the BLOB
    // workload's files are laid out otherwise).
    if (!fresh && !blobs && !VarCharsOn()) {
      EXPECT_TRUE(grew);
    }
    uint64_t stride = kCiStride, first = kCiFirst;
    if (env && std::strcmp(env, "full") == 0)
      stride = 1;
    else if (env && std::atoi(env) > 0)
      stride = uint64_t(std::atoi(env));
    const char* one = std::getenv("QBX_DISK_SWEEP_AT");
    const uint64_t only = one ? uint64_t(std::atoll(one)) : 0;
    uint32_t runs = 0, failures = 0;
    for (bool fromThenOn : {false, true}) {
      if (fromThenOn && onceOnly) break;
      for (uint64_t n = only ? only : 1; n <= (only ? only : total + 1);
           n += (n < first ? 1 : stride)) {
        const std::string what = RunOne(fileCount, n, fromThenOn, nullptr);
        ++runs;
        if (!what.empty()) {
          ++failures;
          ADD_FAILURE() << fileCount << " file(s), call " << n << " of "
                        << total
                        << (fromThenOn ? " failing from then on"
                                       : " failing once")
                        << ":\n"
                        << what;
          if (failures > 20) return;
        }
      }
    }
    if (report)
      std::printf(
          "sweep: %u file(s), %s values%s%s, %llu write calls, %u runs, "
          "%u failed\n",
          fileCount, longValues ? "long" : "short",
          fresh ? ", new database" : "", blobs ? ", BLOBs" : "",
          static_cast<unsigned long long>(total), runs, failures);
  }

  Job NewJob(const char* what, const std::string& path, uint32_t fileCount) {
    Job job;
    job.what = what;
    job.path = path;
    job.fileCount = fileCount;
    job.longValues = gLongValues;
    job.adds = gAdds;
    job.blobs = gBlobs;
    job.fresh = fresh_;
    return job;
  }

  bool fresh_ = false;
};

TEST_F(DiskFailureSweep, OneFile) {
  Sweep(1);
}
TEST_F(DiskFailureSweep, FourFiles) {
  Sweep(4);
}
// Long VarChar values: a split or merge moves values between pages, and
// page removals move the last page into the gap, in every flush.
TEST_F(DiskFailureSweep, OneFileLongValues) {
  Sweep(1, true);
}
TEST_F(DiskFailureSweep, FourFilesLongValues) {
  Sweep(4, true);
}
// The database and its table created under the fault: the first flush of a
// new database.
TEST_F(DiskFailureSweep, NewOneFile) {
  Sweep(1, false, true);
}
TEST_F(DiskFailureSweep, NewFourFiles) {
  Sweep(4, false, true);
}
// Indexes of several pages in several cache blocks, and more records than
// one block of the record bitmap covers: a flush that the full disk stops
// half way must leave neither an index that trusts its pages nor records
// that reached the bitmap before their values.
TEST_F(DiskFailureSweep, OneFileLargerIndexes) {
  Sweep(1, false, false, 100);
}
TEST_F(DiskFailureSweep, FourFilesLargerIndexes) {
  Sweep(4, false, false, 100);
}

// BLOBs rewritten: a rewrite that grows a chain by many segments at once,
// one that shrinks it, and NULL, each of them stopped half way by a call
// that fails once. (Full disks, kills and crash copies of BLOB workloads:
// BlobCrashSweep below.)
TEST_F(DiskFailureSweep, OneFileBlobs) {
  Sweep(1, false, false, 24, true, true);
}
TEST_F(DiskFailureSweep, FourFilesBlobs) {
  Sweep(4, false, false, 24, true, true);
}

// A second VarChar field of long and NULL values on pages of 8 KiB: an
// update moves the values after it inside a page the disk writes in
// pieces, and the other records on that page must read as flushed.
TEST_F(DiskFailureSweep, OneFileVarChars) {
  VarCharsSweep on;
  Sweep(1);
}
TEST_F(DiskFailureSweep, FourFilesVarChars) {
  VarCharsSweep on;
  Sweep(4);
}

}  // namespace

// ---------------------------------------------------------------------------
// BLOB values under crashes: three workloads, each in both layouts, ended by
// a kill just before a write-type call (the files then hold what a crash
// leaves), by a crash copy (the process ends right after a save, before the
// next flush), or by a call failing once (I/O error) or from then on (full
// disk). A fresh process then opens the files, checks every record against
// what the workload logged, writes half a megabyte of new values, deletes a
// record, flushes, and checks again.
//
// The workload logs, before each change, the record's possible new state
// ("B"), after it "E", and after each flush that returned "F": a record
// that no change touched since the last "F" must read as it was flushed; a
// changed one must read as one of its states since (a field may also read
// as NULL); only the record of an unfinished change may be unreadable,
// which is counted, not failed. CI runs a few of each;
// QBX_BLOB_CRASH=<kills per workload and layout> runs more by hand, with
// QBX_BLOB_CRASH_REPORT=1 printing the counts.
namespace {

enum BlobWork { kResave, kRandomSaves, kDeleteAndGrow };
const char* const kBlobWorkNames[] = {"re-save", "random saves",
                                      "delete and grow"};
enum CrashMode { kNoCrash, kKill, kCrashCopy, kFailOnce, kFullDisk };
const char* const kCrashModeNames[] = {"none", "kill", "crash copy", "EIO",
                                       "full disk"};
constexpr uint32_t kBlobTableId = 2;

// Version v of field f of record key: its length picked by the workload's
// schedule, its bytes from all three.
uint32_t BlobLength(int work, uint32_t key, int f, uint32_t v) {
  if (v == 0) return 0;
  switch (work) {
    case kResave: {
      static const uint32_t kTurn[] = {100 * 1024, 3 * 1024, 250 * 1024, 0};
      return key == 1 ? kTurn[(v - 1) % 4] : 50 * 1024;
    }
    case kRandomSaves: {
      static const uint32_t kSizes[] = {0, 500, 3000, 20000, 100 * 1024};
      return kSizes[(key * 7 + uint32_t(f) * 3 + v) % 5];
    }
    default:
      return key % 3 == 2 ? 10 * 1024 + v * 20 * 1024 % (300 * 1024)
                          : 200 * 1024;
  }
}
std::string BlobValue(int work, uint32_t key, int f, uint32_t v) {
  std::string b(BlobLength(work, key, f, v), '\0');
  for (uint32_t i = 0; i < b.size(); ++i)
    b[i] = char(key * 31 + uint32_t(f) * 17 + v * 7 + i + (i >> 10));
  return b;
}

struct BlobSchema {
  explicit BlobSchema(FBL_DataBase* db)
      : table(new FBL_Table(
            db, FBL_MakeFileId(kBlobTableId, FBL_FileIdHighHalf(3, 0)))) {
    k = new BF_ULONG("k");
    k->AttachToTable(table.get(), true);
    for (BF_BLOB*& b : blobs) {
      b = new BF_BLOB(b == blobs[0] ? "b1" : "b2");
      b->AttachToTable(table.get(), true);
    }
    table->Init();
  }
  std::string Read(int f) {
    std::string s(blobs[f]->GetDataLength(), '\0');
    blobs[f]->ReadData(s.data(), uint32_t(s.size()), 0);
    return s;
  }
  void Put(int f, const std::string& bytes) {
    if (bytes.empty())
      blobs[f]->DeleteData();
    else
      blobs[f]->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
  }
  bool GoToKey(uint32_t key) {
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
      if (k->GetValue() == key) return true;
    return false;
  }
  std::unique_ptr<FBL_Table> table;
  BF_ULONG* k;
  BF_BLOB* blobs[2] = {};
};

// One record's state: absent, or its two fields' versions.
struct BlobState {
  bool present = false;
  uint32_t v[2] = {0, 0};
  bool operator==(const BlobState& o) const {
    return present == o.present && v[0] == o.v[0] && v[1] == o.v[1];
  }
};

// The log the workload appends to (written through the C library, so that
// the write hooks neither count nor stop it).
class BlobLog {
 public:
  explicit BlobLog(const std::string& path)
      : f_(std::fopen(path.c_str(), "w")) {}
  ~BlobLog() {
    if (f_) std::fclose(f_);
  }
  void Begin(uint32_t key, const BlobState& st) {
    std::fprintf(f_, "B %u %d %u %u\n", key, st.present, st.v[0], st.v[1]);
    std::fflush(f_);
  }
  void End() { Line("E"); }
  void Flushed() { Line("F"); }

 private:
  void Line(const char* s) {
    std::fprintf(f_, "%s\n", s);
    std::fflush(f_);
  }
  std::FILE* f_;
};

// What the log says: per key its states since the last flush that returned
// (the flushed one first), and the key of an unfinished change.
struct BlobHistory {
  std::map<uint32_t, std::vector<BlobState>> keys;
  uint32_t unfinished = 0;
  uint32_t flushes = 0;
  bool Load(const std::string& path) {
    std::ifstream in(path);
    std::string op;
    while (in >> op) {
      if (op == "B") {
        uint32_t key;
        BlobState st;
        in >> key >> st.present >> st.v[0] >> st.v[1];
        auto& h = keys[key];
        if (h.empty()) h.push_back(BlobState());
        h.push_back(st);
        unfinished = key;
      } else if (op == "E") {
        unfinished = 0;
      } else if (op == "F") {
        ++flushes;
        for (auto& [key, h] : keys) h.erase(h.begin(), h.end() - 1);
      }
    }
    return true;
  }
};

struct BlobCounts {
  uint32_t runs = 0, broken = 0, beingWritten = 0, refused = 0;
};

// The workload; stops at the first error and closes as a caller would.
// Returns the write-type calls it made.
uint64_t BlobWorkload(const std::string& path, const std::string& logPath,
                      int work, int mode, uint64_t n, uint32_t saves,
                      int32_t* error) {
  BlobLog log(logPath);
  FBL_DataBase db;
  db.Open(path.c_str());
  std::unique_ptr<BlobSchema> s(new BlobSchema(&db));
  if (mode == kKill) os::SetKillAtWriteForTest(n);
  if (mode == kFailOnce || mode == kFullDisk)
    os::SetWriteFaultForTest(n, mode == kFullDisk);
  else
    os::SetWriteFaultForTest(0, false);
  std::map<uint32_t, BlobState> now;
  uint32_t nextKey = 1, done = 0;
  Lcg rnd;
  // One change: logged before and after, a crash copy after the n-th.
  auto save = [&](uint32_t key, int f, uint32_t v) {
    BlobState st = now[key];
    const bool add = !st.present;
    st.present = true;
    st.v[f] = v;
    log.Begin(key, st);
    if (add) {
      s->table->ClearFieldValues();
      s->k->PutValue(key);
    } else if (!s->GoToKey(key)) {
      std::_Exit(5);
    }
    s->Put(f, BlobValue(work, key, f, v));
    if (add)
      s->table->AddRecord(false);
    else
      s->table->UpdateRecord(false);
    now[key] = st;
    log.End();
    if (mode == kCrashCopy && ++done == n) std::_Exit(0);
  };
  auto remove = [&](uint32_t key) {
    log.Begin(key, BlobState());
    if (!s->GoToKey(key)) std::_Exit(5);
    s->table->DeleteRecord(true);
    now[key] = BlobState();
    log.End();
    if (mode == kCrashCopy && ++done == n) std::_Exit(0);
  };
  auto flush = [&] {
    db.Flush();
    log.Flushed();
  };
  try {
    switch (work) {
      case kResave: {
        save(nextKey++, 0, 1);  // key 1: re-saved
        save(nextKey++, 0, 1);  // key 2: never changed after the flush
        flush();
        for (uint32_t i = 2; i <= saves + 1; ++i) {
          save(1, 0, i);
          if (i % 10 == 0) flush();
        }
        break;
      }
      case kRandomSaves: {
        for (uint32_t key = 1; key <= 50; ++key) save(key, 0, 1);
        flush();
        for (uint32_t i = 1; i <= saves; ++i) {
          const uint32_t key = 1 + rnd.Next(50);
          const int f = int(rnd.Next(2));
          save(key, f, now[key].v[f] + 1);
          if (i % 10 == 0) flush();
        }
        break;
      }
      default: {
        // Key 1 holds a value that stays; each round deletes the record
        // with the big value, grows key 2 into the space, adds another.
        save(nextKey++, 0, 1);
        save(nextKey++, 0, 1);
        uint32_t big = nextKey++;
        save(big, 0, 1);
        flush();
        for (uint32_t i = 1; i <= saves / 4; ++i) {
          remove(big);
          save(2, 0, now[2].v[0] + 1);
          big = nextKey++;
          if (big % 3 == 2) big = nextKey++;
          save(big, 0, 1);
          if (i % 3 == 0) flush();
        }
      }
    }
  } catch (const xFBL_Exception& e) {
    *error = e.GetCode();
  } catch (int e) {
    *error = e;
  } catch (...) {
    *error = -1;
  }
  // The workload's error is the one to report.
  bool closeFailed = false;
  CloseAfterWork(s, db, &closeFailed);
  const uint64_t calls = os::WriteCallsForTest();
  os::SetWriteFaultForTest(0, false);
  os::SetKillAtWriteForTest(0);
  return calls;
}

// Opens the database and runs a check's body on it, which adds a line to
// bad for each fault; an error it throws is one more, and so is a close
// that fails. Returns the lines.
template <class Body>
std::string CheckFiles(const std::string& path, Body body) {
  std::ostringstream bad;
  FBL_DataBase db;
  try {
    db.Open(path.c_str());
  } catch (...) {
    return "open failed\n";
  }
  try {
    body(db, bad);
  } catch (const xFBL_Exception& e) {
    bad << "error " << e.GetCode() << " while checking\n";
  } catch (int e) {
    bad << "error " << e << " while checking\n";
  } catch (...) {
    bad << "exception while checking\n";
  }
  try {
    db.Close();
  } catch (...) {
    bad << "close after the check failed\n";
  }
  return bad.str();
}

// The files of the database at stem (every layout's) replace those at
// copy.
void CopyDatabase(const std::string& stem, const std::string& copy) {
  std::error_code ec;
  for (const char* ext : {".qdb", ".dat", ".ind", ".blb"}) {
    std::filesystem::remove(copy + ext, ec);
    if (std::filesystem::exists(stem + ext))
      std::filesystem::copy_file(stem + ext, copy + ext, ec);
  }
}

// The check of a fresh process: one line a fault, "being-written" lines for
// an unreadable record of an unfinished change.
std::string BlobCheck(const std::string& path, const std::string& logPath,
                      int work) {
  BlobHistory h;
  h.Load(logPath);
  return CheckFiles(path, [&](FBL_DataBase& db, std::ostringstream& bad) {
    std::map<uint32_t, std::string> read;  // key -> both fields' bytes
    BlobSchema s(&db);
    std::map<uint32_t, bool> seen;
    for (bool more = s.table->FirstRecord(); more;
         more = s.table->NextRecord()) {
      const uint32_t key = s.k->GetValue();
      auto it = h.keys.find(key);
      if (it == h.keys.end()) {
        bad << "record of key " << key << " never made\n";
        continue;
      }
      seen[key] = true;
      const std::vector<BlobState>& states = it->second;
      std::string got[2];
      bool readable = true;
      int32_t code = 0;
      try {
        got[0] = s.Read(0);
        got[1] = s.Read(1);
      } catch (const xFBL_Exception& e) {
        readable = false;
        code = e.GetCode();
      } catch (...) {
        readable = false;
      }
      if (!readable) {
        if (key == h.unfinished && states.size() > 1)
          bad << "being-written " << key << "\n";
        else
          bad << "key " << key << " unreadable (" << code << ")"
              << (states.size() == 1 ? " (flushed)" : "") << "\n";
        continue;
      }
      read[key] = got[0] + '|' + got[1];
      bool ok = true;
      for (int f = 0; f < 2; ++f) {
        bool match = states.size() > 1 && got[f].empty();
        for (const BlobState& st : states)
          if (st.present && got[f] == BlobValue(work, key, f, st.v[f]))
            match = true;
        if (!match) ok = false;
      }
      if (!ok) {
        if (key == h.unfinished && states.size() > 1)
          bad << "being-written " << key << "\n";
        else
          bad << "key " << key << " reads another value"
              << (states.size() == 1 ? " (flushed)" : "") << "\n";
      }
    }
    for (const auto& [key, states] : h.keys)
      if (states.size() == 1 && states[0].present && !seen[key])
        bad << "flushed key " << key << " lost\n";
    // New values and a delete, flushed, and everything read again.
    const std::string fresh = BlobValue(work, 1000, 0, 1);
    uint32_t added = 0;
    try {
      for (uint32_t i = 0; i < 5; ++i) {
        s.table->ClearFieldValues();
        s.k->PutValue(1000 + i);
        s.Put(0, std::string(100 * 1024, char('a' + i)));
        s.table->AddRecord(false);
        ++added;
      }
      s.table->DeleteRecord(true);
      db.Flush();
      added = 6;  // the new values are in: what follows reads
      for (bool more = s.table->FirstRecord(); more;
           more = s.table->NextRecord()) {
        const uint32_t key = s.k->GetValue();
        if (key >= 1000) {
          if (s.Read(0) != std::string(100 * 1024, char('a' + key - 1000)))
            bad << "new value of key " << key << " wrong\n";
          continue;
        }
        auto it = read.find(key);
        if (it != read.end() && s.Read(0) + '|' + s.Read(1) != it->second)
          bad << "key " << key << " changed by the new values\n";
      }
    } catch (const xFBL_Exception& e) {
      if (added == 6)
        bad << "reading after the new values failed (" << e.GetCode() << ")\n";
      else
        bad << "refuses new values (" << e.GetCode() << ", " << added
            << " added)\n";
    } catch (...) {
      bad << "refuses new values\n";
    }
    s.table->Close();
  });
}

// The child's job line: what|path|log|out|work|mode|n|saves|files.
struct BlobJob {
  std::string what, path, log, out;
  int work = 0, mode = 0;
  uint64_t n = 0;
  uint32_t saves = 0, files = 1;
  std::string Encode() const {
    std::ostringstream o;
    o << what << "|" << path << "|" << log << "|" << out << "|" << work << "|"
      << mode << "|" << n << "|" << saves << "|" << files;
    return o.str();
  }
  static BlobJob Decode(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string part; std::getline(in, part, '|');) f.push_back(part);
    BlobJob j;
    if (f.size() != 9) return j;
    j.what = f[0];
    j.path = f[1];
    j.log = f[2];
    j.out = f[3];
    j.work = std::atoi(f[4].c_str());
    j.mode = std::atoi(f[5].c_str());
    j.n = std::strtoull(f[6].c_str(), nullptr, 10);
    j.saves = uint32_t(std::atoi(f[7].c_str()));
    j.files = uint32_t(std::atoi(f[8].c_str()));
    return j;
  }
};

}  // namespace

TEST(BlobCrashChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  const BlobJob job = BlobJob::Decode(line);
  RunChild(60, [&] {
    int code = 0;
    if (job.what == "base") {
      FBL_DataBase db;
      db.Create(job.path.c_str(), 1024, job.files);
      {
        BlobSchema s(&db);
        db.Flush();
        s.table->Close();
      }
      db.Close();
    } else if (job.what == "workload") {
      int32_t error = 0;
      const uint64_t calls = BlobWorkload(job.path, job.log, job.work, job.mode,
                                          job.n, job.saves, &error);
      std::ofstream(job.out) << calls << " " << error;
    } else if (job.what == "check") {
      const std::string faults = BlobCheck(job.path, job.log, job.work);
      std::ofstream(job.out) << faults;
    } else {
      code = 2;
    }
    return code;
  });
}

class BlobCrashSweep : public TablesTest {
 protected:
  int Child(const BlobJob& job) {
    std::fflush(nullptr);
    TestChild child("BlobCrashChild.Run", job.Encode());
    const int status = child.Finish();
    return status < 0 ? 99 : status;
  }
  BlobJob Job(const char* what, int work, uint32_t files) {
    BlobJob j;
    j.what = what;
    j.path = Path("c") + ".qdb";
    j.log = Path("log.txt");
    j.out = Path("out.txt");
    j.work = work;
    j.files = files;
    j.saves = saves_;
    return j;
  }
  // One run from the base files: the workload ended by mode at n, then the
  // check. Adds what went wrong to counts and returns it.
  std::string RunOne(int work, uint32_t files, int mode, uint64_t n,
                     BlobCounts* counts, uint64_t* calls = nullptr) {
    std::error_code ec;
    CopyDatabase(Path("base"), Path("c"));
    BlobJob job = Job("workload", work, files);
    job.mode = mode;
    job.n = n;
    const int w = Child(job);
    uint64_t made = 0;
    int32_t error = 0;
    {
      std::ifstream in(job.out);
      in >> made >> error;
    }
    if (calls) *calls = made;
    job.what = "check";
    std::filesystem::remove(job.out, ec);
    const int c = Child(job);
    std::ifstream rep(job.out);
    std::stringstream ss;
    ss << rep.rdbuf();
    std::string report = ss.str(), faults;
    std::istringstream lines(report);
    bool beingWritten = false, refused = false;
    for (std::string l; std::getline(lines, l);) {
      if (l.rfind("being-written", 0) == 0)
        beingWritten = true;
      else
        faults += l + "\n";
      if (l.rfind("refuses", 0) == 0) refused = true;
    }
    // The caller is told what the disk said.
    const int32_t disk = mode == kFullDisk ? 112 : 31;
    if ((mode == kFailOnce || mode == kFullDisk) && error != 0 && error != disk)
      faults += "the workload was given error " + std::to_string(error) +
                " for " + std::to_string(disk) + "\n";
    const bool killed = mode == kKill && w == 128 + 9;
    if (w != 0 && !killed)
      faults += "workload exited with " + std::to_string(w) + "\n";
    if (c != 0) faults += "check exited with " + std::to_string(c) + "\n";
    counts->runs++;
    if (!faults.empty()) counts->broken++;
    if (beingWritten) counts->beingWritten++;
    if (refused) counts->refused++;
    return faults;
  }

  void Sweep(int work, uint32_t files) {
    const char* env = std::getenv("QBX_BLOB_CRASH");
    const uint32_t kills = env ? uint32_t(std::atoi(env)) : kCiKills;
    const bool report = std::getenv("QBX_BLOB_CRASH_REPORT") != nullptr;
    saves_ = env ? 200 : kCiSaves;
    BlobJob base = Job("base", work, files);
    base.path = Path("base") + ".qdb";
    ASSERT_EQ(Child(base), 0);
    BlobCounts dry;
    uint64_t total = 0;
    ASSERT_EQ(RunOne(work, files, kNoCrash, 0, &dry, &total), "");
    ASSERT_GT(total, 10u);
    // The changes a run makes (for the crash copies).
    const uint32_t changes = saves_ + 60;
    Lcg rnd;
    rnd.x = uint32_t(work * 7919 + files);
    // By hand, QBX_BLOB_CRASH_STRIDE=s sweeps the failing calls 1, 1 + s,
    // 1 + 2s... instead of sampling them.
    const char* strideEnv = std::getenv("QBX_BLOB_CRASH_STRIDE");
    const uint64_t stride = strideEnv ? std::max(1, std::atoi(strideEnv)) : 0;
    for (int mode : {kKill, kCrashCopy, kFailOnce, kFullDisk}) {
      BlobCounts counts;
      const bool swept = stride && (mode == kFailOnce || mode == kFullDisk);
      const uint64_t runs = swept           ? (total + stride - 1) / stride
                            : mode == kKill ? kills
                                            : std::max(1u, kills / 2);
      for (uint64_t i = 0; i < runs; ++i) {
        const uint64_t n = swept ? 1 + i * stride
                           : mode == kCrashCopy
                               ? 1 + rnd.Next(changes)
                               : 1 + uint64_t(rnd.Next(uint32_t(total)));
        const std::string what = RunOne(work, files, mode, n, &counts);
        if (!what.empty())
          ADD_FAILURE() << kBlobWorkNames[work] << ", " << files << " file(s), "
                        << kCrashModeNames[mode] << " at " << n << " of "
                        << total << ":\n"
                        << what;
      }
      // At most one kill in twenty leaves the value being written
      // unreadable (or one, for fewer kills).
      if (mode == kKill) {
        EXPECT_LE(counts.beingWritten, std::max(1u, counts.runs / 20))
            << kBlobWorkNames[work] << ", " << files << " file(s)";
      }
      if (report)
        std::printf(
            "blob crashes: %s, %u file(s), %s: %u runs, %u broken, "
            "%u being-written unreadable, %u refusing new values "
            "(%llu write calls)\n",
            kBlobWorkNames[work], files, kCrashModeNames[mode], counts.runs,
            counts.broken, counts.beingWritten, counts.refused,
            static_cast<unsigned long long>(total));
    }
  }

#ifdef _WIN32
  static constexpr uint32_t kCiKills = 1, kCiSaves = 20;
#else
  static constexpr uint32_t kCiKills = 4, kCiSaves = 40;
#endif
  uint32_t saves_ = kCiSaves;
};

TEST_F(BlobCrashSweep, ResaveOneFile) {
  Sweep(kResave, 1);
}
TEST_F(BlobCrashSweep, ResaveFourFiles) {
  Sweep(kResave, 4);
}
TEST_F(BlobCrashSweep, RandomSavesOneFile) {
  Sweep(kRandomSaves, 1);
}
TEST_F(BlobCrashSweep, RandomSavesFourFiles) {
  Sweep(kRandomSaves, 4);
}
TEST_F(BlobCrashSweep, DeleteAndGrowOneFile) {
  Sweep(kDeleteAndGrow, 1);
}
TEST_F(BlobCrashSweep, DeleteAndGrowFourFiles) {
  Sweep(kDeleteAndGrow, 4);
}

// ---------------------------------------------------------------------------
// One operation under a fault at each of its write calls in turn: a table's
// own flush and the database's close while its table is still open (both
// killed, failing once or from then on), and a record's delete (killed or
// failing once), with the close after it. A fresh process then checks
// that every record is whole or absent: the records flushed before
// are there, those added since are whole or not there, the deleted one is
// whole (its values, NULL flags and index keys) or gone, from its indexes
// too. After a failed delete the workload checks the same in its own
// process before it closes.

namespace {

enum StepWork {
  kTableFlush,
  kDeleteMiddle,
  kDeleteLast,
  kDeleteFlushed,
  kDataBaseClose
};
const char* const kStepWorkNames[] = {
    "table flush", "delete of a record", "delete of the last record",
    "delete of a record and the database's flush", "database's close"};
// The steps that write back records added since the base's flush; they
// run on the plain schema, the deletes on the full one.
bool AddsRecords(int work) {
  return work == kTableFlush || work == kDataBaseClose;
}
constexpr uint32_t kStepTableId = 3;
// Records flushed in the base, and added before the table's flush (enough
// to take every column into new segments of its container).
constexpr uint32_t kStepFlushed = 20, kStepAdded = 300;

std::string StepText(uint32_t key) {
  return "text of " + std::to_string(key) + std::string(key % 40, 'x');
}
// s's value, shared by a few records (its index is not unique).
std::string StepGroup(uint32_t key) {
  return "group " + std::to_string(key % 6);
}
// The NULLs of the nullable fields by key: the deleted records (keys 10 and
// 20) hold a NULL in s, key 10 one in d, and both a VarChar value.
bool StepNullD(uint32_t key) {
  return key % 4 == 2;
}
bool StepNullT(uint32_t key) {
  return key % 7 == 0;
}
bool StepNullS(uint32_t key) {
  return key % 5 == 0;
}

// Whether a search's result holds record id, and (only) no other.
bool Holds(FBL_BitSet* found, uint32_t id, bool only) {
  std::unique_ptr<FBL_BitSet> set(found);
  return set && id <= set->GetBitCount() && set->GetBit(id) &&
         (!only || set->Count() == 1);
}
bool Empty(FBL_BitSet* found) {
  std::unique_ptr<FBL_BitSet> set(found);
  return !set || set->Count() == 0;
}

// The table's flush sweeps the plain schema (k, d, x Text, t VarChar, b
// BLOB); a delete the full one, where k and x are indexed, d and t nullable,
// and s a nullable, indexed string.
struct StepSchema {
  StepSchema(FBL_DataBase* db, bool full) : full(full) {
    const uint64_t id = FBL_MakeFileId(kStepTableId, FBL_FileIdHighHalf(3, 0));
    table.reset(full ? new FBL_IndexedTable(db, id) : new FBL_Table(db, id));
    k = new BF_ULONG("k", full ? kFieldIndexed | kFieldUnique : 0);
    k->AttachToTable(table.get(), true);
    d = new BF_DOUBLE("d", full ? kFieldNullable : 0);
    d->AttachToTable(table.get(), true);
    x = new BF_TEXT("x");
    x->AttachToTable(table.get(), true);
    if (full) x->SetFlags(kFieldIndexed, false);
    t = new BF_VarChar("t", 60, full ? kFieldNullable : 0);
    t->AttachToTable(table.get(), true);
    b = new BF_BLOB("b");
    b->SetSegmentSize(128, false);
    b->AttachToTable(table.get(), true);
    if (full) {
      s = new BF_STRING("s", 20, kFieldIndexed | kFieldNullable);
      s->AttachToTable(table.get(), true);
    }
    table->Init();
  }
  // Whether the field of the rule is NULL in the record of the key.
  bool Null(bool (*rule)(uint32_t), uint32_t key) const {
    return full && rule(key);
  }
  void Add(uint32_t key) {
    table->ClearFieldValues();
    Put(key, key);
    table->AddRecord(false);
  }
  // Adds the record of the key with the values of another, then updates it
  // to its own: its first Text, VarChar and BLOB values are let go of.
  void AddAndUpdate(uint32_t key) {
    table->ClearFieldValues();
    Put(key, key + 1000);
    table->AddRecord(false);
    Put(key, key);
    table->UpdateRecord(false);
  }
  // The key, and the other values of the record of the key `of`.
  void Put(uint32_t key, uint32_t of) {
    k->PutValue(key);
    if (!Null(StepNullD, of)) d->PutValue(of * 0.5);
    x->PutText(StepText(of).c_str());
    if (!Null(StepNullT, of)) t->PutString(VarCharOf(of).c_str());
    const std::string bytes = BlobBytes(of, 0);
    b->WriteData(nullptr, 0, 0);
    b->WriteData(bytes.data(), uint32_t(bytes.size()), 0);
    if (s && !StepNullS(of)) s->PutString(StepGroup(of).c_str());
  }
  static std::string VarCharOf(uint32_t key) {
    return StepText(key + 1).substr(0, 60);
  }
  // The current record's faults, empty when it is whole: its values, its
  // NULL flags and its index keys.
  std::string Faults() {
    const uint32_t key = k->GetValue(), id = table->CurrentRecord();
    std::string bytes(b->GetDataLength(), '\0');
    b->ReadData(bytes.data(), uint32_t(bytes.size()), 0);
    std::string bad;
    const bool nullD = Null(StepNullD, key), nullT = Null(StepNullT, key);
    if (d->IsNull() != nullD || (!nullD && d->GetValue() != key * 0.5))
      bad += " d";
    if (x->GetWholeText() != StepText(key)) bad += " text";
    if (t->IsNull() != nullT || t->GetString() != (nullT ? "" : VarCharOf(key)))
      bad += " varchar";
    if (bytes != BlobBytes(key, 0)) bad += " blob";
    if (!full) return bad;
    const bool nullS = StepNullS(key);
    if (s->IsNull() != nullS || (!nullS && s->GetString() != StepGroup(key)))
      bad += " string";
    if (!Holds(k->FindValue(&key), id, true)) bad += " k's key";
    if (!Holds(x->FindValue(StepText(key).c_str()), id, true))
      bad += " text's key";
    if (!nullS && !Holds(s->FindValue(s->Value()), id, false))
      bad += " string's key";
    return bad;
  }
  // A gone record's faults: an index that still finds it.
  std::string GoneFaults(uint32_t key) {
    std::string bad;
    if (!full) return bad;
    if (!Empty(k->FindValue(&key))) bad += " k's key";
    if (!Empty(x->FindValue(StepText(key).c_str()))) bad += " text's key";
    return bad;
  }
  bool GoToKey(uint32_t key) {
    for (bool more = table->FirstRecord(); more; more = table->NextRecord())
      if (k->GetValue() == key) return true;
    return false;
  }
  // The faults of the record of the key, whole or gone.
  std::string KeyFaults(uint32_t key) {
    return Guarded([&] { return GoToKey(key) ? Faults() : GoneFaults(key); });
  }
  // f's faults, an error it throws among them.
  template <class F>
  static std::string Guarded(F f) {
    try {
      return f();
    } catch (const xFBL_Exception& e) {
      return " unreadable (" + std::to_string(e.GetCode()) + ")";
    } catch (int e) {
      return " unreadable (" + std::to_string(e) + ")";
    }
  }
  const bool full;
  std::unique_ptr<FBL_Table> table;
  BF_ULONG* k;
  BF_DOUBLE* d;
  BF_TEXT* x;
  BF_VarChar* t;
  BF_BLOB* b;
  BF_STRING* s = nullptr;
};

// The key a delete removes.
uint32_t DeletedKey(int work) {
  return work == kDeleteLast ? kStepFlushed : kStepFlushed / 2;
}

// The workload: the fault armed (mode as in the BLOB sweep) right before
// the step. A failing table flush ends the process as a crash would; a
// delete is followed by a look at its record (whole or gone, from here on)
// and a close, as a caller's. Returns the write calls of the step and the
// close, whether a failure was reported and what the look found wrong.
uint64_t StepWorkload(const std::string& path, int work, int mode, uint64_t n,
                      bool* reported, std::string* faults) {
  FBL_DataBase db;
  db.Open(path.c_str());
  std::unique_ptr<StepSchema> s(new StepSchema(&db, !AddsRecords(work)));
  if (work == kTableFlush)
    for (uint32_t key = kStepFlushed + 1; key <= kStepFlushed + kStepAdded;
         ++key)
      s->Add(key);
  else if (work == kDataBaseClose)
    for (uint32_t key = kStepFlushed + 1; key <= kStepFlushed + kStepAdded;
         ++key) {
      if (key % 4)
        s->Add(key);
      else
        s->AddAndUpdate(key);
    }
  else if (!s->GoToKey(DeletedKey(work)))
    std::_Exit(5);
  os::SetWriteFaultForTest(mode == kFailOnce || mode == kFullDisk ? n : 0,
                           mode == kFullDisk);
  if (mode == kKill) os::SetKillAtWriteForTest(n);
  try {
    if (work == kTableFlush) {
      s->table->Flush();
    } else if (work == kDataBaseClose) {
      // The table outlives the database and is closed after it.
      db.Close();
    } else {
      s->table->DeleteRecord(true);
      if (work == kDeleteFlushed) db.Flush();
    }
  } catch (...) {
    *reported = true;
    if (work == kTableFlush) std::_Exit(0);
  }
  if (!AddsRecords(work)) {
    const std::string bad = s->KeyFaults(DeletedKey(work));
    if (!bad.empty()) *faults = "after the delete, its record:" + bad + "\n";
  }
  CloseAfterWork(s, db, reported);
  const uint64_t calls = os::WriteCallsForTest();
  os::SetWriteFaultForTest(0, false);
  os::SetKillAtWriteForTest(0);
  return calls;
}

std::string StepCheck(const std::string& path, int work) {
  return CheckFiles(path, [&](FBL_DataBase& db, std::ostringstream& bad) {
    StepSchema s(&db, !AddsRecords(work));
    std::map<uint32_t, int> seen;
    for (bool more = s.table->FirstRecord(); more;
         more = s.table->NextRecord()) {
      const uint32_t key = s.k->GetValue();
      ++seen[key];
      const std::string faults =
          StepSchema::Guarded([&] { return s.Faults(); });
      if (!faults.empty())
        bad << "record of key " << key << " damaged:" << faults << "\n";
    }
    const uint32_t last = kStepFlushed + (AddsRecords(work) ? kStepAdded : 0);
    for (uint32_t key = 1; key <= last; ++key) {
      const bool mayGo =
          key > kStepFlushed || (!AddsRecords(work) && key == DeletedKey(work));
      if (seen[key] > 1 || (!mayGo && seen[key] == 0))
        bad << "key " << key << " found " << seen[key] << " times\n";
    }
    if (seen.size() > last) bad << "records of unknown keys\n";
    if (!AddsRecords(work) && seen[DeletedKey(work)] == 0) {
      const std::string faults = s.KeyFaults(DeletedKey(work));
      if (!faults.empty())
        bad << "the deleted record is gone but found:" << faults << "\n";
    }
    s.table->Close();
  });
}

// The children's jobs are BlobJobs (log unused); the child runs test.
int JobStatus(const char* test, const BlobJob& job) {
  std::fflush(nullptr);
  TestChild child(test, job.Encode());
  const int status = child.Finish();
  return status < 0 ? 99 : status;
}

}  // namespace

TEST(StepFaultChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  const BlobJob job = BlobJob::Decode(line);
  RunChild(60, [&] {
    if (job.what == "base") {
      FBL_DataBase db;
      db.Create(job.path.c_str(), 1024, job.files);
      {
        StepSchema s(&db, !AddsRecords(job.work));
        for (uint32_t key = 1; key <= kStepFlushed; ++key) s.Add(key);
        db.Flush();
        s.table->Close();
      }
      db.Close();
      return 0;
    }
    if (job.what == "workload") {
      bool reported = false;
      std::string faults;
      const uint64_t calls =
          StepWorkload(job.path, job.work, job.mode, job.n, &reported, &faults);
      std::ofstream(job.out) << calls << " " << reported << " "
                             << os::WriteFaultStruckForTest() << "\n"
                             << faults;
      return 0;
    }
    if (job.what == "check") {
      std::ofstream(job.out) << StepCheck(job.path, job.work);
      return 0;
    }
    return 2;
  });
}

class StepFaultSweep : public TablesTest {
 protected:
  int Child(const BlobJob& job) { return JobStatus("StepFaultChild.Run", job); }
  BlobJob Job(const char* what, int work, uint32_t files) {
    BlobJob j;
    j.what = what;
    j.path = Path("s") + ".qdb";
    j.out = Path("out.txt");
    j.work = work;
    j.files = files;
    return j;
  }
  // The step with mode at call n, then the check; what went wrong.
  std::string RunOne(int work, uint32_t files, int mode, uint64_t n,
                     uint64_t* calls = nullptr) {
    std::error_code ec;
    CopyDatabase(Path("base"), Path("s"));
    BlobJob job = Job("workload", work, files);
    job.mode = mode;
    job.n = n;
    std::filesystem::remove(job.out, ec);
    const int w = Child(job);
    uint64_t made = 0;
    bool reported = false, struck = false;
    std::string faults;
    {
      std::ifstream in(job.out);
      in >> made >> reported >> struck;
      in.ignore(1);
      std::stringstream rest;
      rest << in.rdbuf();
      faults = rest.str();
    }
    if (calls) *calls = made;
    const bool killed = mode == kKill && w == 128 + 9;
    if (w != 0 && !killed)
      faults += "workload exited with " + std::to_string(w) + "\n";
    if (struck && !reported) faults += "the failure was reported as success\n";
    job.what = "check";
    std::filesystem::remove(job.out, ec);
    const int c = Child(job);
    std::ifstream rep(job.out);
    std::stringstream ss;
    ss << rep.rdbuf();
    faults += ss.str();
    if (c != 0) faults += "check exited with " + std::to_string(c) + "\n";
    return faults;
  }

  // Every write call of the step in turn, in each of the modes.
  void Sweep(int work, uint32_t files, std::initializer_list<int> modes) {
    BlobJob base = Job("base", work, files);
    base.path = Path("base") + ".qdb";
    ASSERT_EQ(Child(base), 0);
    uint64_t total = 0;
    ASSERT_EQ(RunOne(work, files, kNoCrash, 0, &total), "");
    ASSERT_GT(total, 1u);
    uint32_t failures = 0;
    for (int mode : modes) {
      for (uint64_t n = 1; n <= total; n += kStride) {
        const std::string what = RunOne(work, files, mode, n);
        if (what.empty()) continue;
        ADD_FAILURE() << kStepWorkNames[work] << ", " << files << " file(s), "
                      << kCrashModeNames[mode] << " at call " << n << " of "
                      << total << ":\n"
                      << what;
        if (++failures > 10) return;
      }
    }
  }
#ifdef _WIN32
  static constexpr uint64_t kStride = 3;
#else
  static constexpr uint64_t kStride = 1;
#endif
};

// Records added since the last flush come back whole or not at all,
// whichever write of the table's flush the disk or a kill stops.
TEST_F(StepFaultSweep, TableFlushOneFile) {
  Sweep(kTableFlush, 1, {kKill, kFailOnce, kFullDisk});
}
TEST_F(StepFaultSweep, TableFlushFourFiles) {
  Sweep(kTableFlush, 4, {kKill, kFailOnce, kFullDisk});
}
// A delete under one failed write leaves its record whole or gone, its
// Text, VarChar and BLOB values with it, and the failure is reported.
TEST_F(StepFaultSweep, DeleteOneFile) {
  Sweep(kDeleteMiddle, 1, {kFailOnce});
}
TEST_F(StepFaultSweep, DeleteFourFiles) {
  Sweep(kDeleteMiddle, 4, {kFailOnce});
}
TEST_F(StepFaultSweep, DeleteLastOneFile) {
  Sweep(kDeleteLast, 1, {kFailOnce});
}
TEST_F(StepFaultSweep, DeleteLastFourFiles) {
  Sweep(kDeleteLast, 4, {kFailOnce});
}
// A delete killed before any write of it or of the close after it leaves
// its record whole or gone: no Text or VarChar value emptied, NULL flag
// cleared or index key missing while the record is there. (One layout
// each for the last record and the database's flush, where the table's
// close then lets go of the record's values: the sweep's time under the
// sanitizers.)
TEST_F(StepFaultSweep, DeleteKilledOneFile) {
  Sweep(kDeleteMiddle, 1, {kKill});
}
TEST_F(StepFaultSweep, DeleteKilledFourFiles) {
  Sweep(kDeleteMiddle, 4, {kKill});
}
TEST_F(StepFaultSweep, DeleteLastKilledOneFile) {
  Sweep(kDeleteLast, 1, {kKill});
}
TEST_F(StepFaultSweep, DeleteAndDatabaseFlushKilledFourFiles) {
  Sweep(kDeleteFlushed, 4, {kKill});
}
// The database closed while its table is open writes back the records
// added and updated since the last flush: killed or failing at any write,
// it leaves them whole or not there, and the others as they were.
TEST_F(StepFaultSweep, DataBaseCloseOneFile) {
  Sweep(kDataBaseClose, 1, {kKill, kFailOnce, kFullDisk});
}

// ---------------------------------------------------------------------------
// The disk-failure sweep's BLOB workload with a second buffer of the BLOB
// column, as a cursor holds one: before each change it shows a live record,
// and after the change it must read what that record holds (nothing once it
// is gone) or, where nothing freed the value it read, that value again;
// never another record's value, while the table's buffer adds,
// rewrites and deletes values whose segments the freed ones give. The files
// are then checked as the sweep checks them.
namespace {

struct PeerRun {
  bool struck = false, reported = false;
  uint64_t calls = 0;
  std::string faults;  // what the second buffer read wrongly
};

PeerRun PeerWorkload(const std::string& path, const std::string& modelPath,
                     uint64_t n, bool fromThenOn) {
  PeerRun r;
  Model model;
  FBL_DataBase db;
  db.Open(path.c_str());
  std::unique_ptr<Schema> schema(new Schema(&db));
  schema->table->Init();
  std::unique_ptr<BF_BLOB> peer(new BF_BLOB("b"));
  peer->ShareDescriptor(schema->b, nullptr);
  peer->AttachToTable(schema->table.get(), false);
  std::map<uint32_t, State> now;  // the live records
  Lcg rnd;
  auto pick = [&] {
    auto it = now.begin();
    std::advance(it, rnd.Next(uint32_t(now.size())));
    return it->first;
  };
  uint32_t shown = 0;
  std::string loaded;
  auto show = [&] {
    shown = now.empty() ? 0 : pick();
    if (!shown) return;
    peer->ReadRecord(shown, nullptr);
    loaded = BlobBytes(now[shown].k, now[shown].v);
  };
  auto check = [&](const char* after) {
    if (!shown) return;
    std::string got;
    try {
      got.resize(peer->GetDataLength());
      peer->ReadData(got.data(), uint32_t(got.size()), 0);
    } catch (const xFBL_Exception& e) {
      got = "error " + std::to_string(e.GetCode());
    }
    const auto it = now.find(shown);
    const std::string want =
        it == now.end() ? "" : BlobBytes(it->second.k, it->second.v);
    if (got != want && got != loaded)
      r.faults += "the second buffer on record " + std::to_string(shown) +
                  " read another value after " + after + "\n";
  };
  os::SetWriteFaultForTest(n, fromThenOn);
  uint32_t nextKey = 1000;
  try {
    for (int phase = 0; phase < kPhases; ++phase) {
      for (int i = 0; i < gAdds; ++i) {
        show();
        const uint32_t key = nextKey++;
        schema->table->ClearFieldValues();
        schema->Put(key, 0);
        try {
          schema->table->AddRecord(true);
        } catch (...) {
          model.Push(0, State{true, key, 0});
          throw;
        }
        const uint32_t id = schema->table->CurrentRecord();
        model.Push(id, State{true, key, 0});
        now[id] = State{true, key, 0};
        check("an add");
      }
      for (int i = 0; i < 6; ++i) {
        show();
        const uint32_t id = pick();
        MustGoTo(schema->table.get(), id);
        const State st{true, now[id].k, now[id].v + 1};
        model.Push(id, st);
        schema->Put(st.k, st.v);
        schema->table->UpdateRecord(false);
        now[id] = st;
        check("an update");
      }
      for (int i = 0; i < 4; ++i) {
        show();
        const uint32_t id = pick();
        model.Push(id, State());
        MustGoTo(schema->table.get(), id);
        schema->table->DeleteRecord(true);
        now.erase(id);
        check("a delete");
      }
      db.Flush();
      model.Flushed();
      model.flushes++;
    }
  } catch (...) {
    r.reported = true;
  }
  peer.reset();
  CloseAfterWork(schema, db, &r.reported);
  r.struck = os::WriteFaultStruckForTest();
  r.calls = os::WriteCallsForTest();
  os::SetWriteFaultForTest(0, false);
  model.Save(modelPath);
  return r;
}

}  // namespace

TEST(PeerSweepChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  const BlobJob job = BlobJob::Decode(line);
  gBlobs = true;
  gLongValues = false;
  gAdds = 24;
  RunChild(60, [&] {
    const std::string model = job.out + ".model";
    if (job.what == "base") {
      MakeBase(job.path, job.files);
      return 0;
    }
    if (job.what == "workload") {
      const PeerRun r =
          PeerWorkload(job.path, model, job.n, job.mode == kFullDisk);
      std::ofstream(job.out)
          << r.struck << " " << r.reported << " " << r.calls << "\n"
          << r.faults;
      return 0;
    }
    if (job.what == "check") {
      const std::string faults = Check(job.path, model, false);
      std::ofstream(job.out + ".check") << faults;
      return faults.empty() ? 0 : 1;
    }
    return 2;
  });
}

class PeerSweep : public TablesTest {
 protected:
  int Child(const BlobJob& job) { return JobStatus("PeerSweepChild.Run", job); }
  std::string RunOne(uint32_t files, int mode, uint64_t n, uint64_t* calls) {
    std::error_code ec;
    CopyDatabase(Path("base"), Path("p"));
    BlobJob job;
    job.what = "workload";
    job.path = Path("p") + ".qdb";
    job.out = Path("out.txt");
    job.mode = mode;
    job.n = n;
    job.files = files;
    std::string faults;
    if (const int w = Child(job))
      faults += "workload exited with " + std::to_string(w) + "\n";
    bool struck = false, reported = false;
    {
      std::ifstream in(job.out);
      in >> struck >> reported >> *calls;
      in.ignore(1);
      std::stringstream rest;
      rest << in.rdbuf();
      faults += rest.str();
    }
    if (struck && !reported) faults += "the failure was reported as success\n";
    job.what = "check";
    if (const int c = Child(job)) {
      std::ifstream rep(job.out + ".check");
      std::stringstream ss;
      ss << rep.rdbuf();
      faults += "check exited with " + std::to_string(c) + ":\n" + ss.str();
    }
    return faults;
  }
  void Sweep(uint32_t files) {
    BlobJob base;
    base.what = "base";
    base.path = Path("base") + ".qdb";
    base.out = Path("out.txt");
    base.files = files;
    ASSERT_EQ(Child(base), 0);
    uint64_t total = 0;
    ASSERT_EQ(RunOne(files, kNoCrash, 0, &total), "");
    ASSERT_GT(total, 10u);
    const char* env = std::getenv("QBX_DISK_SWEEP");
    uint64_t stride = kCiStride;
    if (env && std::strcmp(env, "full") == 0)
      stride = 1;
    else if (env && std::atoi(env) > 0)
      stride = uint64_t(std::atoi(env));
    uint32_t failures = 0;
    for (int mode : {kFailOnce, kFullDisk}) {
      for (uint64_t n = 1; n <= total + 1; n += (n < kCiFirst ? 1 : stride)) {
        uint64_t calls = 0;
        const std::string what = RunOne(files, mode, n, &calls);
        if (what.empty()) continue;
        ADD_FAILURE() << files << " file(s), " << kCrashModeNames[mode]
                      << " at call " << n << " of " << total << ":\n"
                      << what;
        if (++failures > 10) return;
      }
    }
  }
};

TEST_F(PeerSweep, OneFile) {
  Sweep(1);
}
TEST_F(PeerSweep, FourFiles) {
  Sweep(4);
}

// ---------------------------------------------------------------------------
// VarChar values under kills: one value of a page that spans container
// segments far apart (an 8 KiB page, 1 KiB segments, three of them freed
// by a deleted file before the page was made) is made longer, shorter,
// NULL or too long for the page (which then splits), and the process is
// killed just before each write-type call of the flush and close that
// follow. A fresh process then reads every record: the changed one as its
// old or its new value, every other one exactly as it was flushed.
// QBX_VARCHAR_KILL_ROUNDS=r repeats the sweep r times by hand, each at
// every call (with QBX_VARCHAR_KILL_REPORT=1 printing the counts).
namespace {

constexpr uint32_t kVarTableId = 3;
// Every call natively; under Wine, where a process starts slowly, every
// fifth (from another call for each change).
#ifdef _WIN32
constexpr uint64_t kVarKillStride = 5;
#else
constexpr uint64_t kVarKillStride = 1;
#endif
constexpr uint32_t kVarRecords = 8;
constexpr uint32_t kVarChanged = 3;  // the record whose value changes
enum VarChange { kLonger, kShorter, kToNull, kSplitting };
const char* const kVarChangeNames[] = {"longer", "shorter", "NULL",
                                       "too long for the page"};

// Record id's value as the base flushed it, and the changed record's new
// one; a value's bytes tell its record and version apart.
std::string VarValue(uint32_t id, int change) {
  // The eight fill a page but for 820 bytes.
  uint32_t n = 750 + id * 37;
  if (change == kLonger) n += 700;
  if (change == kSplitting) n = 1990;
  if (change == kShorter) n = 40;
  if (change == kToNull) return "";
  std::string v(n, ' ');
  for (uint32_t i = 0; i < n; ++i)
    v[i] = char('A' + (id * 5 + uint32_t(change) * 11 + i) % 26);
  return v;
}
constexpr int kVarBase = -1;

struct VarSchema {
  explicit VarSchema(FBL_DataBase* db)
      : table(new FBL_Table(
            db, FBL_MakeFileId(kVarTableId, FBL_FileIdHighHalf(3, 0)))) {
    k = new BF_ULONG("k");
    k->AttachToTable(table.get(), true);
    // Twice 2000 characters: pages of 8 KiB.
    v = new BF_VarChar("v", 2000, kFieldNullable);
    v->AttachToTable(table.get(), true);
    table->Init();
  }
  std::unique_ptr<FBL_Table> table;
  BF_ULONG* k;
  BF_VarChar* v;
};

void VarBase(const std::string& path, uint32_t files) {
  FBL_DataBase db;
  db.Create(path.c_str(), 1024, files);
  {
    VarSchema s(&db);
    db.Flush();
    // A file of three segments, one after it, and the first deleted: the
    // VarChar page made next takes the three freed segments and five more
    // at the end of the container.
    FBL_FileStream gap(db.MainFile(), 78, FBL_FileIdHighHalf(9, 0));
    FBL_FileStream after(db.MainFile(), 79, FBL_FileIdHighHalf(9, 0));
    std::vector<uint8_t> bytes(3 * 1024, uint8_t(0x5A));
    gap.Create();
    gap.Open();
    gap.Write(bytes.data(), uint32_t(bytes.size()));
    gap.Close();
    after.Create();
    after.Open();
    after.Write(bytes.data(), uint32_t(bytes.size()));
    after.Close();
    db.Flush();
    gap.Delete();
    db.Flush();
    for (uint32_t id = 1; id <= kVarRecords; ++id) {
      s.table->ClearFieldValues();
      s.k->PutValue(id);
      s.v->PutString(VarValue(id, kVarBase).c_str());
      s.table->AddRecord(false);
    }
    db.Flush();
    s.table->Close();
  }
  db.Close();
}

// Changes the value, arms the kill at write call n (0: none) and flushes
// and closes; returns the write calls made from the arming on.
uint64_t VarWorkload(const std::string& path, int change, uint64_t n) {
  FBL_DataBase db;
  db.Open(path.c_str());
  {
    VarSchema s(&db);
    if (!s.table->GoToRecord(kVarChanged)) std::_Exit(5);
    s.v->PutString(VarValue(kVarChanged, change).c_str());
    if (change == kToNull) s.v->SetNull(true);
    s.table->UpdateRecord(false);
    os::SetWriteFaultForTest(0, false);
    os::SetKillAtWriteForTest(n);
    db.Flush();
    s.table->Close();
  }
  db.Close();
  const uint64_t calls = os::WriteCallsForTest();
  os::SetKillAtWriteForTest(0);
  return calls;
}

// The faults a fresh process finds, one a line. done: the workload's
// flush returned, so the changed record holds its new value.
std::string VarCheck(const std::string& path, int change, bool done) {
  return CheckFiles(path, [&](FBL_DataBase& db, std::ostringstream& bad) {
    VarSchema s(&db);
    uint32_t seen = 0;
    for (bool more = s.table->FirstRecord(); more;
         more = s.table->NextRecord()) {
      const uint32_t id = s.table->CurrentRecord();
      const std::string got = s.v->GetString();
      ++seen;
      if (s.k->GetValue() != id) bad << "record " << id << ": key changed\n";
      if (id != kVarChanged) {
        if (got != VarValue(id, kVarBase))
          bad << "record " << id << ", never changed, reads other bytes\n";
      } else if (got != VarValue(id, change) &&
                 (done || got != VarValue(id, kVarBase))) {
        bad << "the changed record reads neither value\n";
      } else if (done && change == kToNull && !s.v->IsNull()) {
        bad << "the changed record is not NULL\n";
      }
    }
    if (seen != kVarRecords) bad << seen << " records\n";
    if (done && change == kSplitting && s.v->VarCharFile()->DataPages() < 2)
      bad << "the page did not split\n";
    s.table->Close();
  });
}

}  // namespace

// The children's side: job "base|path|files", "work|path|change|n|out" or
// "check|path|change|done|out".
TEST(VarCharKillChild, Run) {
  const std::string line = TestChild::Argument();
  if (line.empty()) return;
  std::vector<std::string> f;
  std::stringstream in(line);
  for (std::string part; std::getline(in, part, '|');) f.push_back(part);
  RunChild(30, [&] {
    if (f.size() == 3 && f[0] == "base") {
      VarBase(f[1], uint32_t(std::atoi(f[2].c_str())));
      return 0;
    }
    if (f.size() == 5 && f[0] == "work") {
      const uint64_t calls =
          VarWorkload(f[1], std::atoi(f[2].c_str()),
                      std::strtoull(f[3].c_str(), nullptr, 10));
      std::ofstream(f[4]) << calls;
      return 0;
    }
    if (f.size() == 5 && f[0] == "check") {
      const std::string faults =
          VarCheck(f[1], std::atoi(f[2].c_str()), f[3] == "1");
      std::ofstream(f[4]) << faults;
      return faults.empty() ? 0 : 1;
    }
    return 2;
  });
}

class VarCharKillSweep : public TablesTest {
 protected:
  int Child(const std::string& job) {
    std::fflush(nullptr);
    TestChild child("VarCharKillChild.Run", job);
    const int status = child.Finish();
    return status < 0 ? 99 : status;
  }
  std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // One run: the change, a kill at call n (0: none), the check. Returns
  // what went wrong; *calls gets the calls of a run without a kill.
  std::string RunOne(int change, uint64_t n, uint64_t* calls = nullptr) {
    CopyDatabase(Path("base"), Path("w"));
    const std::string out = Path("out.txt");
    std::error_code ec;
    std::filesystem::remove(out, ec);
    const int w = Child("work|" + Path("w") + ".qdb|" + std::to_string(change) +
                        "|" + std::to_string(n) + "|" + out);
    std::string faults;
    const bool killed = n != 0 && w == 128 + 9;
    if (w != 0 && !killed)
      faults += "workload exited with " + std::to_string(w) + "\n";
    if (calls) *calls = std::strtoull(Read(out).c_str(), nullptr, 10);
    std::filesystem::remove(out, ec);
    const int c =
        Child("check|" + Path("w") + ".qdb|" + std::to_string(change) + "|" +
              (killed ? "0" : "1") + "|" + out);
    if (c != 0)
      faults += "check exited with " + std::to_string(c) + ":\n" + Read(out);
    return faults;
  }
  void Sweep(uint32_t files) {
    const char* env = std::getenv("QBX_VARCHAR_KILL_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 1;
    ASSERT_EQ(Child("base|" + Path("base") + ".qdb|" + std::to_string(files)),
              0);
    uint32_t runs = 0, bad = 0;
    for (int change : {kLonger, kShorter, kToNull, kSplitting}) {
      uint64_t total = 0;
      ASSERT_EQ(RunOne(change, 0, &total), "") << kVarChangeNames[change];
      ASSERT_GT(total, 2u);
      for (int r = 0; r < rounds; ++r) {
        const uint64_t stride = rounds > 1 ? 1 : kVarKillStride;
        for (uint64_t n = 1 + uint64_t(change) % stride; n <= total;
             n += stride) {
          const std::string what = RunOne(change, n);
          ++runs;
          if (what.empty()) continue;
          ++bad;
          if (bad <= 10)
            ADD_FAILURE() << files << " file(s), value made "
                          << kVarChangeNames[change] << ", killed at call " << n
                          << " of " << total << ":\n"
                          << what;
        }
      }
    }
    EXPECT_EQ(bad, 0u) << runs << " runs";
    if (std::getenv("QBX_VARCHAR_KILL_REPORT"))
      std::printf("varchar kills: %u file(s): %u runs, %u bad\n", files, runs,
                  bad);
  }
};

TEST_F(VarCharKillSweep, OneFile) {
  Sweep(1);
}
TEST_F(VarCharKillSweep, FourFiles) {
  Sweep(4);
}
