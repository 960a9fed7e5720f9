// BLOB values one record at a time, the way a user's program stores
// documents: n values of 1 KiB added, each re-saved with new bytes, then all
// deleted from the end, one flush after each step. Through the programming
// interface (QBX_BaseObject and QBX_BLOB: SetBlank, Write, AddRecord;
// GoToRecID, Write, UpdateRecord; GoToRecID of the last record,
// DeleteRecord) with the kernel's cache at 256 MiB, where every value stays
// cached, and at 16 MiB, where the file outgrows it; beside SQLite tuned the
// way a user tunes it (synchronous=OFF, journal in memory, a 64 MiB page
// cache), one row per transaction. A plain table without a BLOB field
// (Long, Double) is deleted from the end too: the last-record delete's own
// cost.
//   add       n values added
//   re-save   every value rewritten with other bytes of the same length
//   delete    every record deleted, the last one first
// Prints microseconds per operation, read and write calls and bytes per
// operation (/proc/self/io, Linux), the database's size after each step,
// and the ratios beyond the cache / in it and kernel / SQLite. Exits 2 when
// the sides disagree (record counts, the bytes read back after the
// re-save).
//
// usage: bench_blob [directory] [values...] [options]
//   (defaults: the system's temp folder, 20000 and 80000 values; CI runs it
//   with small counts and checks only that the sides agree)
// options:
//   --in-cache=MiB  the large cache (256)
//   --beyond=MiB    the small cache (16)
//   --no-sqlite     skip SQLite (no ratios to it then)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_Helpers.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "bench/ProcIo.h"
#include "bench/SqlitePeer.h"

namespace {

constexpr uint32_t kValueBytes = 1024;
constexpr uint32_t kSegment = 1024;
constexpr uint32_t kSqliteCache = 64u << 20;
uint32_t gInCache = 256u << 20;
uint32_t gBeyond = 16u << 20;

using Clock = std::chrono::steady_clock;

enum Step { kAdd, kResave, kDelete, kPlainDelete };
constexpr int kSteps = 4;
const char* const kStepNames[kSteps] = {"add", "re-save", "delete",
                                        "plain delete"};

// The bytes of value i, first (round 0) and re-saved (round 1).
void Fill(uint8_t* out, uint32_t i, uint32_t round) {
  std::mt19937 rng(i * 2 + round + 1);
  for (uint32_t k = 0; k < kValueBytes; k += 4) {
    const uint32_t r = rng();
    std::memcpy(out + k, &r, 4);
  }
}

// FNV-1a over the bytes read back, value after value.
uint64_t Mix(uint64_t h, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}
constexpr uint64_t kMixStart = 0xCBF29CE484222325ull;

struct Side {
  double t[kSteps] = {};
  Io io[kSteps];
  uintmax_t bytes[kSteps] = {};  // the database's size after the step
  // What must agree: records after the add, the hash of every value read
  // back after the re-save, records after the deletes.
  uint32_t added = 0, left = 1, plainLeft = 1;
  uint64_t hash = 0;
};

class StepMark {
 public:
  StepMark() : io_(ReadIo()), start_(Clock::now()) {}
  void End(Side* side, Step step) const {
    side->t[step] =
        std::chrono::duration<double>(Clock::now() - start_).count();
    side->io[step] = IoSince(io_);
  }

