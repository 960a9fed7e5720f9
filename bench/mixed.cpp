// A user's table at a user's scale, the same work three ways: through the
// programming interface, through the kernel's table classes, and in SQLite
// tuned the way a user tunes it (synchronous=OFF, journal in memory, a
// 64 MiB page cache). The table has five fields: l (Long, indexed),
// s (String of 20-40 characters, indexed and unique), d (Double),
// t (Date) and b (Boolean).
//   insert   all rows (SQLite in transactions of 10,000 rows)
//   lookup   point lookups by s, each reading the record found
//   update   10% of the rows get a new l (an indexed field)
//   delete   another 10% of the rows
//   range    searches on l, each summing d over the records found
//   select   SELECT WHERE + ORDER BY (l, then s), every row read
//            (the interface and SQLite; the table classes have no SQL)
//   reopen   the database closed, opened again and one lookup by s
// From 500,000 rows on it also prints the times of the first and the last
// batch of 250,000 inserted rows (equal when inserting grows linearly).
// Where the system keeps /proc/self/io (Linux), it also prints each step's
// and those two batches' read and write calls and bytes per operation.
// Nothing is opened, held or warmed for the kernel that the user's own
// calls would not open. Prints each step's times and the ratios to
// SQLite; exits 2 when the sides disagree (counts, sums, order).
//
// usage: bench_mixed [directory] [rows] [lookups] [options]
//   (defaults: the system's temp folder, 200,000 rows, 10,000 lookups;
//   CI runs it with small counts and checks only that the sides agree)
// options, for long runs by hand:
//   --cache=MiB  the kernel's cache (64 by default; SQLite keeps 64 MiB)
//   --pad=N      a sixth field p, a String of N characters (not indexed),
//                on every side: wider rows, so a few million of them make
//                a database of gigabytes
//   --no-tables  skip the table classes
//   --no-sqlite  skip SQLite (no ratios then)
//   the sides left still have to agree
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_Cursor.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/tables/BF_BOOL.h"
#include "qbx/tables/BF_DateTime.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_STRING.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_UseFormula.h"
#include "bench/ProcIo.h"
#include "bench/SqlitePeer.h"

