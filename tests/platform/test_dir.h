/*
 * Gives a running test case an empty folder named after its suite and its name, and writes and
 * reads whole files byte for byte, making parent folders on the way.
 */
#pragma once
// A fresh folder per test case; ctest runs the cases of one executable in parallel processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kavrin::testing {

inline std::filesystem::path FreshTestDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const char* base = std::getenv("KAVRIN_TEST_TMP");
  std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp/kavrin-test") /
                              info->test_suite_name() / info->name();
  // Wipes what an earlier run left, so a second call within one test also deletes the files
  // written since the first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace kavrin::testing