 private:
  Io io_;
  Clock::time_point start_;
};

// ---------------------------------------------------------------------------
// The kernel, through the programming interface

void RunKernelBlobs(const std::string& path, uint32_t n, Side* r) {
  std::filesystem::remove(path);
  QBX_DataBase db;
  auto* table = new QBX_BaseObject("T");
  auto* blob = new QBX_BLOB("b", kSegment);
  db.Create(path.c_str(), 65536, 1);
  std::vector<uint8_t> value(kValueBytes);

  StepMark mark;
  for (uint32_t i = 0; i < n; ++i) {
    Fill(value.data(), i, 0);
    table->SetBlank();
    blob->Write(value.data(), kValueBytes, 0);
    table->AddRecord();
  }
  db.Flush();
  mark.End(r, kAdd);
  r->bytes[kAdd] = BytesOf(path);
  r->added = table->GetRecordCount();

  // Record i + 1 holds value i: the interface numbers records from 1 in the
  // order they were added.
  mark = StepMark();
  for (uint32_t i = 0; i < n; ++i) {
    Fill(value.data(), i, 1);
    if (!table->GoToRecID(i + 1)) continue;
    blob->Write(value.data(), kValueBytes, 0);
    table->UpdateRecord();
  }
  db.Flush();
  mark.End(r, kResave);
  r->bytes[kResave] = BytesOf(path);

  r->hash = kMixStart;
  for (uint32_t i = 0; i < n; ++i) {
    if (!table->GoToRecID(i + 1)) continue;
    std::fill(value.begin(), value.end(), 0);
    const uint32_t size = std::min(blob->GetSize(), kValueBytes);
    blob->Read(value.data(), size, 0);
    r->hash = Mix(r->hash, value.data(), size);
  }

  mark = StepMark();
  for (uint32_t id = n; id > 0; --id)
    if (table->GoToRecID(id)) table->DeleteRecord();
  db.Flush();
  mark.End(r, kDelete);
  r->bytes[kDelete] = BytesOf(path);
  r->left = table->GetRecordCount();
  db.Close();
  std::filesystem::remove(path);
}

void RunKernelPlain(const std::string& path, uint32_t n, Side* r) {
  std::filesystem::remove(path);
  QBX_DataBase db;
  auto* table = new QBX_BaseObject("P");
  auto* l = new QBX_Long("l");
  auto* d = new QBX_Double("d");
  db.Create(path.c_str(), 65536, 1);
  for (uint32_t i = 0; i < n; ++i) {
    l->SetValue(int32_t(i));
    d->SetValue(double(i) / 8.0);
    table->AddRecord();
  }
  db.Flush();

  StepMark mark;
  for (uint32_t id = n; id > 0; --id)
    if (table->GoToRecID(id)) table->DeleteRecord();
  db.Flush();
  mark.End(r, kPlainDelete);
  r->bytes[kPlainDelete] = BytesOf(path);
  r->plainLeft = table->GetRecordCount();
  db.Close();
  std::filesystem::remove(path);
}

Side RunKernel(const std::string& dir, uint32_t n, uint32_t cacheBytes) {
  Side r;
  FBL_CreateCache(cacheBytes);
  RunKernelBlobs(dir + "/bench_blob.qdb", n, &r);
  RunKernelPlain(dir + "/bench_blob_plain.qdb", n, &r);
  FBL_DestroyCache();
  return r;
}

// ---------------------------------------------------------------------------
// SQLite, tuned, one row per transaction

uint32_t Count(sqlite3* db, const char* table) {
  sqlite3_stmt* q = Prepare(db, std::string("SELECT count(*) FROM ") + table);
  uint32_t c = 0;
  if (sqlite3_step(q) == SQLITE_ROW) c = uint32_t(sqlite3_column_int64(q, 0));
  sqlite3_finalize(q);
  return c;
}

// Rows n down to 1, one statement (and so one transaction) each.
void DeleteFromEnd(sqlite3* db, const char* table, uint32_t n) {
  sqlite3_stmt* q =
      Prepare(db, std::string("DELETE FROM ") + table + " WHERE rowid = ?");
  for (uint32_t id = n; id > 0; --id) {
    sqlite3_bind_int64(q, 1, id);
    Done(db, q);
  }
  sqlite3_finalize(q);
}

Side RunSqlite(const std::string& dir, uint32_t n) {
  Side r;
  const std::string path = dir + "/bench_blob.sqlite";
  std::filesystem::remove(path);
  sqlite3* db = OpenPeer(path, true, kSqliteCache);
  Exec(db, "CREATE TABLE t(b BLOB)");
  std::vector<uint8_t> value(kValueBytes);

  StepMark mark;
  sqlite3_stmt* q = Prepare(db, "INSERT INTO t(rowid, b) VALUES(?, ?)");
  for (uint32_t i = 0; i < n; ++i) {
    Fill(value.data(), i, 0);
    sqlite3_bind_int64(q, 1, i + 1);
    sqlite3_bind_blob(q, 2, value.data(), kValueBytes, SQLITE_STATIC);
    Done(db, q);
  }
  sqlite3_finalize(q);
  mark.End(&r, kAdd);
  r.bytes[kAdd] = BytesOf(path);
  r.added = Count(db, "t");

  mark = StepMark();
  q = Prepare(db, "UPDATE t SET b = ? WHERE rowid = ?");
  for (uint32_t i = 0; i < n; ++i) {
    Fill(value.data(), i, 1);
    sqlite3_bind_blob(q, 1, value.data(), kValueBytes, SQLITE_STATIC);
    sqlite3_bind_int64(q, 2, i + 1);
    Done(db, q);
  }
  sqlite3_finalize(q);
  mark.End(&r, kResave);
  r.bytes[kResave] = BytesOf(path);

  r.hash = kMixStart;
  q = Prepare(db, "SELECT b FROM t ORDER BY rowid");
  while (sqlite3_step(q) == SQLITE_ROW) {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(q, 0));
    const int size = std::min(sqlite3_column_bytes(q, 0), int(kValueBytes));
    std::fill(value.begin(), value.end(), 0);
    if (p) std::memcpy(value.data(), p, size_t(size));
    r.hash = Mix(r.hash, value.data(), size_t(size));
  }
  sqlite3_finalize(q);

  mark = StepMark();
  DeleteFromEnd(db, "t", n);
  mark.End(&r, kDelete);
  r.bytes[kDelete] = BytesOf(path);
  r.left = Count(db, "t");

