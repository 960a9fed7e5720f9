// Storage throughput: 256 MiB written and read back through an embedded file
// and the page cache, against the same bytes with plain pwrite/pread on a
// file of the same size. Prints both and their ratio. Neither side syncs to
// the disk inside the timed part: the figures measure the kernel's code path
// over the system's file cache. Each side runs three rounds, interleaved with
// the others', and its fastest round counts: the rest of the machine's load
// changes from one second to the next.
//
// Then VarChar updates through the table classes, as a user makes them: a
// table of VarChar values of 20 to 400 characters, and updates of random
// records to values of other lengths (so that the values after them move
// inside their pages), first each followed by a flush of the database,
// then a batch with one flush at the end. Each timed part opens the
// database and closes it; the values are read back and checked after.
//
// usage: bench_storage [directory] [MiB] [records]
//   (defaults: the system's temp folder, 256 MiB, 20,000 records; CI runs
//   it with a few MiB and a few hundred records and checks only that the
//   bytes read back are the bytes written)
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/tables/BF_Numeric.h"
#include "qbx/tables/BF_VarChar.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_Table.h"

namespace {

// Bytes written and read; the second argument can make it smaller.
uint32_t gTotal = 256u << 20;
constexpr uint32_t kChunk = 64u << 10;
constexpr uint32_t kCache = 64u << 20;
constexpr uint32_t kSegment = 65536;

double Seconds(std::chrono::steady_clock::time_point a,
               std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void Fill(std::vector<uint8_t>& buf, uint32_t at) {
  for (uint32_t i = 0; i < buf.size(); i += 4) {
    uint32_t v = at + i;
    std::memcpy(buf.data() + i, &v, 4);
  }
}

bool Check(const std::vector<uint8_t>& buf, uint32_t at) {
  for (uint32_t i = 0; i < buf.size(); i += 4096) {
    uint32_t v;
    std::memcpy(&v, buf.data() + i, 4);
    if (v != at + i) return false;
  }
  return true;
}

struct Result {
  double write, read;
  bool ok;
};

constexpr int kRounds = 3;

void KeepFastest(Result& best, const Result& r) {
  best.write = std::min(best.write, r.write);
  best.read = std::min(best.read, r.read);
  best.ok = best.ok && r.ok;
}

Result Embedded(const std::string& path) {
  using clock = std::chrono::steady_clock;
  std::vector<uint8_t> buf(kChunk);
  FBL_CreateCache(kCache);
  Result r{0, 0, true};
  {
    FBL_DataFile d(path.c_str(), nullptr);
    d.Create(kSegment, 0);
    d.Open();
    {
      FBL_EmbededFile f(&d, 1, FBL_FileIdHighHalf(3, 0));
      f.Create();
      f.Open();
      auto t0 = clock::now();
      for (uint32_t at = 0; at < gTotal; at += kChunk) {
        Fill(buf, at);
        f.Write(buf.data(), kChunk);
      }
      f.Flush();
      auto t1 = clock::now();
      r.write = Seconds(t0, t1);
      d.Flush();
      gFBL_Cache->DropFilePages(&f);  // read back from the file, not memory
      f.SetPosition(0);
      auto t2 = clock::now();
      for (uint32_t at = 0; at < gTotal; at += kChunk) {
        f.Read(buf.data(), kChunk);
        if (!Check(buf, at)) r.ok = false;
      }
      auto t3 = clock::now();
      r.read = Seconds(t2, t3);
      f.Close();
    }
    d.Close();
  }
  FBL_DestroyCache();
  return r;
}

// base 0: page-aligned; base 1024: the container's segment offsets
// (segment s lies at 1024 + (s - 1) x segment size), to show what the
// format's placement alone costs the system.
Result Plain(const std::string& path, uint32_t base = 0) {
  using clock = std::chrono::steady_clock;
  std::vector<uint8_t> buf(kChunk);
  Result r{0, 0, true};
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    r.ok = false;
    return r;
  }
  auto t0 = clock::now();
  for (uint32_t at = 0; at < gTotal; at += kChunk) {
    Fill(buf, at);
    if (::pwrite(fd, buf.data(), kChunk, base + at) != kChunk) r.ok = false;
  }
  auto t1 = clock::now();
  for (uint32_t at = 0; at < gTotal; at += kChunk) {
    if (::pread(fd, buf.data(), kChunk, base + at) != kChunk) r.ok = false;
    if (!Check(buf, at)) r.ok = false;
  }
  auto t2 = clock::now();
  ::close(fd);
  r.write = Seconds(t0, t1);
  r.read = Seconds(t1, t2);
  return r;
}

// --- VarChar updates

uint32_t gRecords = 20000;

// Version v of record id's value.
std::string VarValue(uint32_t id, uint32_t v) {
  std::string s(20 + (id * 131 + v * 977) % 381, ' ');
  for (size_t i = 0; i < s.size(); ++i) s[i] = char('a' + (id + v + i) % 26);
  return s;
}

struct VarTable {
  explicit VarTable(FBL_DataBase* db)
      : table(new FBL_Table(db, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)))) {
    k = new BF_ULONG("k");
    k->AttachToTable(table.get(), true);
    v = new BF_VarChar("v", 400, 0);
    v->AttachToTable(table.get(), true);
    table->Init();
  }
  ~VarTable() { table->Close(); }
  std::unique_ptr<FBL_Table> table;
  BF_ULONG* k;
  BF_VarChar* v;
};

struct VarResult {
  double perFlush = 0, batch = 0;  // seconds per update
  uint32_t flushed = 0, batched = 0;
  bool ok = true;
};

