// Opening a database of n records with BLOB values through the programming
// interface: after a clean close, and after a crash (a crash copy of the
// files taken after a flush, with one value written and stored in no
// record), where the open first gives back the BLOB space that no record's
// reference reaches, reading every record's reference and every held
// segment's header. Each open starts from a fresh copy of its files (the
// copy is not timed; the system's file cache holds them, as it would right
// after the crash); three rounds of each, interleaved, the fastest counts.
// Prints both times, their difference per record, and exits 2 when the two
// opens disagree: every record's value must read the same after either, and
// the BLOB file must be as long as after the clean close.
//
// usage: bench_blobopen [directory] [records] [value bytes] [segment size]
//   (defaults: the system's temp folder, 100000 records of 700 bytes in
//   1 KiB segments; CI runs it with a few thousand records)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qbx/api/QBX_DataBase.h"
#include "qbx/foundation/FBL_BLOBFile.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/objects/OBL_BaseObject.h"
#include "qbx/objects/OBL_DataBase.h"
#include "qbx/tables/BF_BLOB.h"
#include "qbx/tables/BF_Numeric.h"

namespace {

constexpr uint32_t kCacheBytes = 64u << 20;
uint32_t gSegment = 1024;
constexpr uint32_t kResaved = 1000;
constexpr uint32_t kAbandoned = 1u << 20;
constexpr int kRounds = 3;
const char* const kExt[] = {".qdb", ".dat", ".ind", ".blb"};

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

std::string Value(uint32_t key, uint32_t version, uint32_t bytes) {
  std::string s(bytes, '\0');
  for (uint32_t i = 0; i < bytes; ++i)
    s[i] = char(key * 31 + version * 7 + i + (i >> 8));
  return s;
}

void CopySet(const std::string& from, const std::string& to) {
  for (const char* ext : kExt) {
    std::filesystem::remove(to + ext);
    if (std::filesystem::exists(from + ext))
      std::filesystem::copy_file(from + ext, to + ext);
  }
}

struct Fields {
  OBL_BaseObject* table = nullptr;
  BF_ULONG* k = nullptr;
  BF_BLOB* b = nullptr;
  explicit Fields(OBL_DataBase& db) {
    table = db.FindBaseObject("T");
    if (!table) return;
    k = dynamic_cast<BF_ULONG*>(table->FindField("k"));
    b = dynamic_cast<BF_BLOB*>(table->FindField("b"));
  }
};

// Writes the base ("<dir>/base"), then re-saves some values, flushes, takes
// the crash copy ("<dir>/crashed") with an abandoned value on disk, and
// closes cleanly ("<dir>/clean").
bool MakeFiles(const std::string& dir, uint32_t n, uint32_t bytes) {
  const std::string base = dir + "/base";
  {
    OBL_DataBase db;
    db.Create((base + ".qdb").c_str(), 32768, 4);
    OBL_BaseObject* table = OBL_BaseObject::Create(&db, "T", nullptr, 0, false);
    table->Open();
    auto* k = static_cast<BF_ULONG*>(
        table->CreateField("k", kTypeULong, 0, 0, nullptr));
    auto* b = static_cast<BF_BLOB*>(
        table->CreateField("b", kTypeBLOB, gSegment, 0, nullptr));
    db.SaveSchema();
    for (uint32_t key = 1; key <= n; ++key) {
      const std::string v = Value(key, 0, bytes);
      k->PutValue(key);
      b->WriteData(v.data(), bytes, 0);
      table->AddRecord();
    }
    db.Flush();
    db.Close();
  }
  OBL_DataBase db;
  db.Open((base + ".qdb").c_str());
  Fields f(db);
  if (!f.b) return false;
  const uint32_t step = std::max<uint32_t>(1, n / kResaved);
  for (bool more = f.table->FirstRecord(); more; more = f.table->NextRecord()) {
    const uint32_t key = f.k->GetValue();
    if (key % step != 0) continue;
    const std::string v = Value(key, 1, bytes);
    f.b->WriteData(v.data(), bytes, 0);
    f.table->UpdateRecord();
  }
  // A value in the buffer, stored in no record, reaches the disk with the
  // flush: the crash copy holds it, the clean close gives it back.
  const std::string lost(kAbandoned, 'x');
  f.b->WriteData(lost.data(), kAbandoned, 0);
  db.Flush();
  CopySet(base, dir + "/crashed");
  f.b->DeleteData();
  db.Close();
  CopySet(base, dir + "/clean");
  return true;
}

// Every record's key and value bytes folded into one number, and the BLOB
// file's length, read through the kernel after the open under test.
struct Contents {
  uint64_t sum = 0;
  uint32_t records = 0, blobLength = 0;
  bool operator==(const Contents& o) const {
    return sum == o.sum && records == o.records && blobLength == o.blobLength;
  }
};

Contents Read(const std::string& path) {
  Contents c;
  OBL_DataBase db;
  db.Open(path.c_str());
  Fields f(db);
  if (!f.b) return c;
  std::string s;
  for (bool more = f.table->FirstRecord(); more; more = f.table->NextRecord()) {
    s.resize(f.b->GetDataLength());
    f.b->ReadData(s.data(), uint32_t(s.size()), 0);
    uint64_t h = f.k->GetValue();
    for (unsigned char ch : s) h = h * 1099511628211ull + ch;
    c.sum += h;
    ++c.records;
  }
  c.blobLength = f.b->BlobFile()->Length();
  db.Close();
  return c;
}

// One open of a fresh copy of the set, timed; then its contents.
double OpenOnce(const std::string& dir, const char* set, Contents* out) {
  const std::string path = dir + "/run";
  CopySet(dir + "/" + set, path);
  const Clock::time_point t0 = Clock::now();
  double seconds = 0;
  {
    QBX_DataBase db;
    db.Open((path + ".qdb").c_str());
    seconds = Since(t0);
    db.Close();
  }
  *out = Read(path + ".qdb");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir =
      (std::filesystem::path(
           argc > 1 ? argv[1]
                    : std::filesystem::temp_directory_path().string()) /
       "qbx_bench_blobopen")
          .string();
  const uint32_t n = argc > 2 ? uint32_t(std::stoul(argv[2])) : 100000u;
  const uint32_t bytes = argc > 3 ? uint32_t(std::stoul(argv[3])) : 700u;
  if (argc > 4) gSegment = uint32_t(std::stoul(argv[4]));
  if (n == 0 || bytes == 0 || gSegment < 128) {
    std::fprintf(stderr,
                 "bench_blobopen: at least one record of one byte, segments "
                 "of 128 bytes or more\n");
    return 1;
  }
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  QBX_InitStaticMembers();
  FBL_CreateCache(kCacheBytes);
  int status = 0;
  try {
    const Clock::time_point t0 = Clock::now();
    if (!MakeFiles(dir, n, bytes)) throw xFBL_Exception(kFBL_ErrMissingObject);
    std::printf(
        "%u records, %u-byte values in %u-byte segments: made in "
        "%.1f s\n",
        n, bytes, gSegment, Since(t0));
    double clean = 1e30, crashed = 1e30;
    Contents first, c;
    for (int round = 0; round < kRounds; ++round) {
      clean = std::min(clean, OpenOnce(dir, "clean", &c));
      if (round == 0) first = c;
      if (!(c == first)) status = 2;
      crashed = std::min(crashed, OpenOnce(dir, "crashed", &c));
      if (!(c == first)) status = 2;
    }
    std::printf("open after a clean close  %10.4f s\n", clean);
    std::printf("open after a crash        %10.4f s  (+%.2f us a record)\n",
                crashed, (crashed - clean) * 1e6 / n);
    std::printf("BLOB file %u bytes after either\n", first.blobLength);
    if (status) std::printf("the two opens disagree\n");
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "bench_blobopen: kernel error %d\n", e.GetCode());
    status = 1;
  } catch (...) {
    std::fprintf(stderr, "bench_blobopen: failed\n");
    status = 1;
  }
  FBL_DestroyCache();
  QBX_DestroyStaticMembers();
  std::filesystem::remove_all(dir);
  return status;
}
