// Secondary index against SQLite on the same data: 1,000,000 records of
// (ULong, Double) with the ULong indexed and its values random.
//   insert   all records (SQLite in transactions of 10,000 rows)
//   lookup   100,000 random point lookups by the indexed value (ids fetched)
//   range    the ids of the records whose value lies in a range, counted
//   sum      the sum of the Double column over all records, through the
//            sum visitor and the record task a user of the kernel runs
// SQLite runs twice: with its defaults, and tuned the way a user tunes it for
// such work (synchronous=OFF, journal in memory, a page cache as large as
// the kernel's, the lookups in one read transaction). Prints each time and the ratio QBX / SQLite.
//
// usage: bench_index [directory] [records] [lookups]
//   (defaults: the system's temp folder, 1,000,000 records, 100,000 lookups;
//   CI runs it with small counts and checks only that the sides agree)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_IndexedTable.h"
#include "qbx/tables/FBL_UseFormula.h"
#include "bench/SqlitePeer.h"

namespace {

constexpr uint32_t kCacheBytes = 64u << 20;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Times {
  double insert = 0, lookup = 0, range = 0, sum = 0;
  uint64_t found = 0, rangeCount = 0;
  double total = 0;
};

struct Data {
  std::vector<uint32_t> keys;
  std::vector<double> values;
  std::vector<uint32_t> probes;
  uint32_t lo = 0, hi = 0;
};

Data MakeData(uint32_t n, uint32_t lookups) {
  Data d;
  std::mt19937 rng(20261219);
  d.keys.resize(n);
  d.values.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    d.keys[i] = rng();
    d.values[i] = double(rng() % 100000) / 8.0;
  }
  for (uint32_t i = 0; i < lookups; ++i)
    d.probes.push_back(i % 2 ? d.keys[rng() % n] : rng());
  d.lo = 0x40000000u;
  d.hi = 0x48000000u;
  return d;
}

Times RunQbx(const std::string& dir, const Data& d) {
  Times t;
  FBL_InitKernel();
  FBL_CreateCache(kCacheBytes);
  {
    const std::string path = dir + "/bench_index.qdb";
    std::filesystem::remove(path);
    FBL_DataBase db;
    db.Create(path.c_str(), 65536, 1);
    // The table goes before the database closes: its fields' files live in
    // the database's containers.
    std::unique_ptr<FBL_IndexedTable> owned(
        new FBL_IndexedTable(&db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0))));
    FBL_IndexedTable& table = *owned;
    auto* k = new BF_ULONG("k", kFieldIndexed);
    auto* v = new BF_DOUBLE("v");
    k->AttachToTable(&table, true);
    v->AttachToTable(&table, true);
    table.Init();
    auto t0 = Clock::now();
    for (size_t i = 0; i < d.keys.size(); ++i) {
      k->PutValue(d.keys[i]);
      v->PutValue(d.values[i]);
      table.AddRecord(false);
    }
    table.Flush();
    t.insert = Since(t0);

    t0 = Clock::now();
    for (uint32_t p : d.probes) {
      std::unique_ptr<FBL_ArraySet> ids(
          k->FindRangeToArraySet(&p, true, &p, true));
      t.found += ids->Count();
    }
    t.lookup = Since(t0);

    t0 = Clock::now();
    std::unique_ptr<FBL_ArraySet> r(
        k->FindRangeToArraySet(&d.lo, true, &d.hi, true));
    t.rangeCount = r->Count();
    t.range = Since(t0);

    // As the programming interface sums a field: the sum visitor in a use
    // task over the table's records, run in this thread, its result read
    // before the task (which owns the visitor and the set) goes.
    t0 = Clock::now();
    auto* visitor = new FBL_SumFormula(uint8_t(v->Type()));
    std::unique_ptr<FBL_UseFormula> task(
        new FBL_UseFormula(v, visitor, table.GetAllRecords(), true));
    task->Execute();
    t.total = visitor->GetSum();
    task.reset();
    t.sum = Since(t0);
    table.Close();
    owned.reset();
    db.Close();
    std::filesystem::remove(path);
  }
  FBL_DestroyCache();
  return t;
}

