// A scan killed right before any one of its writes, on cards of both recorder generations:
// the next scan must list every clip with every picture the files hold, and leave no
// copy half-repaired. strace kills kavrin-cli before the N-th call of each write-type
// system call, for every N the scan makes.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using nlohmann::json;
using test::TempDir;

const char* const kWriteCalls[] = {"pwrite64", "ftruncate", "fsync", "fallocate", "renameat2"};

std::string Cli() { return std::string(KAVRIN_CLI); }

// strace with the program under it; the leak checker of a sanitizer build cannot run under
// a tracer and would fail every run.
std::string Strace(const std::string& args) {
  return "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" strace -qq " + args;
}

// What a scan lists and what every file on the card holds, by file name.
struct CardState {
  std::map<std::string, std::string> clips;  // file name -> frames and streams
  std::map<std::string, std::string> files;  // file name -> pictures FFmpeg decodes
  bool operator==(const CardState&) const = default;
};

std::string Describe(const CardState& s) {
  std::ostringstream o;
  for (const auto& [k, v] : s.clips) o << "clip " << k << ": " << v << "\n";
  for (const auto& [k, v] : s.files) o << "file " << k << ": " << v << "\n";
  return o.str();
}

CardState Scan(const std::string& card) {
  CardState s;
  auto r = test::Run(Cli() + " scan --json " + test::Quote(card) + " 2>/dev/null");
  EXPECT_EQ(r.status, 0);
  json j = json::parse(r.out, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "scan printed no JSON: " << r.out;
    return s;
  }
  for (const json& c : j["clips"]) {
    std::string path = c["front_path"];
    s.clips[path.substr(path.rfind('/') + 1)] = c["total_frames"].dump() + " " +
                                                c["video_streams"].dump() + " " +
                                                c["duration"].get<std::string>();
  }
  for (const auto& e : test::fs::recursive_directory_iterator(card)) {
    if (!e.is_regular_file()) continue;
    std::string frames;
    for (auto [index, n] : test::FfprobeVideoFrames(e.path().string()))
      frames += std::to_string(index) + ":" + std::to_string(n) + " ";
    s.files[e.path().filename().string()] = frames;
  }
  return s;
}

// Calls of each write-type system call that a scan of a fresh copy makes.
std::map<std::string, int> CountWrites(const std::string& card, const TempDir& dir) {
  const std::string log = dir / "strace-count.txt";
  std::string set;
  for (const char* c : kWriteCalls) set += std::string(set.empty() ? "" : ",") + c;
  auto r = test::Run(Strace("-f -o " + test::Quote(log)) + " -e trace=" + set + " " + Cli() +
                     " scan --json " + test::Quote(card) + " >/dev/null 2>&1");
  EXPECT_EQ(r.status, 0);
  std::map<std::string, int> calls;
  std::istringstream lines(test::Run("cat " + test::Quote(log)).out);
  for (std::string line; std::getline(lines, line);)
    for (const char* c : kWriteCalls)
      if (line.find(std::string(c) + "(") != std::string::npos) ++calls[c];
  return calls;
}

void Copy(const std::string& from, const std::string& to) {
  test::fs::remove_all(to);
  test::fs::copy(from, to, test::fs::copy_options::recursive);
}

class KilledScan : public ::testing::TestWithParam<Generation> {
 protected:
  void SetUp() override {
    if (test::Run("strace -V >/dev/null 2>&1").status != 0) GTEST_SKIP() << "no strace";
  }
};

TEST_P(KilledScan, NextScanListsEveryPicture) {
  TempDir dir;
  const std::string master = dir.Mkdir("master");
  dir.Mkdir("master/NORMAL");
  dir.Mkdir("master/EVENT");
  dir.Mkdir("master/MANUAL");
  fixtures::ClipSpec spec = test::SmallClip(GetParam(), 40);
  std::string error;
  // The same second as an event copy and a longer continuous copy, both interrupted, a
  // second continuous recording cut inside a chunk, and one complete clip.
  ASSERT_TRUE(fixtures::WriteInterruptedClip(master + "/EVENT/2017_0125_103000_EVT_EXIT.AVI", spec,
                                             9000, &error))
      << error;
  spec.frames = 60;
  ASSERT_TRUE(fixtures::WriteInterruptedClip(master + "/NORMAL/2017_0125_103000_NOR_EXIT.AVI", spec,
                                             UINT64_MAX, &error))
      << error;
  ASSERT_TRUE(fixtures::WriteInterruptedClip(master + "/NORMAL/2017_0125_103100_NOR_EXIT.AVI", spec,
                                             12345, &error))
      << error;
  ASSERT_TRUE(fixtures::WriteClip(master + "/NORMAL/2017_0125_103200_NOR_0001.AVI", spec, &error))
      << error;

  const std::string card = dir / "card";
  Copy(master, card);
  const CardState reference = Scan(card);
  ASSERT_EQ(reference.files.size(), 4u);
  for (const auto& [name, frames] : reference.files)
    EXPECT_EQ(name.find("_EXIT"), std::string::npos) << "not repaired: " << name;

  Copy(master, card);
  const std::map<std::string, int> calls = CountWrites(card, dir);
  ASSERT_GT(calls.count("pwrite64") ? calls.at("pwrite64") : 0, 0);
  int kills = 0;
  for (const auto& [call, count] : calls) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(call + " #" + std::to_string(n));
      Copy(master, card);
      auto killed = test::Run(Strace("-f -o /dev/null -e trace=" + call) + " -e inject=" + call +
                              ":signal=KILL:when=" + std::to_string(n) + " " + Cli() +
                              " scan --json " + test::Quote(card) + " >/dev/null 2>&1");
      EXPECT_NE(killed.status, 0) << "the scan was not stopped";
      kills += killed.status != 0;
      const CardState after = Scan(card);
      ASSERT_EQ(after, reference) << "after the kill:\n"
                                  << Describe(after) << "expected:\n"
                                  << Describe(reference);
    }
  }
  EXPECT_GT(kills, 5);
}

