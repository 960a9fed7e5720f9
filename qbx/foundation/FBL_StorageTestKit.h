// Shared fixture pieces of the storage tests: a scratch directory, the
// process-wide cache, raw file access for checking layouts byte by byte,
// and new containers to start from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_DataFile.h"
#include "qbx/foundation/FBL_EmbededFile.h"
#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/foundation/os/OS_File.h"

namespace storage_test {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path,
                     const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (uint32_t(b[at + 3]) << 24);
}

inline uint32_t BE32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) |
         b[at + 3];
}

inline void PutBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v >> 24);
  b[at + 1] = uint8_t(v >> 16);
  b[at + 2] = uint8_t(v >> 8);
  b[at + 3] = uint8_t(v);
}

inline void PutBE16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

// Scratch directory and a 1 MiB cache for each test.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestDirectory("qbxstorage_").string();
    FBL_DestroyCache();  // a cache another test left behind
    FBL_CreateCache(1048576);
    ASSERT_NE(gFBL_Cache, nullptr);
  }
  void TearDown() override {
    FBL_DestroyCache();
    os::SetWriteRefusedForTest(false);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const char* name) const {
    return (std::filesystem::path(dir_) / name).string();
  }

  std::string dir_;
};

// A StorageTest with a new, empty container of 1 KiB segments, open.
class ContainerTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    path_ = Path("c.qdb");
    data_.reset(new FBL_DataFile(path_.c_str(), nullptr));
    data_->Create(1024, 0);
    data_->Open();
  }
  void TearDown() override {
    data_.reset();
    StorageTest::TearDown();
  }
  std::string path_;
  std::unique_ptr<FBL_DataFile> data_;
};

// A new container at path of segment-byte segments, open, with an embedded
// file of id 1 and the given high half created in it and left closed. The
// file is declared after the container, so it goes first.
struct NewContainerWithFile {
  NewContainerWithFile(const std::string& path, uint32_t segment,
                       uint32_t highHalf)
      : data(path.c_str(), nullptr),
        file(CreatedAndOpened(data, segment), 1, highHalf) {
    file.Create();
  }

  FBL_DataFile data;
  FBL_EmbededFile file;

 private:
  static FBL_DataFile* CreatedAndOpened(FBL_DataFile& d, uint32_t segment) {
    d.Create(segment, 0);
    d.Open();
    return &d;
  }
};

}  // namespace storage_test