namespace {

constexpr uint32_t kCacheBytes = 64u << 20;
uint32_t gKernelCache = kCacheBytes;
uint16_t gPad = 0;
constexpr uint32_t kBatch = 10000;
constexpr uint32_t kRanges = 100;
constexpr int32_t kLongRange = 1000000;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

enum Step { kInsert, kLookup, kUpdate, kDelete, kRange, kSelect, kReopen };
constexpr int kSteps = 7;
const char* const kStepNames[kSteps] = {"insert", "lookup", "update", "delete",
                                        "range",  "select", "reopen"};

struct Data {
  std::vector<int32_t> l;
  std::vector<std::string> s;
  std::vector<double> d;
  std::vector<uint32_t> year;
  std::vector<uint16_t> month, day;
  std::vector<uint8_t> b;
  std::vector<uint32_t> probes;                     // row numbers, 1-based
  std::vector<uint32_t> updates, deletes;           // distinct row numbers
  std::vector<int32_t> newL;                        // per update
  std::vector<std::pair<int32_t, int32_t>> ranges;  // inclusive bounds of l
  int32_t selectLo = 0, selectHi = 0;               // l BETWEEN, ORDER BY l
  double selectD = 0;                               // d < this, ORDER BY s
  uint32_t reopenProbe = 0;
};

Data MakeData(uint32_t n, uint32_t lookups) {
  Data d;
  std::mt19937 rng(20261224);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
  for (uint32_t i = 0; i < n; ++i) {
    d.l.push_back(int32_t(rng() % kLongRange));
    // Random letters first, so that the keys spread over the index; the
    // row number at the end makes each one unique.
    const uint32_t len = 20 + rng() % 21;
    std::string s;
    char tail[16];
    const int t = std::snprintf(tail, sizeof tail, "%08u", i);
    while (s.size() + size_t(t) < len) s += kLetters[rng() % 26];
    s += tail;
    d.s.push_back(s);
    d.d.push_back(double(rng() % 100000) / 8.0);
    d.year.push_back(1990 + rng() % 36);
    d.month.push_back(uint16_t(1 + rng() % 12));
    d.day.push_back(uint16_t(1 + rng() % 28));
    d.b.push_back(uint8_t(rng() & 1));
  }
  for (uint32_t i = 0; i < lookups; ++i) d.probes.push_back(1 + rng() % n);
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i + 1;
  std::shuffle(order.begin(), order.end(), rng);
  const uint32_t tenth = n / 10;
  d.updates.assign(order.begin(), order.begin() + tenth);
  d.deletes.assign(order.begin() + tenth, order.begin() + 2 * tenth);
  for (uint32_t i = 0; i < tenth; ++i)
    d.newL.push_back(int32_t(rng() % kLongRange));
  for (uint32_t i = 0; i < kRanges; ++i) {
    const int32_t lo = int32_t(rng() % kLongRange);
    d.ranges.emplace_back(lo, lo + kLongRange / 200);
  }
  d.selectLo = kLongRange / 3;
  d.selectHi = d.selectLo + kLongRange / 50;
  d.selectD = 100000 / 8.0 / 50;
  // A row that was neither deleted nor updated.
  d.reopenProbe = order[n - 1];
  return d;
}

// The pad field's value of row i (0-based): gPad characters, the row
// number first.
const char* PadOf(size_t i) {
  static std::string pad;
  pad.assign(gPad, char('a' + i % 26));
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%zu", i);
  std::memcpy(&pad[0], digits, std::min<size_t>(size_t(n), pad.size()));
  return pad.c_str();
}

// What each side saw; all must agree.
struct Checks {
  uint64_t found = 0;
  int64_t foundL = 0;  // sum of l over the records the lookups read
  uint32_t afterDelete = 0;
  uint64_t rangeCount = 0;
  double rangeSum = 0;
  uint64_t selectRows = 0;
  int64_t selectL = 0;
  uint64_t selectOrderFaults = 0;  // a row whose key is below the one before
  uint64_t select2Rows = 0;
  int64_t select2L = 0;
  int32_t reopenL = -1;
};

struct Side {
  double t[kSteps] = {};
  Io io[kSteps];
  bool hasSelect = true;
  Checks c;
  // Insert times of the first and the last full batch of kScaleBatch rows:
  // equal when inserting grows linearly.
  double firstBatch = 0, lastBatch = 0;
  Io firstBatchIo, lastBatchIo;
  uintmax_t bytes = 0;  // the database's size after the insert
};

// A step's start: the system's I/O counters, then the clock (the reading
// of the counters is not timed).
class StepMark {
 public:
  StepMark() : io_(ReadIo()), start_(Clock::now()) {}
  // The step's time and its calls into side.
  void End(Side* side, Step step) const {
    side->t[step] = Since(start_);
    side->io[step] = IoSince(io_);
  }

 private:
  Io io_;
  Clock::time_point start_;
};

constexpr uint32_t kScaleBatch = 250000;

// Notes the time of every full batch of kScaleBatch rows in the side.
class BatchClock {
 public:
  explicit BatchClock(Side* side)
      : side_(side), start_(Clock::now()), io_(ReadIo()) {}
  void Row(size_t i) {
    if ((i + 1) % kScaleBatch != 0) return;
    const double t = Since(start_);
    const Io io = IoSince(io_);
    if (side_->firstBatch == 0) {
      side_->firstBatch = t;
      side_->firstBatchIo = io;
    }
    side_->lastBatch = t;
    side_->lastBatchIo = io;
    io_ = ReadIo();
    start_ = Clock::now();
  }

