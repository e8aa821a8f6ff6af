#pragma once
// Scratch folders, generated recordings, byte patches and child processes for the
// library tests.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/file_bytes.h"
#include "tests/fixtures/recorder_files.h"
#include "tests/support/test_tmp.h"

namespace kavrin::test {

namespace fs = std::filesystem;
using fixtures::Bytes;

// A fresh folder under KAVRIN_TEST_TMP (or /tmp), removed with its contents afterwards.
class TempDir {
 public:
  TempDir() {
    const fs::path root = TestTmpRoot();
    fs::create_directories(root);
    std::string tmpl = (root / "lib-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!mkdtemp(buf.data())) std::abort();
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
  std::string Mkdir(const std::string& rel) const {
    fs::create_directories(path_ + "/" + rel);
    return path_ + "/" + rel;
  }

 private:
  std::string path_;
};

inline bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

inline std::uint64_t FileSize(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

inline std::uint32_t U32At(const Bytes& b, std::size_t at) { return Le32(b.data() + at); }
inline void SetU32(Bytes& b, std::size_t at, std::uint32_t v) {
  if (at > b.size() || b.size() - at < 4) {
    ADD_FAILURE() << "patch at " << at << " is outside the file";
    return;
  }
  PutLe32(b.data() + at, v);
}

// Data start of the n-th "strh" chunk (counting from 0), or 0.
inline std::size_t StrhData(const Bytes& b, int n) {
  for (std::size_t i = 12; i + 8 <= b.size(); ++i) {
    if (FourCc(b.data() + i, "strh") && n-- == 0) return i + 8;
  }
  return 0;
}

// Position of the first byte inside "movi" (after its type code), or 0.
inline std::size_t MoviData(const Bytes& b) {
  for (std::size_t i = 12; i + 4 <= b.size(); ++i)
    if (FourCc(b.data() + i, "movi") && i >= 8 && FourCc(b.data() + i - 8, "LIST")) return i + 4;
  return 0;
}

// Data chunks of "movi" as written: (file position of the chunk header, id, size).
struct DataChunk {
  std::size_t at;
  std::string id;
  std::uint32_t size;
};
inline std::vector<DataChunk> MoviChunks(const Bytes& b) {
  std::vector<DataChunk> out;
  std::size_t at = MoviData(b);
  while (at && at + 8 <= b.size() && b[at] == '0') {
    std::uint32_t n = U32At(b, at + 4);
    out.push_back({at, std::string(b.begin() + at, b.begin() + at + 4), n});
    at += 8 + n + (n & 1);
  }
  return out;
}

struct CommandResult {
  int status = -1;
  std::string out;
};
// Runs a shell command line; standard error is left alone.
inline CommandResult Run(const std::string& command) {
  CommandResult r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

#ifdef KAVRIN_CLI
// kavrin-cli with `args` (a shell command line), its error output dropped.
inline CommandResult Cli(const std::string& args) {
  return Run(std::string(KAVRIN_CLI) + " " + args + " 2>/dev/null");
}
#endif

// Frames that FFmpeg decodes in each video stream, by stream index.
inline std::vector<std::pair<int, int>> FfprobeVideoFrames(const std::string& path) {
  CommandResult r =
      Run("ffprobe -v error -count_frames -select_streams v -show_entries "
          "stream=index,nb_read_frames -of csv=p=0 " +
          Quote(path));
  std::vector<std::pair<int, int>> out;
  int index = 0, frames = 0;
  const char* s = r.out.c_str();
  int used = 0;
  while (std::sscanf(s, "%d,%d%n", &index, &frames, &used) == 2) {
    out.emplace_back(index, frames);
    s += used;
    while (*s == '\n' || *s == '\r') ++s;
  }
  return out;
}

// A small clip for tests: tiny pictures, few frames.
inline fixtures::ClipSpec SmallClip(fixtures::Generation g, int frames = 45) {
  fixtures::ClipSpec s;
  s.generation = g;
  s.width = 32;
  s.height = 32;
  s.frames = frames;
  s.audio_rate = 8000;
  return s;
}

// A read-only bind mount of a card, as a card with its lock switch on is mounted.
class ReadOnlyMount {
 public:
  ReadOnlyMount(const std::string& from, const std::string& to) : to_(to) {
    fs::create_directories(to);
    const std::string q = Quote(from) + " " + Quote(to);
    mounted_ = Run("mount --bind " + q + " 2>/dev/null").status == 0;
    if (mounted_ && Run("mount -o remount,bind,ro " + Quote(to) + " 2>/dev/null").status != 0) {
      Unmount();
    }
  }
  ~ReadOnlyMount() { Unmount(); }
  bool mounted() const { return mounted_; }

 private:
  void Unmount() {
    if (mounted_) Run("umount -l " + Quote(to_));
    mounted_ = false;
  }
  std::string to_;
  bool mounted_ = false;
};

// An interrupted recording as the recorder leaves it, uncut.
inline Bytes InterruptedBytes(const TempDir& dir, const fixtures::ClipSpec& spec) {
  std::string p = dir / "whole.AVI";
  std::string error;
  EXPECT_TRUE(fixtures::WriteInterruptedClip(p, spec, UINT64_MAX, &error)) << error;
  Bytes b = fixtures::ReadFileBytes(p);
  ::unlink(p.c_str());
  return b;
}

// Test names of the tests run on both recorder generations.
inline std::string GenerationParamName(const ::testing::TestParamInfo<fixtures::Generation>& info) {
  return info.param == fixtures::Generation::kTextStream ? "TextStream" : "HeaderAtoms";
}

}  // namespace kavrin::test
