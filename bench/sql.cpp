// SQL cursors against SQLite on the same data: People (age) and Cars
// (price, driver pointing at a person), every field used indexed on both
// sides.
//   join    the cars and their drivers along the pointer, with a condition
//           on each table (age < 10 of 0..99, price < 500 of 0..9999)
//   order   the cars of price < 2000 ordered by the indexed price
// SQLite is tuned the way a user tunes it for such work (synchronous=OFF,
// journal in memory, a page cache as large as the kernel's). Each query
// runs three times on each side and the best time counts. Both sides must
// return the same rows (record ids, in order for the ordered query); the
// exit status is 1 when they do not. Prints each time and the ratio
// QBX / SQLite.
//
// usage: bench_sql [directory] [people] [cars]
//        (default: the system's temp folder, 100000, 1000000)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/objects/F_ObjectPTR.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_Cursor.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_Numeric.h"

namespace {

// 64 MiB, that is 67108864 bytes. Both engines take their cache size from this one constant, so a
// change here keeps the comparison even.
constexpr uint32_t kCacheBytes = 64u << 20;
constexpr int kRuns = 3;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The input of both sides, held in memory so that making it costs neither of them time. Element i
// describes record i + 1, and prices and drivers run in parallel, one pair per car.
struct Data {
  std::vector<uint32_t> ages;
  std::vector<uint32_t> prices;
  std::vector<uint32_t> drivers;
};

// The fixed seed gives the same numbers on each run, so times from different runs compare like
// with like. The order of the draws is part of the data: adding or moving an rng() call changes
// all values after it.
Data MakeData(uint32_t people, uint32_t cars) {
  Data d;
  std::mt19937 rng(20261219);
  for (uint32_t i = 0; i < people; ++i) d.ages.push_back(rng() % 100);
  for (uint32_t i = 0; i < cars; ++i) {
    d.prices.push_back(rng() % 10000);
    // Drivers are record ids, which count from 1: with 100000 people the values run from 1 to
    // 100000. The modulus needs people to be above 0, which main checks first.
    d.drivers.push_back(1 + rng() % people);
  }
  return d;
}

// What one engine reports: times in seconds and the rows for the comparison. The query times start
// at 1e30 so that std::min takes the first finished run; a query that never finishes keeps 1e30
// and an empty list.
struct Side {
  double load = 0, join = 1e30, order = 1e30;
  Pairs joined;  // (car, person), sorted
  std::vector<uint32_t> ordered;
};

// The order in FROM matters to the reader of the rows: Cars is table 1 and People table 2 for
// RecordIdAt. About 5% of the cars meet a 10% share of the people, so a million cars give some
// 5000 rows.
const char* kJoinSql =
    "SELECT Cars.RecID, People.RecID FROM Cars, People WHERE Cars.driver = "
    "People.RecID AND People.age < 10 AND Cars.price < 500";
const char* kOrderSql =
    "SELECT RecID FROM Cars WHERE price < 2000 ORDER BY price";

// Builds the database, loads it and runs both queries. The inner block makes the database object
// end before the cache it works over is destroyed.
Side RunQbx(const std::string& dir, const Data& d) {
  Side s;
  FBL_InitKernel();
  FBL_CreateCache(kCacheBytes);
  {
    const std::string path = dir + "/bench_sql.qdb";
    std::filesystem::remove(path);
    OBL_DataBase db;
    db.Create(path.c_str(), 65536, 1);
    OBL_BaseObject* people =
        OBL_BaseObject::Create(&db, "People", nullptr, 0, false);
    people->Open();
    auto* age = dynamic_cast<BF_ULONG*>(
        people->CreateField("age", kTypeULong, 0, 0, nullptr));
    age->SetFlags(kFieldIndexed, false);
    OBL_BaseObject* cars =
        OBL_BaseObject::Create(&db, "Cars", nullptr, 0, false);
    cars->Open();
    auto* price = dynamic_cast<BF_ULONG*>(
        cars->CreateField("price", kTypeULong, 0, 0, nullptr));
    price->SetFlags(kFieldIndexed, false);
    // The pointer field is given its target table as an integer made from the object's address, so
    // People has to exist before this call.
    auto* driver = dynamic_cast<F_ObjectPTR*>(
        cars->CreateField("driver", kTypeObjectPtr,
                          reinterpret_cast<uintptr_t>(people), 0, nullptr));
    driver->SetFlags(kFieldIndexed, false);
    db.SaveSchema();

    // The clock starts after the schema is saved, and the two flushes below still count as
    // loading.
    auto t0 = Clock::now();
    for (uint32_t a : d.ages) {
      people->SetBlank();
      age->PutValue(a);
      people->AddRecord();
    }
    for (size_t i = 0; i < d.prices.size(); ++i) {
      cars->SetBlank();
      price->PutValue(d.prices[i]);
      driver->PutValue(d.drivers[i]);
      cars->AddRecord();
    }
    people->Flush();
    cars->Flush();
    s.load = Since(t0);

    auto* cursor = new OBL_Cursor(&db);
    for (int run = 0; run < kRuns; ++run) {
      t0 = Clock::now();
      Pairs rows;
      // A nonzero result from either call means an error, and the || keeps a statement that failed
      // to prepare from being executed. Leaving the loop keeps the rows and best time of earlier
      // runs.
      if (cursor->PrepareSQL(kJoinSql) || cursor->ExecuteSQL()) {
        std::fprintf(stderr, "qbx: join error %u\n", cursor->ErrorCode());
        break;
      }
      rows.reserve(cursor->RowCount());
      for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord())
        rows.emplace_back(cursor->RecordIdAt(1), cursor->RecordIdAt(2));
      // Time is taken before the sort, which only serves the comparison. Preparing, executing and
      // walking the rows all count.
      s.join = std::min(s.join, Since(t0));
      // The join has no ORDER BY, so its rows may come in another order than SQLite's; sorting
      // both lists makes them comparable.
      std::sort(rows.begin(), rows.end());
      s.joined = std::move(rows);
    }
    for (int run = 0; run < kRuns; ++run) {
      t0 = Clock::now();
      std::vector<uint32_t> ids;
      if (cursor->PrepareSQL(kOrderSql) || cursor->ExecuteSQL()) {
        std::fprintf(stderr, "qbx: order error %u\n", cursor->ErrorCode());
        break;
      }
      ids.reserve(cursor->RowCount());
      for (bool ok = cursor->FirstRecord(); ok; ok = cursor->NextRecord())
        ids.push_back(cursor->RecordIdAt(1));
      s.order = std::min(s.order, Since(t0));
      // Not sorted, unlike the join: here the order itself is part of the result that main
      // compares.
      s.ordered = std::move(ids);
    }
    // The cursor was built on db, so it goes before the database closes.
    delete cursor;
    db.Close();
    std::filesystem::remove(path);
  }
  FBL_DestroyCache();
  return s;
}

