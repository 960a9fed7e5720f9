// Helpers shared by the kernel's tests (the foundation's and the tables').
// Fixtures of the storage tests are in FBL_StorageTestKit.h, those of the
// tables in qbx/tables/TablesTestSupport.h.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>

#include "qbx/foundation/FBL_Exception.h"

// The code of the kernel failure that f raises: an xFBL_Exception's code,
// or the plain integer of a short read (-39). When f returns normally the
// test fails at the caller's line and the result is empty, so "nothing was
// thrown" never passes for a thrown 0 or for any code. Anything else f
// throws passes through. Use: EXPECT_EQ(CodeOf([&] { f.Open(); }), 32);
inline std::optional<int32_t> CodeOf(const std::function<void()>& f,
                                     const char* file = __builtin_FILE(),
                                     int line = __builtin_LINE()) {
  try {
    f();
  } catch (const xFBL_Exception& e) {
    return e.GetCode();
  } catch (int code) {
    return code;
  }
  ADD_FAILURE_AT(file, line) << "nothing was thrown";
  return std::nullopt;
}

// A token of this run: two test programs at once (two builds, two
// checkouts) share the temporary directory, and one would delete or hold
// locked the other's files.
inline unsigned TestRunToken() {
  static const unsigned token = std::random_device{}();
  return token;
}

// A fresh, empty directory for the running test in the temporary
// directory: prefix, suite and test name, the run's token and a serial.
inline std::filesystem::path FreshTestDirectory(const std::string& prefix) {
  static std::atomic<int> serial{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      (prefix + std::string(info->test_suite_name()) + "_" + info->name() +
       "_" + std::to_string(TestRunToken()) + "_" + std::to_string(serial++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}
