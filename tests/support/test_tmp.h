#pragma once
// Scratch folders of the tests. ctest gives every test KAVRIN_TEST_TMP (each whole-binary run
// one of its own); run by hand, they lie in a folder of this process, so that runs of other
// builds never rewrite the files a test has just written.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace kavrin::test {

inline std::filesystem::path TestTmpRoot() {
  if (const char* t = std::getenv("KAVRIN_TEST_TMP"); t && *t) return t;
  return "/tmp/kavrin-test-" + std::to_string(::getpid());
}

// `name` under the root, created when missing; what it holds stays.
inline std::filesystem::path TestTempDir(const std::string& name) {
  const std::filesystem::path dir = TestTmpRoot() / name;
  std::filesystem::create_directories(dir);
  return dir;
}

// `name` under the root, emptied.
inline std::filesystem::path FreshTempDir(const std::string& name) {
  const std::filesystem::path dir = TestTmpRoot() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// `name` of this process alone: a binary's cases, one a process, run side by side with its
// whole run, and each rewrites its files.
inline std::filesystem::path ProcessTempDir(const std::string& name) {
  return TestTempDir(name + "." + std::to_string(::getpid()));
}

// A file's bytes, written (with the folders above it) and read back.
inline void WriteText(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace kavrin::test