VarResult VarCharUpdates(const std::string& path) {
  using clock = std::chrono::steady_clock;
  VarResult r;
  r.flushed = std::min<uint32_t>(gRecords, 2000);
  r.batched = gRecords;
  std::vector<uint32_t> version(gRecords + 1, 0);
  uint32_t x = 12345;
  auto pick = [&x] {
    x = x * 1103515245u + 12345u;
    return 1 + (x >> 8) % gRecords;
  };
  FBL_CreateCache(kCache);
  std::filesystem::remove(path);
  {
    FBL_DataBase db;
    db.Create(path.c_str(), 65536, 1);
    VarTable t(&db);
    for (uint32_t id = 1; id <= gRecords; ++id) {
      t.k->PutValue(id);
      t.v->PutString(VarValue(id, 0).c_str());
      t.table->AddRecord(false);
    }
    db.Flush();
  }
  auto updates = [&](uint32_t n, bool flushEach) {
    const auto t0 = clock::now();
    {
      FBL_DataBase db;
      db.Open(path.c_str());
      {
        VarTable t(&db);
        for (uint32_t i = 0; i < n; ++i) {
          const uint32_t id = pick();
          if (!t.table->GoToRecord(id)) r.ok = false;
          t.v->PutString(VarValue(id, ++version[id]).c_str());
          t.table->UpdateRecord(false);
          if (flushEach) db.Flush();
        }
        db.Flush();
      }
      db.Close();
    }
    return Seconds(t0, clock::now()) / n;
  };
  r.perFlush = updates(r.flushed, true);
  r.batch = updates(r.batched, false);
  {
    FBL_DataBase db;
    db.Open(path.c_str());
    {
      VarTable t(&db);
      for (uint32_t id = 1; id <= gRecords; ++id)
        if (!t.table->GoToRecord(id) ||
            t.v->GetString() != VarValue(id, version[id]))
          r.ok = false;
    }
    db.Close();
  }
  FBL_DestroyCache();
  std::filesystem::remove(path);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir =
      argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  if (argc > 2) {
    const unsigned long mib = std::stoul(argv[2]);
    if (mib == 0 || mib > 2048) {
      std::fprintf(stderr, "bench_storage: 1 to 2048 MiB\n");
      return 2;
    }
    gTotal = uint32_t(mib) << 20;
  }
  if (argc > 3) {
    const unsigned long records = std::stoul(argv[3]);
    if (records < 10 || records > 10000000) {
      std::fprintf(stderr, "bench_storage: 10 to 10,000,000 records\n");
      return 2;
    }
    gRecords = uint32_t(records);
  }
  std::string container =
      (std::filesystem::path(dir) / "bench_storage.qdb").string();
  std::string plain =
      (std::filesystem::path(dir) / "bench_storage.raw").string();
  try {
    // One warm-up round so that every side starts with the same system cache.
    Plain(plain);
    Result p{1e30, 1e30, true}, u = p, e = p;
    for (int round = 0; round < kRounds; ++round) {
      KeepFastest(p, Plain(plain));
      KeepFastest(u, Plain(plain, 1024));
      KeepFastest(e, Embedded(container));
    }
    double mib = gTotal / double(1 << 20);
    std::printf(
        "bytes: %u MiB in %u KiB calls; cache %u MiB; segment %u bytes; "
        "fastest of %d rounds\n",
        gTotal >> 20, kChunk >> 10, kCache >> 20, kSegment, kRounds);
    std::printf(
        "embedded file + cache: write %.3f s (%.0f MiB/s), read %.3f s (%.0f "
        "MiB/s)%s\n",
        e.write, mib / e.write, e.read, mib / e.read,
        e.ok ? "" : "  DATA MISMATCH");
    std::printf(
        "plain pwrite/pread:    write %.3f s (%.0f MiB/s), read %.3f s (%.0f "
        "MiB/s)%s\n",
        p.write, mib / p.write, p.read, mib / p.read,
        p.ok ? "" : "  DATA MISMATCH");
    std::printf("plain at 1024 + k x 64 KiB: write %.3f s, read %.3f s%s\n",
                u.write, u.read, u.ok ? "" : "  DATA MISMATCH");
    std::printf(
        "ratio (embedded / plain): write %.2fx, read %.2fx, total %.2fx\n",
        e.write / p.write, e.read / p.read,
        (e.write + e.read) / (p.write + p.read));
    std::printf(
        "ratio (embedded / plain at the segment offsets): write %.2fx, read "
        "%.2fx\n",
        e.write / u.write, e.read / u.read);
    std::filesystem::remove(container);
    std::filesystem::remove(plain);
    FBL_InitKernel();
    VarResult best;
    best.perFlush = best.batch = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      const VarResult v = VarCharUpdates(
          (std::filesystem::path(dir) / "bench_storage_varchar.qdb").string());
      best.perFlush = std::min(best.perFlush, v.perFlush);
      best.batch = std::min(best.batch, v.batch);
      best.flushed = v.flushed;
      best.batched = v.batched;
      best.ok = best.ok && v.ok;
    }
    std::printf(
        "VarChar updates (%u records): %u each with a flush %.1f us each; "
        "%u with one flush %.1f us each%s\n",
        gRecords, best.flushed, best.perFlush * 1e6, best.batched,
        best.batch * 1e6, best.ok ? "" : "  DATA MISMATCH");
    return e.ok && p.ok && u.ok && best.ok ? 0 : 1;
  } catch (const xFBL_Exception& x) {
    std::fprintf(stderr, "kernel error %d\n", x.GetCode());
  } catch (int code) {
    std::fprintf(stderr, "kernel error %d\n", code);
  }
  return 2;
}