Times RunSqlite(const std::string& dir, const Data& d, bool tuned) {
  Times t;
  const std::string path =
      dir + (tuned ? "/bench_index_tuned.sqlite" : "/bench_index.sqlite");
  std::filesystem::remove(path);
  std::filesystem::remove(path + "-journal");
  sqlite3* db = OpenPeer(path, tuned, kCacheBytes);
  Exec(db, "CREATE TABLE t(k INTEGER, v REAL)");
  Exec(db, "CREATE INDEX tk ON t(k)");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES(?, ?)", -1, &ins, nullptr);
  auto t0 = Clock::now();
  Exec(db, "BEGIN");
  for (size_t i = 0; i < d.keys.size(); ++i) {
    sqlite3_bind_int64(ins, 1, d.keys[i]);
    sqlite3_bind_double(ins, 2, d.values[i]);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(ins);
    if ((i + 1) % 10000 == 0) {
      Exec(db, "COMMIT");
      Exec(db, "BEGIN");
    }
  }
  Exec(db, "COMMIT");
  t.insert = Since(t0);
  sqlite3_finalize(ins);

  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k = ?", -1, &q, nullptr);
  t0 = Clock::now();
  // Tuned SQLite keeps one read transaction instead of locking and
  // checking the file again for every statement.
  if (tuned) Exec(db, "BEGIN");
  for (uint32_t p : d.probes) {
    sqlite3_bind_int64(q, 1, p);
    while (sqlite3_step(q) == SQLITE_ROW) ++t.found;
    sqlite3_reset(q);
  }
  if (tuned) Exec(db, "COMMIT");
  t.lookup = Since(t0);
  sqlite3_finalize(q);

  // The kernel hands back the record ids of the range; SQLite fetches
  // them too rather than only counting the index entries.
  sqlite3_prepare_v2(db, "SELECT rowid FROM t WHERE k BETWEEN ? AND ?", -1, &q,
                     nullptr);
  sqlite3_bind_int64(q, 1, d.lo);
  sqlite3_bind_int64(q, 2, d.hi);
  t0 = Clock::now();
  while (sqlite3_step(q) == SQLITE_ROW) ++t.rangeCount;
  t.range = Since(t0);
  sqlite3_finalize(q);

  sqlite3_prepare_v2(db, "SELECT sum(v) FROM t", -1, &q, nullptr);
  t0 = Clock::now();
  if (sqlite3_step(q) == SQLITE_ROW) t.total = sqlite3_column_double(q, 0);
  t.sum = Since(t0);
  sqlite3_finalize(q);
  sqlite3_close(db);
  std::filesystem::remove(path);
  return t;
}

void Row(const char* what, double qbx, double lite, double tuned) {
  std::printf("%-8s %10.3f s %10.3f s %10.3f s   %6.2f   %6.2f\n", what, qbx,
              lite, tuned, qbx / lite, qbx / tuned);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const uint32_t n = argc > 2 ? uint32_t(std::stoul(argv[2])) : 1000000u;
  const uint32_t lookups = argc > 3 ? uint32_t(std::stoul(argv[3])) : 100000u;
  if (n == 0) {
    std::fprintf(stderr, "bench_index: at least one record\n");
    return 1;
  }
  const Data d = MakeData(n, lookups);
  Times q, s, st;
  try {
    q = RunQbx(dir, d);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    return 1;
  }
  s = RunSqlite(dir, d, false);
  st = RunSqlite(dir, d, true);
  std::printf("%u records, %u lookups; cache %u MiB\n", n, lookups,
              kCacheBytes >> 20);
  std::printf("%-8s %12s %12s %12s   %6s   %6s\n", "", "QBX", "SQLite",
              "SQLite-tuned", "/lite", "/tuned");
  Row("insert", q.insert, s.insert, st.insert);
  Row("lookup", q.lookup, s.lookup, st.lookup);
  Row("range", q.range, s.range, st.range);
  Row("sum", q.sum, s.sum, st.sum);
  std::printf(
      "checks: found %llu/%llu/%llu, range %llu/%llu/%llu, sum "
      "%.1f/%.1f/%.1f\n",
      (unsigned long long)q.found, (unsigned long long)s.found,
      (unsigned long long)st.found, (unsigned long long)q.rangeCount,
      (unsigned long long)s.rangeCount, (unsigned long long)st.rangeCount,
      q.total, s.total, st.total);
  // All three must have seen the same data; the values are multiples of
  // 1/8 below 12500, so their sums are exact in a double.
  const bool same = q.found == s.found && q.found == st.found &&
                    q.rangeCount == s.rangeCount &&
                    q.rangeCount == st.rangeCount && q.total == s.total &&
                    q.total == st.total;
  return same ? 0 : 2;
}