// A write the card refuses (a FUSE file system without truncation, a full card, a failing
// flush) at any point of the repair: the file is put back as it was and the reason said.
TEST_P(KilledScan, RefusedWritesLeaveTheFileAsItWas) {
  TempDir dir;
  const std::string master = dir / "master.AVI";
  const std::string p = dir / "2017_0125_103000_NOR_EXIT.AVI";
  fixtures::ClipSpec spec = test::SmallClip(GetParam(), 40);
  // Cut far enough past the last whole chunk that the repair shortens the file.
  ASSERT_TRUE(fixtures::WriteInterruptedClip(master, spec, UINT64_MAX));
  Bytes whole = fixtures::ReadFileBytes(master);
  whole.insert(whole.end(), 4096, 0x5A);
  ASSERT_TRUE(fixtures::WriteFileBytes(master, whole));
  struct Fault {
    const char* call;
    const char* error;
    int when;
    const char* said;
  } faults[] = {
      {"ftruncate", "EPERM", 1, "does not allow changing the file's length"},
      {"ftruncate", "EPERM", 2, "cutting the file after its index failed"},
      {"pwrite64", "ENOSPC", 1, "writing the index failed"},
      {"pwrite64", "EIO", 2, "writing the header failed"},
      {"pwrite64", "EIO", 3, "writing the header failed"},
      {"fsync", "EIO", 1, "writing the index failed"},
      {"fsync", "EIO", 2, "writing the header failed"},
      {"fsync", "EIO", 3, "writing the header failed"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(std::string(f.call) + " " + f.error + " #" + std::to_string(f.when));
    ASSERT_TRUE(fixtures::WriteFileBytes(p, whole));
    auto r =
        test::Run(Strace("-o /dev/null -e trace=" + std::string(f.call)) + " -e inject=" + f.call +
                  ":error=" + f.error + ":when=" + std::to_string(f.when) + " " + Cli() +
                  " repair " + test::Quote(p) + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("left untouched because"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(f.said), std::string::npos) << r.out;
    EXPECT_EQ(fixtures::ReadFileBytes(p), whole);
    // Nothing stands in the way of the next try.
    auto again = test::Run(Cli() + " repair " + test::Quote(p) + " 2>&1");
    EXPECT_EQ(again.status, 0) << again.out;
    ::unlink((dir / "2017_0125_103000_NOR_RCVR.AVI").c_str());
  }
}

// The scan on a card that cannot shorten files (a FUSE file system without truncation): the
// recording is listed from what it holds, left as it was, and named as unrepaired.
TEST_P(KilledScan, ScanOfACardThatRefusesWrites) {
  TempDir dir;
  const std::string card = dir.Mkdir("card");
  dir.Mkdir("card/NORMAL");
  dir.Mkdir("card/EVENT");
  const std::string p = card + "/EVENT/2017_0125_103000_EVT_EXIT.AVI";
  ASSERT_TRUE(fixtures::WriteInterruptedClip(p, test::SmallClip(GetParam(), 40), UINT64_MAX));
  Bytes whole = fixtures::ReadFileBytes(p);
  whole.insert(whole.end(), 4096, 0x5A);  // the repair would cut this
  ASSERT_TRUE(fixtures::WriteFileBytes(p, whole));
  auto r = test::Run(Strace("-f -o /dev/null -e trace=ftruncate -e inject=ftruncate:error=EPERM") +
                     " " + Cli() + " scan --json " + test::Quote(card) + " 2>/dev/null");
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  ASSERT_EQ(j["clips"].size(), 1u);
  EXPECT_EQ(j["clips"][0]["front_path"], p);
  EXPECT_EQ(j["clips"][0]["total_frames"], 40);
  EXPECT_EQ(j["write_failed"], json::array({p}));
  EXPECT_EQ(j["write_protected"], false);
  EXPECT_EQ(fixtures::ReadFileBytes(p), whole);
}

INSTANTIATE_TEST_SUITE_P(Generations, KilledScan,
                         ::testing::Values(Generation::kTextStream, Generation::kHeaderAtoms),
                         test::GenerationParamName);

}  // namespace
}  // namespace kavrin
