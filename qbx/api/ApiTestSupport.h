// Shared set-up of the interface's tests: the interface started, a page
// cache, a fresh directory per test.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"

class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QBX_InitStaticMembers();
    if (!gFBL_Cache) FBL_CreateCache(4u * 1024u * 1024u);
  }

  void SetUp() override {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A token of this run as well: two test programs at once (two builds,
    // two worktrees) share the temporary directory and the serials.
    static const unsigned token = std::random_device{}();
    dir_ = std::filesystem::temp_directory_path() /
           ("qbx_api_" + std::string(info->test_suite_name()) + "_" +
            info->name() + "_" + std::to_string(token) + "_" +
            std::to_string(serial++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

template <class F>
int32_t CodeOf(F&& f) {
  try {
    f();
  } catch (const xFBL_Exception& e) {
    return e.GetCode();
  }
  return 0;
}
