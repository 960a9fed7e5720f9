// The programming interface against the kernel's own classes, on the same
// work: a base object of (ULong k indexed, Double v) declared and created,
// n records added, point lookups by the indexed value, and the sum of v
// over all records. Each side runs twice on its own file, alternating;
// the better time of each counts. Prints the times and the ratio
// interface / kernel, and exits 2 when the two sides disagree.
//
// usage: bench_api [directory] [records] [lookups]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_ArraySet.h"
#include "qbx/foundation/FBL_BitSet.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Formula.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/FBL_UseFormula.h"

namespace {

// One cache of this size is created in main and serves all four runs.
constexpr uint32_t kCacheBytes = 64u << 20;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Seconds for each step, with two results beside them: found and total are what Same compares, and
// All leaves them out.
struct Times {
  double declare = 0, insert = 0, lookup = 0, sum = 0;
  uint64_t found = 0;
  double total = 0;
  double All() const { return declare + insert + lookup + sum; }
};

struct Data {
  std::vector<uint32_t> keys;
  std::vector<double> values;
  std::vector<uint32_t> probes;
};

Data MakeData(uint32_t n, uint32_t lookups) {
  Data d;
  // The fixed seed gives every run with the same counts the same keys, values and probes.
  std::mt19937 rng(20261219);
  for (uint32_t i = 0; i < n; ++i) {
    d.keys.push_back(rng());
    d.values.push_back(double(rng() % 100000) / 8.0);
  }
  // Odd probes repeat a stored key and so must be found; even ones are arbitrary 32-bit numbers,
  // nearly all misses at the default 200000 records. With 50000 lookups, 25000 are sure hits. The
  // remainder by n needs n above zero, which main checks first.
  for (uint32_t i = 0; i < lookups; ++i)
    d.probes.push_back(i % 2 ? d.keys[rng() % n] : rng());
  return d;
}

Times RunApi(const std::string& path, const Data& d) {
  Times t;
  // A file left by an earlier run is removed before the clock starts.
  std::filesystem::remove(path);
  auto t0 = Clock::now();
  QBX_DataBase db;
  // The object and its fields are declared before Create here, whereas RunKernel creates the file
  // first and adds the fields to it. Both orders are timed as declare.
  auto* table = new QBX_BaseObject("T");
  auto* k = new QBX_ULong("k", 0x0001);
  auto* v = new QBX_Double("v");
  db.Create(path.c_str(), 65536, 1);
  t.declare = Since(t0);

  t0 = Clock::now();
  for (size_t i = 0; i < d.keys.size(); ++i) {
    k->SetValue(d.keys[i]);
    v->SetValue(d.values[i]);
    table->AddRecord();
  }
  // Flushing before the clock is read puts its cost into the insert time, on both sides alike.
  db.Flush();
  t.insert = Since(t0);

  t0 = Clock::now();
  for (uint32_t p : d.probes) {
    // A range from p to p serves as the point lookup. A null result counts as nothing found, and
    // the set is freed within the timed loop.
    std::unique_ptr<FBL_ArraySet> ids(k->FindRange(&p, true, &p, true));
    t.found += ids ? ids->Count() : 0;
  }
  t.lookup = Since(t0);

  t0 = Clock::now();
  t.total = QBX_Sum(v, table->GetAllRecords(), 1);
  t.sum = Since(t0);
  db.Close();
  std::filesystem::remove(path);
  return t;
}

Times RunKernel(const std::string& path, const Data& d) {
  Times t;
  std::filesystem::remove(path);
  auto t0 = Clock::now();
  OBL_DataBase db;
  db.Create(path.c_str(), 65536, 1);
  OBL_BaseObject* table = OBL_BaseObject::Create(&db, "T", nullptr, 0, false);
  table->Open();
  auto* k = static_cast<BF_ULONG*>(
      table->CreateField("k", kTypeULong, 0, 0, nullptr));
  auto* v = static_cast<BF_DOUBLE*>(
      table->CreateField("v", kTypeDouble, 0, 0, nullptr));
  // The index is switched on while the table holds no records, so there is nothing to index
  // afterwards.
  k->SetFlags(kFieldIndexed, true);
  // Saving the schema is a separate call on this side and belongs to its declare time.
  db.SaveSchema();
  db.Flush();
  t.declare = Since(t0);

  t0 = Clock::now();
  for (size_t i = 0; i < d.keys.size(); ++i) {
    k->PutValue(d.keys[i]);
    v->PutValue(d.values[i]);
    table->AddRecord();
  }
  db.Flush();
  t.insert = Since(t0);

  t0 = Clock::now();
  for (uint32_t p : d.probes) {
    std::unique_ptr<FBL_ArraySet> ids(
        k->FindRangeToArraySet(&p, true, &p, true));
    t.found += ids ? ids->Count() : 0;
  }
  t.lookup = Since(t0);

  t0 = Clock::now();
  auto* formula = new FBL_SumFormula(kTypeDouble);
  {
    // The sum is read while task still exists. The block then destroys task before the clock is
    // read, so its teardown counts too.
    FBL_UseFormula task(v, formula, table->GetAllRecords(), true, "Sum", true);
    task.Execute();
    t.total = formula->GetSum();
  }
  t.sum = Since(t0);
  db.Close();
  std::filesystem::remove(path);
  return t;
}

Times Best(const Times& a, const Times& b) {
  // The minimum is taken step by step, so All of the result may mix two runs: inserts of 0.9 and
  // 0.8 s with lookups of 0.2 and 0.3 s give 0.8 + 0.2. The copy keeps found and total from a,
  // which main checks against b.
  Times t = a;
  t.declare = std::min(a.declare, b.declare);
  t.insert = std::min(a.insert, b.insert);
  t.lookup = std::min(a.lookup, b.lookup);
  t.sum = std::min(a.sum, b.sum);
  return t;
}

bool Same(const Times& a, const Times& b) {
  // Doubles can be compared with == here because the sums carry no rounding, whatever order the
  // records are added in.
  return a.found == b.found && a.total == b.total;
}

void Row(const char* what, double api, double kernel) {
  // Above 1 the interface is slower: 0.30 s against 0.20 s prints 1.50. A kernel time of zero
  // prints 0.00 instead of dividing.
  std::printf("%-8s %10.4f s %10.4f s   %6.2f\n", what, api, kernel,
              kernel > 0 ? api / kernel : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  const uint32_t n = argc > 2 ? uint32_t(std::stoul(argv[2])) : 200000u;
  const uint32_t lookups = argc > 3 ? uint32_t(std::stoul(argv[3])) : 50000u;
  if (n == 0) {
    std::fprintf(stderr, "bench_api: at least one record\n");
    return 1;
  }
  const Data d = MakeData(n, lookups);
  // Static members come first, then the cache, then the databases; the end of main takes them down
  // in reverse order.
  QBX_InitStaticMembers();
  FBL_CreateCache(kCacheBytes);
  Times k1, a1, k2, a2;
  try {
    k1 = RunKernel(dir + "/bench_api_kernel.qdb", d);
    a1 = RunApi(dir + "/bench_api.qdb", d);
    k2 = RunKernel(dir + "/bench_api_kernel.qdb", d);
    a2 = RunApi(dir + "/bench_api.qdb", d);
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "kernel error %d\n", e.GetCode());
    return 1;
  }
  FBL_DestroyCache();
  QBX_DestroyStaticMembers();
  const Times api = Best(a1, a2), kernel = Best(k1, k2);
  std::printf("%u records, %u lookups; cache %u MiB\n", n, lookups,
              kCacheBytes >> 20);
  std::printf("%-8s %12s %12s   %6s\n", "", "interface", "kernel", "ratio");
  Row("declare", api.declare, kernel.declare);
  Row("insert", api.insert, kernel.insert);
  Row("lookup", api.lookup, kernel.lookup);
  Row("sum", api.sum, kernel.sum);
  Row("total", api.All(), kernel.All());
  std::printf("checks: found %llu/%llu, sum %.1f/%.1f\n",
              (unsigned long long)api.found, (unsigned long long)kernel.found,
              api.total, kernel.total);
  // The values are multiples of 1/8 below 12500: their sums are exact.
  const bool same = Same(a1, k1) && Same(a2, k2) && Same(a1, a2);
  // The three comparisons tie all four runs together, k1 to k2 by way of a1 and a2. Status 2 keeps
  // a disagreement apart from the errors that return 1.
  return same ? 0 : 2;
}
