#pragma once
// Shared by the library's subcommands: absolute paths (the library finds file names after
// the last "/"), and the library's diagnostic lines kept off standard output, which carries
// the command's own output (JSON, GPX…).
#include <unistd.h>

#include <cstdio>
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

// While alive, what is written to standard output goes to standard error.
class DiagnosticsToStderr {
 public:
  DiagnosticsToStderr() {
    std::fflush(stdout);
    saved_ = ::dup(1);
    if (saved_ >= 0) ::dup2(2, 1);
  }
  ~DiagnosticsToStderr() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      ::dup2(saved_, 1);
      ::close(saved_);
    }
  }
  DiagnosticsToStderr(const DiagnosticsToStderr&) = delete;
  DiagnosticsToStderr& operator=(const DiagnosticsToStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace kavrin::cli