// Runs a statement that returns no rows. A failure is printed and the run goes on; the message is
// allocated by SQLite and must be released with sqlite3_free.
void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n", err ? err : "?");
    sqlite3_free(err);
  }
}

Side RunSqlite(const std::string& dir, const Data& d) {
  Side s;
  const std::string path = dir + "/bench_sql.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return s;
  Exec(db, "PRAGMA synchronous=OFF");
  Exec(db, "PRAGMA journal_mode=MEMORY");
  // A negative cache_size is a size in KiB, a positive one a number of pages. 67108864 / 1024
  // gives -65536.
  const std::string cache =
      "PRAGMA cache_size=-" + std::to_string(kCacheBytes / 1024);
  Exec(db, cache.c_str());
  Exec(db, "CREATE TABLE people(id INTEGER PRIMARY KEY, age INTEGER)");
  Exec(db,
       "CREATE TABLE cars(id INTEGER PRIMARY KEY, price INTEGER, driver "
       "INTEGER)");
  Exec(db, "CREATE INDEX people_age ON people(age)");
  Exec(db, "CREATE INDEX cars_price ON cars(price)");
  Exec(db, "CREATE INDEX cars_driver ON cars(driver)");
  auto t0 = Clock::now();
  // One transaction around all inserts; without it each insert would commit on its own and the
  // load would mostly measure commits.
  Exec(db, "BEGIN");
  sqlite3_stmt* ins = nullptr;
  // The id is left out, so SQLite numbers the rows of the empty table 1, 2, 3 and so on, matching
  // the record ids that drivers refer to.
  sqlite3_prepare_v2(db, "INSERT INTO people(age) VALUES(?)", -1, &ins,
                     nullptr);
  for (uint32_t a : d.ages) {
    sqlite3_bind_int64(ins, 1, a);
    sqlite3_step(ins);
    // A stepped statement must be reset before it takes new values.
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  sqlite3_prepare_v2(db, "INSERT INTO cars(price, driver) VALUES(?, ?)", -1,
                     &ins, nullptr);
  for (size_t i = 0; i < d.prices.size(); ++i) {
    sqlite3_bind_int64(ins, 1, d.prices[i]);
    sqlite3_bind_int64(ins, 2, d.drivers[i]);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  Exec(db, "COMMIT");
  // Gathers the index statistics that the query planner uses; its time counts as load.
  Exec(db, "ANALYZE");
  s.load = Since(t0);

  for (int run = 0; run < kRuns; ++run) {
    t0 = Clock::now();
    Pairs rows;
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT c.id, p.id FROM cars c JOIN people p ON "
                       "c.driver = p.id WHERE p.age < 10 AND c.price < 500",
                       -1, &q, nullptr);
    // Result columns count from 0, while the bound parameters above count from 1.
    while (sqlite3_step(q) == SQLITE_ROW)
      rows.emplace_back(uint32_t(sqlite3_column_int64(q, 0)),
                        uint32_t(sqlite3_column_int64(q, 1)));
    sqlite3_finalize(q);
    s.join = std::min(s.join, Since(t0));
    std::sort(rows.begin(), rows.end());
    s.joined = std::move(rows);
  }
  for (int run = 0; run < kRuns; ++run) {
    t0 = Clock::now();
    std::vector<uint32_t> ids;
    sqlite3_stmt* q = nullptr;
    // Equal prices in record order, as the cursor keeps them.
    sqlite3_prepare_v2(
        db, "SELECT id FROM cars WHERE price < 2000 ORDER BY price, id", -1, &q,
        nullptr);
    while (sqlite3_step(q) == SQLITE_ROW)
      ids.push_back(uint32_t(sqlite3_column_int64(q, 0)));
    sqlite3_finalize(q);
    s.order = std::min(s.order, Since(t0));
    s.ordered = std::move(ids);
  }
  sqlite3_close(db);
  std::filesystem::remove(path);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const uint32_t people = argc > 2 ? uint32_t(std::stoul(argv[2])) : 100000u;
  const uint32_t cars = argc > 3 ? uint32_t(std::stoul(argv[3])) : 1000000u;
  if (people == 0 || cars == 0) {
    std::fprintf(stderr, "usage: bench_sql [directory] [people] [cars]\n");
    return 2;
  }
  const Data d = MakeData(people, cars);
  Side q, l;
  try {
    q = RunQbx(dir, d);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "qbx: error %d\n", e.GetCode());
    return 1;
  }
  // Runs after the other side has finished and destroyed its cache, so the two caches never share
  // memory.
  l = RunSqlite(dir, d);
  std::printf("%u people, %u cars; cache %u MiB; best of %d runs\n", people,
              cars, kCacheBytes >> 20, kRuns);
  std::printf("%-8s %12s %12s %8s\n", "", "QBX s", "SQLite s", "ratio");
  // A ratio above 1 means QBX was slower: 0.5 s against 0.25 s prints 2.00.
  std::printf("%-8s %12.4f %12.4f %8.2f\n", "load", q.load, l.load,
              q.load / l.load);
  std::printf("%-8s %12.4f %12.4f %8.2f   (%zu rows)\n", "join", q.join, l.join,
              q.join / l.join, q.joined.size());
  std::printf("%-8s %12.4f %12.4f %8.2f   (%zu rows)\n", "order", q.order,
              l.order, q.order / l.order, q.ordered.size());
  bool same = true;
  if (q.joined != l.joined) {
    std::printf("join: the sides differ (%zu and %zu rows)\n", q.joined.size(),
                l.joined.size());
    same = false;
  }
  // Vector comparison covers length, ids and their positions, so equal prices in another order
  // also count as a difference.
  if (q.ordered != l.ordered) {
    std::printf("order: the sides differ (%zu and %zu rows)\n",
                q.ordered.size(), l.ordered.size());
    same = false;
  }
  return same ? 0 : 1;
}
