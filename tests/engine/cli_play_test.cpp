// kavrin-cli play, run as a separate process the way other tools use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/engine/engine_fixture.h"

namespace kavrin::test {
namespace {

// Runs the player's play command as a child process and checks its exit status and JSON report.
// Cli collects standard output and the exit status, and the tests parse that text only after the
// status is confirmed. They cover a full play of two channels, early stop and rejected arguments,
// and speed changes during play.
struct CliRun {
  int status;
  std::string out;
};

CliRun Cli(const std::string& args) {
  // The shell splits args at spaces, so a clip path must contain none. Standard error is dropped
  // so that out holds only what the JSON parser should see.
  const std::string cmd = std::string(KAVRIN_CLI) + " play " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  CliRun r{-1, {}};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  // A child that did not exit normally gives -1, which matches no status expected here.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string Clip() {
  MediaSpec s;
  s.seconds = 2.0;
  s.video_streams = 2;
  s.audio_channels = 2;
  return EngineTest::Media("two_cam.avi", s);
}

TEST(CliPlayTest, PlaysBothChannelsToTheEndAndReportsJson) {
  CliRun r = Cli(Clip() + " --json");
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["channels"].size(), 2u);
  for (int ch = 0; ch < 2; ch++) {
    EXPECT_EQ(j["channels"][ch]["channel"], ch);
    EXPECT_GE(j["channels"][ch]["presented"].get<int>(), 57);
    EXPECT_EQ(j["channels"][ch]["dropped"].get<int>(), 0);
    // Nothing is skipped at normal speed.
    EXPECT_EQ(j["channels"][ch]["skipped"].get<int>(), 0);
    EXPECT_EQ(j["channels"][ch]["skipped_non_reference"].get<int>(), 0);
  }
  EXPECT_TRUE(j["ended"].get<bool>());
  EXPECT_GT(j["wall_s"].get<double>(), 1.7);  // real-time pace
  EXPECT_LT(j["max_front_rear_gap_s"].get<double>(), 0.1);
  EXPECT_LT(j["max_av_drift_s"].get<double>(), 0.1);
}

TEST(CliPlayTest, StopsAfterTheGivenSecondsAndChecksItsArguments) {
  struct Case {
    std::string args;
    int status;
  };
  // A bad option value gives 2, while a file that cannot be found gives 1.
  const Case cases[] = {
      {Clip() + " --speed 5", 2},      {Clip() + " --seek 1.5", 2},
      {TempDir() + "/missing.avi", 1}, {Clip() + " --speed-at 1=5", 2},
      {Clip() + " --speed-at =2", 2},  {Clip() + " --speed-at 1x=2", 2},
      {Clip() + " --cores 0", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Cli(c.args).status, c.status) << c.args;
  // Half a second at half speed covers about 0.25 s of the 2 s clip, so the end is not reached.
  CliRun r = Cli(Clip() + " --seconds 0.5 --speed 1/2 --json");
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_FALSE(j["ended"].get<bool>());
  EXPECT_LT(j["wall_s"].get<double>(), 1.5);
  EXPECT_TRUE(j["max_av_drift_s"].is_null());  // no sound away from normal speed
}

// Speed changes during play, on two processors: one segment per speed, each reporting the
// shown rate of both channels.
TEST(CliPlayTest, SpeedChangesReportTheShownRatePerSegment) {
  MediaSpec s;
  s.seconds = 8.0;
  s.video_streams = 2;
  s.audio_channels = 1;
  const std::string clip = EngineTest::Media("two_cam_8s.avi", s);
  // Four seconds use at most 8 s of clip even at double speed, so the clip cannot run out early.
  CliRun r = Cli(clip + " --cores 2 --speed-at 1=2 --speed-at 2.5=1/2 --seconds 4 --json");
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  const auto& segs = j["segments"];
  // Must stop here on a wrong count: indexing a const JSON array past its end is undefined.
  ASSERT_EQ(segs.size(), 3u);
  const double speeds[] = {1.0, 2.0, 0.5};
  const double starts[] = {0.0, 1.0, 2.5};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(segs[i]["speed"].get<double>(), speeds[i]);
    EXPECT_NEAR(segs[i]["from_s"].get<double>(), starts[i], 0.05);
    ASSERT_EQ(segs[i]["channels"].size(), 2u);
    for (const auto& c : segs[i]["channels"])
      EXPECT_NEAR(c["share_of_speed"].get<double>(), 1.0, 0.1) << c["channel"];
  }
  for (const auto& c : j["channels"]) {
    // Drops are allowed on two processors, but they must all be counted as late.
    EXPECT_EQ(c["late_drops"], c["dropped"]);
    EXPECT_GE(c["decode_threads"].get<int>(), 1);
  }
}

}  // namespace
}  // namespace kavrin::test
