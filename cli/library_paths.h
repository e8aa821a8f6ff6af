#pragma once
// Paths given on the command line, made absolute: the library finds file names after the
// last "/", so a bare file name must become a full path first.
#include <filesystem>
#include <string>

namespace kavrin::cli {

inline std::string AbsolutePath(const std::string& arg) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(arg, ec);
  if (ec) return arg;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace kavrin::cli
