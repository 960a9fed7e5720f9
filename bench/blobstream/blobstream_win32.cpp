// BLOB values through the COM server against the programming interface, on
// the same work: a base object with one BLOB field (created as a script
// creates it, CreateField("Data", 21): the smallest segment size) in a
// four-file database; one value of the given size put into a new record
// and flushed, then, after the database is closed and opened again, read
// back whole. The COM side is a C++ client of the registered server: it
// fills a DataStream with the bytes, puts it into QField.Value and adds the
// record; it gets the value into a new DataStream and reads the bytes out
// of it. The interface side writes and reads the value in one call each.
// Each side runs five times per size on its own files, alternating; the
// best time of each counts. Prints the times, the ratios COM / interface and
// the BLOB file's size on each side; exits 2 when a side's bytes differ
// from what was put or the COM side's BLOB file is larger.
//
// usage: bench_blobstream directory [KiB ...]   (default 5120 51200)
// QBX_COMQBX_DLL names the server to register (a Unix path).
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ComQBX/ComQBX.h"
#include "ComQBX/ClientSupport.h"
#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"

namespace {

// As the demo clients start the server.
constexpr LONG kCacheMiB = 16;
constexpr int kRounds = 5;
constexpr int kBlobType = 21;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Run {
  double put = 0, get = 0;
  uint64_t blobFile = 0;
  bool same = false;
};

Run Best(const Run& a, const Run& b) {
  Run r = a;
  r.put = std::min(a.put, b.put);
  r.get = std::min(a.get, b.get);
  r.same = a.same && b.same;
  return r;
}

const char* const kExtensions[] = {".qdb", ".dat", ".ind", ".blb"};

void RemoveFiles(const std::string& base) {
  for (const char* ext : kExtensions) DeleteFileA((base + ext).c_str());
}

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  return (uint64_t(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

// A failing call ends the run: its name and code.
struct Failed {
  const char* what;
  HRESULT hr;
};
void Check(HRESULT hr, const char* what) {
  if (FAILED(hr)) throw Failed{what, hr};
}

struct Bstr {
  explicit Bstr(const std::string& s) {
    std::wstring w(s.begin(), s.end());
    b = SysAllocString(w.c_str());
  }
  ~Bstr() { SysFreeString(b); }
  BSTR b;
};

template <class I>
struct Ref {
  ~Ref() {
    if (p != nullptr) p->Release();
  }
  I** operator&() { return &p; }
  I* operator->() { return p; }
  I* p = nullptr;
};

ISequentialStream* NewDataStream() {
  ISequentialStream* s = nullptr;
  Check(CoCreateInstance(CLSID_DataStream, nullptr, CLSCTX_INPROC_SERVER,
                         IID_ISequentialStream, reinterpret_cast<void**>(&s)),
        "DataStream");
  return s;
}

Run RunCom(IQCore* core, const std::string& base,
           const std::vector<uint8_t>& data) {
  Run r;
  RemoveFiles(base);
  const Bstr path(base + ".qdb");
  {
    Ref<IQDataBase> db;
    Check(core->CreateDataBase(path.b, 4096, 4, &db), "CreateDataBase");
    Ref<IQBaseObject> bo;
    Check(db->CreateBaseObject(Bstr("B").b, &bo), "CreateBaseObject");
    Ref<IQField> field;
    Check(bo->CreateField(Bstr("Data").b, kBlobType, 0, 0, Bstr("").b, &field),
          "CreateField");

    const auto t0 = Clock::now();
    Check(bo->SetBlank(), "SetBlank");
    Ref<ISequentialStream> in;
    in.p = NewDataStream();
    ULONG n = 0;
    Check(in->Write(data.data(), ULONG(data.size()), &n), "Write");
    Check(field->put_Value(StreamVariant(in.p)), "put Value");
    Check(bo->AddRecord(), "AddRecord");
    Check(db->Flush(), "Flush");
    r.put = Since(t0);
    Check(core->CloseDataBase(db.p), "CloseDataBase");
  }
  r.blobFile = FileSize(base + ".blb");

  std::vector<uint8_t> back;
  {
    Ref<IQDataBase> db;
    Check(core->OpenDataBase(path.b, &db), "OpenDataBase");
    Ref<IQBaseObject> bo;
    Check(db->OpenBaseObject(Bstr("B").b, &bo), "OpenBaseObject");
    Ref<IQField> field;
    Check(bo->FieldByName(Bstr("Data").b, &field), "FieldByName");

    const auto t0 = Clock::now();
    Check(bo->FirstRecord(), "FirstRecord");
    Ref<ISequentialStream> out;
    out.p = NewDataStream();
    VARIANT v = StreamVariant(out.p);
    Check(field->get_Value(&v), "get Value");
    // The stream cannot tell its size: read until it gives nothing more.
    back.resize(data.size() + 1);
    size_t have = 0;
    for (ULONG got = 1; got != 0;) {
      if (back.size() - have < 65536) back.resize(back.size() + 65536);
      Check(out->Read(back.data() + have, 65536, &got), "Read");
      have += got;
    }
    back.resize(have);
    r.get = Since(t0);
    Check(core->CloseDataBase(db.p), "CloseDataBase");
  }
  r.same = back == data;
  RemoveFiles(base);
  return r;
}

Run RunInterface(const std::string& base, const std::vector<uint8_t>& data) {
  Run r;
  RemoveFiles(base);
  const std::string path = base + ".qdb";
  {
    QBX_DataBase db;
    db.Create(path.c_str(), 4096, 4);
    QBX_BaseObject* bo = db.CreateBaseObject("B");
    auto* field = dynamic_cast<QBX_BLOB*>(
        bo->CreateField("Data", kBlobType, 0, 0, nullptr));
    if (field == nullptr) throw Failed{"CreateField", E_FAIL};

    const auto t0 = Clock::now();
    bo->SetBlank();
    field->Write(data.data(), uint32_t(data.size()), 0);
    bo->AddRecord();
    db.Flush();
    r.put = Since(t0);
    db.Close();
  }
  r.blobFile = FileSize(base + ".blb");

  std::vector<uint8_t> back;
  {
    QBX_DataBase db;
    db.Open(path.c_str());
    QBX_BaseObject* bo = db.BaseObjectByName("B");
    auto* field =
        bo ? dynamic_cast<QBX_BLOB*>(bo->FieldByName("Data")) : nullptr;
    if (field == nullptr) throw Failed{"FieldByName", E_FAIL};

    const auto t0 = Clock::now();
    bo->FirstRecord();
    back.resize(field->GetSize());
    field->Read(back.data(), uint32_t(back.size()), 0);
    r.get = Since(t0);
    db.Close();
  }
  r.same = back == data;
  RemoveFiles(base);
  return r;
}

void Row(const char* side, const Run& r) {
  std::printf("  %-10s %10.4f s %10.4f s %12llu\n", side, r.put, r.get,
              (unsigned long long)r.blobFile);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_blobstream directory [KiB ...]\n");
    return 1;
  }
  std::string dir(argv[1]);
  if (dir[0] == '/') {
    const std::wstring w = WinePathOf(dir.c_str());
    dir.assign(w.begin(), w.end());
  }
  if (dir.back() != '\\') dir += '\\';
  std::vector<uint32_t> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(uint32_t(std::stoul(argv[i])));
  if (sizes.empty()) sizes = {5120, 51200};

  if (RegSvr32(true) != 0) {
    std::fprintf(stderr, "bench_blobstream: regsvr32 of the server failed\n");
    return 1;
  }
  if (FAILED(CoInitialize(nullptr))) return 1;
  bool agree = true;
  int status = 0;
  IQCore* core = nullptr;
  try {
    Check(CoCreateInstance(CLSID_QCore, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IQCore, reinterpret_cast<void**>(&core)),
          "QCore");
    Check(core->Init(kCacheMiB, 0), "Init");
    QBX_InitStaticMembers();
    FBL_CreateCache(uint32_t(kCacheMiB) << 20);
    std::printf(
        "one BLOB value, put and flushed, read back after reopening;"
        " cache %ld MiB a side\n",
        kCacheMiB);
    std::printf("  %-10s %12s %12s %12s\n", "", "put", "get", "BLOB file");
    for (uint32_t kib : sizes) {
      std::vector<uint8_t> data(size_t(kib) * 1024);
      uint32_t seed = kib;
      for (uint8_t& b : data) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
      }
      Run api = RunInterface(dir + "bench_blob_api", data);
      Run com = RunCom(core, dir + "bench_blob_com", data);
      for (int round = 1; round < kRounds; ++round) {
        api = Best(api, RunInterface(dir + "bench_blob_api", data));
        com = Best(com, RunCom(core, dir + "bench_blob_com", data));
      }
      std::printf("%u KiB\n", kib);
      Row("interface", api);
      Row("COM", com);
      std::printf("  %-10s %10.2f   %10.2f\n", "ratio",
                  api.put > 0 ? com.put / api.put : 0.0,
                  api.get > 0 ? com.get / api.get : 0.0);
      const bool same = api.same && com.same && com.blobFile <= api.blobFile;
      if (!same)
        std::printf("  sides disagree: bytes %s/%s, BLOB file %llu/%llu\n",
                    api.same ? "same" : "differ", com.same ? "same" : "differ",
                    (unsigned long long)api.blobFile,
                    (unsigned long long)com.blobFile);
      agree = agree && same;
    }
    FBL_DestroyCache();
    QBX_DestroyStaticMembers();
    Check(core->ShutDown(), "ShutDown");
  } catch (const Failed& f) {
    std::fprintf(stderr, "bench_blobstream: %s failed: 0x%08lX\n", f.what,
                 (unsigned long)f.hr);
    status = 1;
  } catch (const xFBL_Exception& e) {
    std::fprintf(stderr, "bench_blobstream: kernel error %d\n", e.GetCode());
    status = 1;
  }
  if (core != nullptr) core->Release();
  CoUninitialize();
  RegSvr32(false);
  if (status != 0) return status;
  return agree ? 0 : 2;
}
