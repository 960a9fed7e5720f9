// Test support for the BLOB, paged and VarChar file tests: a container in a
// temporary file, of the machine's byte order or of the other one, and raw
// access to an embedded file's bytes for hand-made fixtures.
//
// The foreign container is written byte by byte here (every number
// big-endian when the machine is little-endian and the reverse), so the
// tests do not depend on the container's own writer for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_Exception.h"
#include "qbx/foundation/FBL_TestSupport.h"

namespace pagedfiles_test {

inline bool MachineIsLittle() {
  const uint16_t one = 1;
  uint8_t b;
  std::memcpy(&b, &one, 1);
  return b == 1;
}

// A u32 as the foreign container stores it.
inline void PutForeign32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
  std::swap(p[0], p[3]);
  std::swap(p[1], p[2]);
}
inline void PutForeign16(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);
  std::swap(p[0], p[1]);
}
inline uint32_t GetForeign32(const uint8_t* p) {
  uint8_t q[4] = {p[3], p[2], p[1], p[0]};
  uint32_t v;
  std::memcpy(&v, q, 4);
  return v;
}
inline uint32_t GetNative32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void PutNative32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

class Container {
 public:
  // A new, open container of segment size seg in a temporary file. The
  // first container of a test starts a fresh 8 MiB cache (a cache another
  // test left behind may be in any state) unless the test made its own.
  explicit Container(bool foreign, uint32_t seg = 4096,
                     bool freshCache = true) {
    if (LiveCount() == 0 && (freshCache || gFBL_Cache == nullptr)) {
      FBL_DestroyCache();
      FBL_CreateCache(8u << 20);
    }
    ++LiveCount();
    static int serial = 0;
    path_ = (std::filesystem::temp_directory_path() /
             ("qbx_pf_" + std::to_string(TestRunToken()) + "_" +
              std::to_string(++serial) + ".dat"))
                .string();
    std::remove(path_.c_str());
    WriteContainer(seg, foreign);
    file_ = std::make_unique<FBL_DataFile>(path_.c_str(), nullptr);
    file_->Open();
  }
  ~Container() {
    try {
      file_->Close();
    } catch (...) {
    }
    file_.reset();
    std::remove(path_.c_str());
    --LiveCount();
  }
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  FBL_DataFile* get() { return file_.get(); }

 private:
  static int& LiveCount() {
    static int live = 0;
    return live;
  }

  // Header, map and files table of an empty container. A machine of the
  // other byte order writes byte 1 other than 2 and every number reversed.
  void WriteContainer(uint32_t seg, bool foreign) {
    std::vector<uint8_t> bytes(1024 + 2 * seg, 0);
    auto PutForeign32 = [foreign](uint8_t* p, uint32_t v) {
      if (foreign)
        pagedfiles_test::PutForeign32(p, v);
      else
        PutNative32(p, v);
    };
    auto PutForeign16 = [foreign](uint8_t* p, uint16_t v) {
      if (foreign)
        pagedfiles_test::PutForeign16(p, v);
      else
        std::memcpy(p, &v, 2);
    };
    bytes[0] = foreign ? 2 : 0;
    bytes[1] = foreign ? 0 : 2;
    PutForeign16(&bytes[2], 32);
    PutForeign32(&bytes[4], 65920);
    PutForeign32(&bytes[8], seg);
    PutForeign32(&bytes[12], 1);  // map segments
    PutForeign32(&bytes[16], 1);  // embedded files
    PutForeign32(&bytes[20], 2);  // files table first segment
    PutForeign32(&bytes[1024], 1);
    PutForeign32(&bytes[1028], 0xFFFFFFFFu);
    uint8_t* e = &bytes[1024 + seg];
    PutForeign32(e + 0, 2);
    PutForeign32(e + 4, 1);
    PutForeign32(e + 8, 20);
    PutForeign32(e + 12, 0);
    PutForeign16(e + 16, 1);
    PutForeign16(e + 18, 0);
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              std::streamsize(bytes.size()));
  }

  std::string path_;
  std::unique_ptr<FBL_DataFile> file_;
};

// Plain embedded-file access to the bytes of a file with the given id.
class RawFile {
 public:
  RawFile(FBL_DataFile* c, uint32_t number, uint32_t high)
      : f_(c, number, high) {}
  ~RawFile() {
    try {
      while (f_.IsOpen()) f_.Close();
    } catch (...) {
    }
  }
  void Create() {
    f_.Create();
    f_.Open();
  }
  void Open() { f_.Open(); }
  std::vector<uint8_t> Bytes(uint32_t offset, uint32_t count) {
    std::vector<uint8_t> b(count);
    f_.SetPosition(offset);
    f_.Read(b.data(), count);
    return b;
  }
  void Put(uint32_t offset, const void* data, uint32_t count) {
    f_.SetPosition(offset);
    f_.Write(data, count);
  }
  void Put32(uint32_t offset, uint32_t v, bool foreign) {
    uint8_t b[4];
    if (foreign)
      PutForeign32(b, v);
    else
      PutNative32(b, v);
    Put(offset, b, 4);
  }
  uint32_t Get32(uint32_t offset, bool foreign) {
    auto b = Bytes(offset, 4);
    return foreign ? GetForeign32(b.data()) : GetNative32(b.data());
  }
  uint32_t Length() { return f_.Length(); }
  void Flush() { f_.Flush(); }
  FBL_EmbededFile& file() { return f_; }

 private:
  FBL_EmbededFile f_;
};

}  // namespace pagedfiles_test