 private:
  Side* side_;
  Clock::time_point start_;
  Io io_;
};

uint32_t FirstOf(const FBL_Set* set) {
  if (!set) return 0;
  std::unique_ptr<FBL_SetIterator> it(set->CreateIterator());
  return it->First() ? it->Current() : 0;
}

// ---------------------------------------------------------------------------
// The programming interface

struct ApiFields {
  QBX_BaseObject* table;
  QBX_Long* l;
  QBX_String* s;
  QBX_Double* d;
  QBX_Date* t;
  QBX_Boolean* b;
  QBX_String* p = nullptr;
};

ApiFields DeclareApi() {
  ApiFields f;
  f.table = new QBX_BaseObject("T");
  f.l = new QBX_Long("l", kFieldIndexed);
  f.s = new QBX_String("s", 40, 0xFFFF,
                       kFieldIndexed | kFieldUnique | kFieldUniqueAux);
  f.d = new QBX_Double("d");
  f.t = new QBX_Date("t");
  f.b = new QBX_Boolean("b");
  if (gPad) f.p = new QBX_String("p", gPad, 0xFFFF);
  return f;
}

int32_t ApiLookup(const ApiFields& f, const std::string& key, Checks* c) {
  std::unique_ptr<FBL_BitSet> ids(f.s->FindValue(key.c_str()));
  const uint32_t id = FirstOf(ids.get());
  if (id == 0 || !f.table->GoToRecID(id)) return -1;
  if (c) {
    ++c->found;
    c->foundL += f.l->GetValue();
  }
  return f.l->GetValue();
}

void ApiSelect(QBX_DataBase* db, const std::string& sql, const char* key,
               uint64_t* rows, int64_t* sumL, uint64_t* faults) {
  QBX_Cursor cursor(db);
  if (cursor.ExecuteSQL(sql.c_str()) != 0) {
    std::fprintf(stderr, "interface: cannot run %s\n", sql.c_str());
    return;
  }
  auto* l = dynamic_cast<QBX_Long*>(cursor.FieldByName("l"));
  auto* s = dynamic_cast<QBX_String*>(cursor.FieldByName("s"));
  if (!l || !s) return;
  int32_t prev = INT32_MIN;
  for (bool ok = cursor.FirstRecord(); ok; ok = cursor.NextRecord()) {
    const int32_t v = l->GetValue();
    (void)s->GetValue();
    ++*rows;
    *sumL += v;
    if (faults && key[0] == 'l' && v < prev) ++*faults;
    prev = v;
  }
}

Side RunApi(const std::string& dir, const Data& d) {
  Side r;
  const std::string path = dir + "/bench_mixed_api.qdb";
  std::filesystem::remove(path);
  {
    QBX_DataBase db;
    ApiFields f = DeclareApi();
    db.Create(path.c_str(), 65536, 1);

    StepMark mark;
    BatchClock batches(&r);
    for (size_t i = 0; i < d.l.size(); ++i) {
      f.l->SetValue(d.l[i]);
      f.s->SetValue(d.s[i].c_str());
      f.d->SetValue(d.d[i]);
      f.t->SetValue(d.year[i], d.month[i], d.day[i]);
      f.b->SetValue(d.b[i]);
      if (f.p) f.p->SetValue(PadOf(i));
      f.table->AddRecord();
      batches.Row(i);
    }
    db.Flush();
    mark.End(&r, kInsert);
    r.bytes = BytesOf(path);

    mark = StepMark();
    for (uint32_t p : d.probes) ApiLookup(f, d.s[p - 1], &r.c);
    mark.End(&r, kLookup);

    mark = StepMark();
    for (size_t i = 0; i < d.updates.size(); ++i) {
      if (!f.table->GoToRecID(d.updates[i])) continue;
      f.l->SetValue(d.newL[i]);
      f.table->UpdateRecord();
    }
    db.Flush();
    mark.End(&r, kUpdate);

    mark = StepMark();
    for (uint32_t id : d.deletes)
      if (f.table->GoToRecID(id)) f.table->DeleteRecord();
    db.Flush();
    mark.End(&r, kDelete);
    r.c.afterDelete = f.table->GetRecordCount();

    mark = StepMark();
    for (const auto& range : d.ranges) {
      FBL_ArraySet* ids =
          f.l->FindRange(&range.first, true, &range.second, true);
      r.c.rangeCount += ids ? ids->Count() : 0;
      r.c.rangeSum += ids ? QBX_Sum(f.d, ids, 1) : 0;
    }
    mark.End(&r, kRange);

    mark = StepMark();
    ApiSelect(&db,
              "SELECT l, s FROM T WHERE l >= " + std::to_string(d.selectLo) +
                  " AND l <= " + std::to_string(d.selectHi) + " ORDER BY l",
              "l", &r.c.selectRows, &r.c.selectL, &r.c.selectOrderFaults);
    ApiSelect(&db,
              "SELECT l, s FROM T WHERE d < " + std::to_string(d.selectD) +
                  " ORDER BY s",
              "s", &r.c.select2Rows, &r.c.select2L, nullptr);
    mark.End(&r, kSelect);
    db.Close();
  }

  StepMark mark;
  {
    QBX_DataBase db;
    ApiFields f = DeclareApi();
    db.Open(path.c_str());
    r.c.reopenL = ApiLookup(f, d.s[d.reopenProbe - 1], nullptr);
    mark.End(&r, kReopen);
    db.Close();
  }
  std::filesystem::remove(path);
  return r;
}

// ---------------------------------------------------------------------------
// The table classes

struct KernelTable {
  std::unique_ptr<FBL_IndexedTable> table;
  BF_LONG* l;
  BF_STRING* s;
  BF_DOUBLE* d;
  BF_DATE* t;
  BF_BOOL* b;
  BF_STRING* p = nullptr;
};

KernelTable OpenKernelTable(FBL_DataBase* db) {
  KernelTable k;
  k.table.reset(
      new FBL_IndexedTable(db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0))));
  k.l = new BF_LONG("l", kFieldIndexed);
  k.s = new BF_STRING("s", 40, kFieldIndexed | kFieldUnique | kFieldUniqueAux);
  k.d = new BF_DOUBLE("d");
  k.t = new BF_DATE("t");
  k.b = new BF_BOOL("b");
  for (FBL_BaseField* f :
       {static_cast<FBL_BaseField*>(k.l), static_cast<FBL_BaseField*>(k.s),
        static_cast<FBL_BaseField*>(k.d), static_cast<FBL_BaseField*>(k.t),
        static_cast<FBL_BaseField*>(k.b)})
    f->AttachToTable(k.table.get(), true);
  if (gPad) {
    k.p = new BF_STRING("p", gPad, 0);
    k.p->AttachToTable(k.table.get(), true);
  }
  k.table->Init();
  return k;
}

