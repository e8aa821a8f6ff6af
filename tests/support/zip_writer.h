#pragma once
// Zip archives written by the tests, among them resource libraries built on the spot.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "skin/resource_library.h"

namespace kavrin::test {

// `entries` (name in the archive -> bytes) as the zip file `path`, replacing what was there.
inline void WriteZip(const std::filesystem::path& path,
                     const std::map<std::string, std::string>& entries) {
  std::filesystem::remove(path);
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr) << path << ": libzip error " << err;
  for (const auto& [name, data] : entries) {
    // libzip reads the buffer only when closing; `entries` outlives that.
    zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
    EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0) << name;
  }
  EXPECT_EQ(zip_close(z), 0) << path;
}

// `entries` as KavrinRes.dll in `dir`, opened as the resource library.
inline std::unique_ptr<ResourceLibrary> OpenLibraryOf(
    const std::filesystem::path& dir, const std::map<std::string, std::string>& entries) {
  const std::filesystem::path path = dir / "KavrinRes.dll";
  WriteZip(path, entries);
  std::string error;
  auto lib = ResourceLibrary::Open(path.string(), &error);
  EXPECT_TRUE(lib) << error;
  return lib;
}

}  // namespace kavrin::test
