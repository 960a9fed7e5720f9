// Shared set-up of the interface's tests: the interface started, a page
// cache, a fresh directory per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qbx/foundation/FBL_TestSupport.h"
#include "qbx/api/QBX_BaseObject.h"
#include "qbx/api/QBX_DataBase.h"
#include "qbx/api/QBX_TypedFields.h"
#include "qbx/foundation/FBL_Cache.h"
#include "qbx/foundation/FBL_Exception.h"

// Test databases live in a directory made anew for each test and removed after it. The 4 MB page
// cache is created only when none exists, so suites in one process share it.
class ApiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    QBX_InitStaticMembers();
    if (!gFBL_Cache) FBL_CreateCache(4u * 1024u * 1024u);
  }

  void SetUp() override { dir_ = FreshTestDirectory("qbx_api_"); }

  void TearDown() override {
    // With an error code passed, a failed removal is ignored instead of throwing out of the
    // teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string Path(const std::string& name) const {
    return (dir_ / name).string();
  }

  std::filesystem::path dir_;
};

// Gives 0 when the call throws nothing; exceptions of other types pass through.
template <class F>
int32_t CodeOf(F&& f) {
  try {
    f();
  } catch (const xFBL_Exception& e) {
    return e.GetCode();
  }
  return 0;
}