int32_t KernelLookup(KernelTable& k, const std::string& key, Checks* c) {
  std::unique_ptr<FBL_BitSet> ids(k.s->FindValue(key.c_str()));
  const uint32_t id = FirstOf(ids.get());
  if (id == 0 || !k.table->GoToRecord(id)) return -1;
  if (c) {
    ++c->found;
    c->foundL += k.l->GetValue();
  }
  return k.l->GetValue();
}

double KernelSum(KernelTable& k, FBL_Set* ids) {
  auto* visitor = new FBL_SumFormula(uint8_t(k.d->Type()));
  std::unique_ptr<FBL_UseFormula> task(
      new FBL_UseFormula(k.d, visitor, ids, true));
  task->Execute();
  return visitor->GetSum();
}

// The date as the interface packs it: year << 9 | month << 5 | day.
int32_t PackDate(uint32_t year, uint16_t month, uint16_t day) {
  return int32_t(year << 9 | uint32_t(month) << 5 | day);
}

Side RunKernel(const std::string& dir, const Data& d) {
  Side r;
  r.hasSelect = false;
  const std::string path = dir + "/bench_mixed_kernel.qdb";
  std::filesystem::remove(path);
  {
    FBL_DataBase db;
    db.Create(path.c_str(), 65536, 1);
    KernelTable k = OpenKernelTable(&db);

    StepMark mark;
    BatchClock batches(&r);
    for (size_t i = 0; i < d.l.size(); ++i) {
      k.l->PutValue(d.l[i]);
      k.s->PutString(d.s[i].c_str());
      k.d->PutValue(d.d[i]);
      k.t->PutValue(PackDate(d.year[i], d.month[i], d.day[i]));
      k.b->PutValue(d.b[i] != 0);
      if (k.p) k.p->PutString(PadOf(i));
      k.table->AddRecord(false);
      batches.Row(i);
    }
    k.table->Flush();
    mark.End(&r, kInsert);

    mark = StepMark();
    for (uint32_t p : d.probes) KernelLookup(k, d.s[p - 1], &r.c);
    mark.End(&r, kLookup);

    mark = StepMark();
    for (size_t i = 0; i < d.updates.size(); ++i) {
      if (!k.table->GoToRecord(d.updates[i])) continue;
      k.l->PutValue(d.newL[i]);
      k.table->UpdateRecord(false);
    }
    k.table->Flush();
    mark.End(&r, kUpdate);

    mark = StepMark();
    for (uint32_t id : d.deletes)
      if (k.table->GoToRecord(id)) k.table->DeleteRecord(false);
    k.table->Flush();
    mark.End(&r, kDelete);
    r.c.afterDelete = k.table->RecordCount();

    mark = StepMark();
    for (const auto& range : d.ranges) {
      FBL_ArraySet* ids =
          k.l->FindRangeToArraySet(&range.first, true, &range.second, true);
      r.c.rangeCount += ids ? ids->Count() : 0;
      r.c.rangeSum += ids ? KernelSum(k, ids) : 0;
    }
    mark.End(&r, kRange);
    k.table->Close();
    k.table.reset();
    db.Close();
  }

  StepMark mark;
  {
    FBL_DataBase db;
    db.Open(path.c_str());
    KernelTable k = OpenKernelTable(&db);
    r.c.reopenL = KernelLookup(k, d.s[d.reopenProbe - 1], nullptr);
    mark.End(&r, kReopen);
    k.table->Close();
    k.table.reset();
    db.Close();
  }
  std::filesystem::remove(path);
  return r;
}

