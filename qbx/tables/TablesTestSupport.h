// Shared set-up of the tables unit's tests: a started kernel, a page cache,
// and a fresh directory per test for database files; with the kernel's test
// helpers (CodeOf).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Kernel.h"
#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/tables/FBL_DataBase.h"
#include "qbx/tables/FBL_Table.h"

class TablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    FBL_InitKernel();
    if (!gFBL_Cache) FBL_CreateCache(4u * 1024u * 1024u);
  }

  void SetUp() override { dir_ = FreshTestDirectory("qbx_tables_"); }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }
  bool FileExists(const std::string& name) const {
    return std::filesystem::exists(dir_ / name);
  }
  uint64_t FileSize(const std::string& name) const {
    return std::filesystem::file_size(dir_ / name);
  }

  std::filesystem::path dir_;
};

// A database with one table whose fields the test adds before Init().
class TableFixture : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    db_.Create(Path("f.qdb").c_str(), 4096, 3);
    table_ = std::make_unique<FBL_Table>(
        &db_, FBL_MakeFileId(1, FBL_FileIdHighHalf(3, 0)));
  }

  void TearDown() override {
    table_.reset();
    db_.Close();
    TablesTest::TearDown();
  }

  template <class F>
  F* Attach(F* field) {
    field->AttachToTable(table_.get(), true);
    return field;
  }

  FBL_DataBase db_;
  std::unique_ptr<FBL_Table> table_;
};

// Rewrites a closed container that this machine just created into the
// other byte order, as a machine of that order would have written it: the
// header, every segment-map entry and every files-table entry reversed, and
// the byte-order mark changed. Only for fresh containers whose files table
// lies in one segment; the embedded files' own bytes are left alone.
inline void ConvertToForeignByteOrder(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  auto rd32 = [&](long at) {
    unsigned char b[4];
    std::fseek(f, at, SEEK_SET);
    if (std::fread(b, 1, 4, f) != 4u) ADD_FAILURE() << "short read";
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
           uint32_t(b[3]) << 24;
  };
  auto rev = [&](long at, int n) {
    unsigned char b[4];
    std::fseek(f, at, SEEK_SET);
    if (std::fread(b, 1, n, f) != size_t(n)) ADD_FAILURE() << "short read";
    std::reverse(b, b + n);
    std::fseek(f, at, SEEK_SET);
    std::fwrite(b, 1, n, f);
  };
  const uint32_t seg = rd32(8), mapSegments = rd32(12), tableFirst = rd32(20);
  const long tableAt = 1024 + long(tableFirst - 1) * seg;
  const uint32_t tableLength = rd32(tableAt + 8);
  for (uint32_t e = 0; e < tableLength / 20; ++e) {
    const long at = tableAt + long(e) * 20;
    for (int k = 0; k < 4; ++k) rev(at + 4 * k, 4);
    rev(at + 16, 2);
    rev(at + 18, 2);
  }
  for (uint32_t i = 0; i < mapSegments * seg / 4; ++i)
    rev(1024 + long(i) * 4, 4);
  rev(2, 2);
  for (long at = 4; at < 28; at += 4) rev(at, 4);
  std::fseek(f, 1, SEEK_SET);
  std::fputc(1, f);
  std::fclose(f);
}
