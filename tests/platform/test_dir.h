#pragma once
// A fresh folder per test case; ctest runs the cases of one executable in parallel processes.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_tmp.h"

namespace kavrin::testing {

using test::ReadText;
using test::WriteText;

inline std::filesystem::path FreshTestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return test::FreshTempDir(std::string(info->test_suite_name()) + "/" + info->name());
}

}  // namespace kavrin::testing