// ---------------------------------------------------------------------------
// SQLite, tuned

sqlite3* OpenTuned(const std::string& path) {
  return OpenPeer(path, true, kCacheBytes);
}

int32_t SqliteLookup(sqlite3_stmt* q, const std::string& key, Checks* c) {
  sqlite3_bind_text(q, 1, key.c_str(), int(key.size()), SQLITE_STATIC);
  int32_t l = -1;
  if (sqlite3_step(q) == SQLITE_ROW) {
    l = sqlite3_column_int(q, 0);
    (void)sqlite3_column_double(q, 1);
    if (c) {
      ++c->found;
      c->foundL += l;
    }
  }
  sqlite3_reset(q);
  return l;
}

// Runs a statement in transactions of kBatch rows, bind(q, i) for row i.
template <class Bind>
void Batched(sqlite3* db, sqlite3_stmt* q, size_t n, Bind bind) {
  Exec(db, "BEGIN");
  for (size_t i = 0; i < n; ++i) {
    bind(q, i);
    Done(db, q);
    if ((i + 1) % kBatch == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
}

void SqliteSelect(sqlite3* db, const std::string& sql, bool byL, uint64_t* rows,
                  int64_t* sumL, uint64_t* faults) {
  sqlite3_stmt* q = Prepare(db, sql);
  int32_t prev = INT32_MIN;
  while (sqlite3_step(q) == SQLITE_ROW) {
    const int32_t v = sqlite3_column_int(q, 0);
    (void)sqlite3_column_text(q, 1);
    ++*rows;
    *sumL += v;
    if (faults && byL && v < prev) ++*faults;
    prev = v;
  }
  sqlite3_finalize(q);
}

Side RunSqlite(const std::string& dir, const Data& d) {
  Side r;
  const std::string path = dir + "/bench_mixed.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = OpenTuned(path);
  Exec(db, gPad ? "CREATE TABLE t(l INTEGER, s TEXT UNIQUE, d REAL, t "
                  "INTEGER, b INTEGER, p TEXT)"
                : "CREATE TABLE t(l INTEGER, s TEXT UNIQUE, d REAL, t "
                  "INTEGER, b INTEGER)");
  Exec(db, "CREATE INDEX tl ON t(l)");

  StepMark mark;
  BatchClock batches(&r);
  sqlite3_stmt* q = Prepare(db, gPad ? "INSERT INTO t VALUES(?, ?, ?, ?, ?, ?)"
                                     : "INSERT INTO t VALUES(?, ?, ?, ?, ?)");
  Batched(db, q, d.l.size(), [&](sqlite3_stmt* s, size_t i) {
    batches.Row(i);
    sqlite3_bind_int(s, 1, d.l[i]);
    sqlite3_bind_text(s, 2, d.s[i].c_str(), int(d.s[i].size()), SQLITE_STATIC);
    sqlite3_bind_double(s, 3, d.d[i]);
    sqlite3_bind_int(s, 4, PackDate(d.year[i], d.month[i], d.day[i]));
    sqlite3_bind_int(s, 5, d.b[i]);
    if (gPad) sqlite3_bind_text(s, 6, PadOf(i), gPad, SQLITE_TRANSIENT);
  });
  sqlite3_finalize(q);
  mark.End(&r, kInsert);
  r.bytes = BytesOf(path);

  // One read transaction for the lookups rather than a lock and check of
  // the file per statement.
  mark = StepMark();
  q = Prepare(db, "SELECT l, d, t, b FROM t WHERE s = ?");
  Exec(db, "BEGIN");
  for (uint32_t p : d.probes) SqliteLookup(q, d.s[p - 1], &r.c);
  Exec(db, "COMMIT");
  sqlite3_finalize(q);
  mark.End(&r, kLookup);

  mark = StepMark();
  q = Prepare(db, "UPDATE t SET l = ? WHERE rowid = ?");
  Batched(db, q, d.updates.size(), [&](sqlite3_stmt* s, size_t i) {
    sqlite3_bind_int(s, 1, d.newL[i]);
    sqlite3_bind_int64(s, 2, d.updates[i]);
  });
  sqlite3_finalize(q);
  mark.End(&r, kUpdate);

  mark = StepMark();
  q = Prepare(db, "DELETE FROM t WHERE rowid = ?");
  Batched(db, q, d.deletes.size(), [&](sqlite3_stmt* s, size_t i) {
    sqlite3_bind_int64(s, 1, d.deletes[i]);
  });
  sqlite3_finalize(q);
  mark.End(&r, kDelete);
  q = Prepare(db, "SELECT count(*) FROM t");
  if (sqlite3_step(q) == SQLITE_ROW)
    r.c.afterDelete = uint32_t(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);

  mark = StepMark();
  q = Prepare(db, "SELECT count(*), total(d) FROM t WHERE l BETWEEN ? AND ?");
  for (const auto& range : d.ranges) {
    sqlite3_bind_int(q, 1, range.first);
    sqlite3_bind_int(q, 2, range.second);
    if (sqlite3_step(q) == SQLITE_ROW) {
      r.c.rangeCount += uint64_t(sqlite3_column_int64(q, 0));
      r.c.rangeSum += sqlite3_column_double(q, 1);
    }
    sqlite3_reset(q);
  }
  sqlite3_finalize(q);
  mark.End(&r, kRange);

  mark = StepMark();
  SqliteSelect(db,
               "SELECT l, s FROM t WHERE l >= " + std::to_string(d.selectLo) +
                   " AND l <= " + std::to_string(d.selectHi) + " ORDER BY l",
               true, &r.c.selectRows, &r.c.selectL, &r.c.selectOrderFaults);
  SqliteSelect(db,
               "SELECT l, s FROM t WHERE d < " + std::to_string(d.selectD) +
                   " ORDER BY s",
               false, &r.c.select2Rows, &r.c.select2L, nullptr);
  mark.End(&r, kSelect);
  sqlite3_close(db);

  mark = StepMark();
  db = OpenTuned(path);
  q = Prepare(db, "SELECT l, d, t, b FROM t WHERE s = ?");
  r.c.reopenL = SqliteLookup(q, d.s[d.reopenProbe - 1], nullptr);
  sqlite3_finalize(q);
  mark.End(&r, kReopen);
  sqlite3_close(db);
  std::filesystem::remove(path);
  return r;
}

bool Agree(const Checks& a, const Checks& b, bool select) {
  bool same = a.found == b.found && a.foundL == b.foundL &&
              a.afterDelete == b.afterDelete && a.rangeCount == b.rangeCount &&
              a.rangeSum == b.rangeSum && a.reopenL == b.reopenL;
  if (select)
    same = same && a.selectRows == b.selectRows && a.selectL == b.selectL &&
           a.selectOrderFaults == 0 && b.selectOrderFaults == 0 &&
           a.select2Rows == b.select2Rows && a.select2L == b.select2L;
  return same;
}

void PrintIo(const char* who, const char* what, const Io& io, uint64_t ops) {
  const double n = ops ? double(ops) : 1;
  std::printf(
      "%-10s %-12s %10.3f %12.0f %10.3f %12.0f   (%llu, %.1f MB read, "
      "%.1f MB written)\n",
      who, what, double(io.calls[0]) / n, double(io.bytes[0]) / n,
      double(io.calls[1]) / n, double(io.bytes[1]) / n, (unsigned long long)ops,
      double(io.bytes[0]) / 1e6, double(io.bytes[1]) / 1e6);
}

void PrintSideIo(const char* who, const Side& side, const uint64_t* ops) {
  for (int s = 0; s < kSteps; ++s)
    if (s != kSelect || side.hasSelect)
      PrintIo(who, kStepNames[s], side.io[s], ops[s]);
  if (side.firstBatch > 0) {
    PrintIo(who, "first batch", side.firstBatchIo, kScaleBatch);
    PrintIo(who, "last batch", side.lastBatchIo, kScaleBatch);
  }
}

void PrintChecks(const char* who, const Checks& c) {
  std::printf(
      "%-10s found %llu (l %lld), rows after delete %u, range %llu (sum "
      "%.1f), select %llu (l %lld, order faults %llu) / %llu (l %lld), "
      "reopen l %d\n",
      who, (unsigned long long)c.found, (long long)c.foundL, c.afterDelete,
      (unsigned long long)c.rangeCount, c.rangeSum,
      (unsigned long long)c.selectRows, (long long)c.selectL,
      (unsigned long long)c.selectOrderFaults,
      (unsigned long long)c.select2Rows, (long long)c.select2L, c.reopenL);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const uint32_t n = argc > 2 ? uint32_t(std::stoul(argv[2])) : 200000u;
  const uint32_t lookups = argc > 3 ? uint32_t(std::stoul(argv[3])) : 10000u;
  bool tables = true, sqlite = true;
  for (int a = 4; a < argc; ++a) {
    const std::string o = argv[a];
    if (o.rfind("--cache=", 0) == 0)
      gKernelCache = uint32_t(std::stoul(o.substr(8))) << 20;
    else if (o.rfind("--pad=", 0) == 0)
      gPad = uint16_t(std::min(std::stoul(o.substr(6)), 4000ul));
    else if (o == "--no-tables")
      tables = false;
    else if (o == "--no-sqlite")
      sqlite = false;
    else {
      std::fprintf(stderr, "bench_mixed: unknown option %s\n", o.c_str());
      return 1;
    }
  }
  if (n < 10) {
    std::fprintf(stderr, "bench_mixed: at least 10 rows\n");
    return 1;
  }
  const Data d = MakeData(n, lookups);
  MeasureIoBias();
  QBX_InitStaticMembers();
  FBL_CreateCache(gKernelCache);
  Side api, kernel;
  try {
    api = RunApi(dir, d);
    if (tables) kernel = RunKernel(dir, d);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    return 1;
  }
  FBL_DestroyCache();
  QBX_DestroyStaticMembers();
  const Side lite = sqlite ? RunSqlite(dir, d) : Side();

  std::printf(
      "%u rows, %u lookups, %zu updates, %zu deletes, %u ranges; "
      "cache %u MiB (SQLite %u MiB)%s\n",
      n, lookups, d.updates.size(), d.deletes.size(), kRanges,
      gKernelCache >> 20, kCacheBytes >> 20,
      gPad
          ? (", rows padded by " + std::to_string(gPad) + " characters").c_str()
          : "");
  std::printf("%-8s %12s %12s %12s   %8s %8s\n", "", "interface", "tables",
              "SQLite-tuned", "if/lite", "tab/lite");
  for (int s = 0; s < kSteps; ++s) {
    const double base = lite.t[s] > 0 ? lite.t[s] : 1e-9;
    const bool tab = tables && s != kSelect;
    std::printf("%-8s %10.4f s ", kStepNames[s], api.t[s]);
    if (tab)
      std::printf("%10.4f s ", kernel.t[s]);
    else
      std::printf("%12s ", "-");
    if (sqlite)
      std::printf("%10.4f s   %8.2f ", lite.t[s], api.t[s] / base);
    else
      std::printf("%12s   %8s ", "-", "-");
    if (tab && sqlite)
      std::printf("%8.2f\n", kernel.t[s] / base);
    else
      std::printf("%8s\n", "-");
  }
  if (api.firstBatch > 0)
    std::printf(
        "insert batches of %u rows, last / first: interface %.2f (%.3f s, "
        "%.3f s), tables %.2f, SQLite %.2f\n",
        kScaleBatch, api.lastBatch / api.firstBatch, api.firstBatch,
        api.lastBatch,
        kernel.firstBatch > 0 ? kernel.lastBatch / kernel.firstBatch : 0.0,
        lite.firstBatch > 0 ? lite.lastBatch / lite.firstBatch : 0.0);
  std::printf(
      "database after the insert: interface %.1f MiB, SQLite %.1f MiB\n",
      double(api.bytes) / 1048576, double(lite.bytes) / 1048576);
  if (gIoSeen) {
    const uint64_t ops[kSteps] = {
        n, lookups, d.updates.size(), d.deletes.size(), kRanges, 1, 1};
    std::printf(
        "read and write calls per operation (/proc/self/io)\n%-10s %-12s "
        "%10s %12s %10s %12s   (operations)\n",
        "", "", "reads", "read bytes", "writes", "write bytes");
    PrintSideIo("interface", api, ops);
    if (tables) PrintSideIo("tables", kernel, ops);
    if (sqlite) PrintSideIo("SQLite", lite, ops);
  }
  PrintChecks("interface", api.c);
  if (tables) PrintChecks("tables", kernel.c);
  if (sqlite) PrintChecks("SQLite", lite.c);
  const bool same = sqlite ? Agree(api.c, lite.c, true) &&
                                 (!tables || Agree(kernel.c, lite.c, false))
                           : !tables || Agree(api.c, kernel.c, false);
  if (!same) std::printf("the sides disagree\n");
  return same ? 0 : 2;
}