  Exec(db, "CREATE TABLE p(l INTEGER, d REAL)");
  Exec(db, "BEGIN");
  q = Prepare(db, "INSERT INTO p(rowid, l, d) VALUES(?, ?, ?)");
  for (uint32_t i = 0; i < n; ++i) {
    sqlite3_bind_int64(q, 1, i + 1);
    sqlite3_bind_int(q, 2, int32_t(i));
    sqlite3_bind_double(q, 3, double(i) / 8.0);
    Done(db, q);
  }
  sqlite3_finalize(q);
  Exec(db, "COMMIT");
  mark = StepMark();
  DeleteFromEnd(db, "p", n);
  mark.End(&r, kPlainDelete);
  r.bytes[kPlainDelete] = BytesOf(path);
  r.plainLeft = Count(db, "p");
  sqlite3_close(db);
  std::filesystem::remove(path);
  return r;
}

bool Agree(const Side& a, const Side& b) {
  return a.added == b.added && a.hash == b.hash && a.left == b.left &&
         a.plainLeft == b.plainLeft;
}

double Us(const Side& s, int step, uint32_t n) {
  return s.t[step] * 1e6 / n;
}

void PrintIo(const char* who, const Side& s, uint32_t n) {
  for (int k = 0; k < kSteps; ++k)
    std::printf("%-16s %-12s %10.3f %12.0f %10.3f %12.0f %12.2f\n", who,
                kStepNames[k], double(s.io[k].calls[0]) / n,
                double(s.io[k].bytes[0]) / n, double(s.io[k].calls[1]) / n,
                double(s.io[k].bytes[1]) / n, double(s.bytes[k]) / 1048576);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = std::filesystem::temp_directory_path().string();
  std::vector<uint32_t> counts;
  bool sqlite = true;
  bool dirGiven = false;
  for (int a = 1; a < argc; ++a) {
    const std::string o = argv[a];
    if (o.rfind("--in-cache=", 0) == 0) {
      gInCache = uint32_t(std::stoul(o.substr(11))) << 20;
    } else if (o.rfind("--beyond=", 0) == 0) {
      gBeyond = uint32_t(std::stoul(o.substr(9))) << 20;
    } else if (o == "--no-sqlite") {
      sqlite = false;
    } else if (o.rfind("--", 0) == 0) {
      std::fprintf(stderr, "bench_blob: unknown option %s\n", o.c_str());
      return 1;
    } else if (!dirGiven) {
      dir = o;
      dirGiven = true;
    } else {
      counts.push_back(uint32_t(std::stoul(o)));
    }
  }
  if (counts.empty()) counts = {20000, 80000};
  for (uint32_t n : counts)
    if (n == 0) {
      std::fprintf(stderr, "bench_blob: at least one value\n");
      return 1;
    }
  MeasureIoBias();
  bool same = true;
  QBX_InitStaticMembers();
  for (uint32_t n : counts) {
    Side in, beyond;
    try {
      in = RunKernel(dir, n, gInCache);
      beyond = RunKernel(dir, n, gBeyond);
    } catch (const xFBL_Exception& e) {
      std::fprintf(stderr, "kernel error %d\n", e.GetCode());
      return 1;
    }
    const Side lite = sqlite ? RunSqlite(dir, n) : Side();

    std::printf(
        "%u values of %u bytes (segments of %u); kernel cache %u MiB and %u "
        "MiB, SQLite %u MiB\n",
        n, kValueBytes, kSegment, gInCache >> 20, gBeyond >> 20,
        kSqliteCache >> 20);
    std::printf("%-13s %10s %10s %10s   %8s %8s\n", "us per op", "in cache",
                "beyond", "SQLite", "bey/in", "bey/lite");
    for (int k = 0; k < kSteps; ++k) {
      const double a = Us(in, k, n), b = Us(beyond, k, n);
      const double l = sqlite ? Us(lite, k, n) : 0;
      std::printf("%-13s %10.2f %10.2f ", kStepNames[k], a, b);
      if (sqlite)
        std::printf("%10.2f   %8.2f %8.2f\n", l, a > 0 ? b / a : 0.0,
                    l > 0 ? b / l : 0.0);
      else
        std::printf("%10s   %8.2f %8s\n", "-", a > 0 ? b / a : 0.0, "-");
    }
    if (gIoSeen) {
      std::printf("%-16s %-12s %10s %12s %10s %12s %12s\n", "per op", "",
                  "reads", "read bytes", "writes", "write bytes", "file MiB");
      PrintIo("kernel in cache", in, n);
      PrintIo("kernel beyond", beyond, n);
      if (sqlite) PrintIo("SQLite", lite, n);
    }
    const bool agree = Agree(in, beyond) && (!sqlite || Agree(in, lite)) &&
                       in.added == n && in.left == 0 && in.plainLeft == 0;
    std::printf(
        "checks: added %u/%u/%u, values hash %016llx/%016llx/%016llx, left "
        "%u/%u/%u, plain left %u/%u/%u%s\n\n",
        in.added, beyond.added, lite.added, (unsigned long long)in.hash,
        (unsigned long long)beyond.hash, (unsigned long long)lite.hash, in.left,
        beyond.left, lite.left, in.plainLeft, beyond.plainLeft, lite.plainLeft,
        agree ? "" : "  the sides disagree");
    same = same && agree;
  }
  QBX_DestroyStaticMembers();
  return same ? 0 : 2;
}
