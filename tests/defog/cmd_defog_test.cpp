/*
 * Runs the command-line tool as a child process and checks its exit code, the pictures it writes
 * and its JSON report against the filter called directly in the test. The fixture writes one
 * lossless scene to disk and keeps the same pixels in memory, so both sides start from equal
 * input. Tests share one directory that is not emptied between them, so a file that one test
 * expects to be absent must not be written by another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "defog/defog_filter.h"
#include "defog_fixtures.h"

namespace kavrin {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out;
};

// Runs `kavrin-cli defog <args>`.
CliRun DefogCli(const std::string& args) {
  CliRun run;
  // The shell splits this string, so paths in args must hold no spaces or shell characters.
  // Dropping stderr leaves only standard output in run.out, which the JSON test parses whole.
  const std::string command = std::string(KAVRIN_CLI_PATH) + " defog " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // The loop has read up to end of file, so the child cannot be stuck on a full pipe while pclose
  // waits for it.
  const int raw = pclose(pipe);
  // pclose gives a wait status, not an exit code. Anything but a normal exit becomes -1, which no
  // test accepts.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

class CmdDefog : public testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("KAVRIN_TEST_TMP");
    dir_ = fs::path(tmp ? tmp : "/tmp") / "cmd_defog";
    fs::create_directories(dir_);
    // 3-channel scene written losslessly; alpha is not part of a picture file.
    const DibBitmap scene = test::MakeBitmap32(160, 90, test::Scene);
    cv::Mat bgra(scene.height, scene.width, CV_8UC4, const_cast<std::uint8_t*>(scene.bits.data()),
                 static_cast<size_t>(scene.stride));
    cv::Mat bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    input_ = (dir_ / "scene.png").string();
    ASSERT_TRUE(cv::imwrite(input_, bgr));
    // cvtColor gave bgr its own pixels, so picture_ stays valid after scene, which bgra only
    // points into, is gone.
    picture_ = bgr;
  }

  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
  std::string input_;
  cv::Mat picture_;
};

TEST_F(CmdDefog, WritesWhatTheFilterComputes) {
  const DibBitmap want = ImageToBitmap(DefogImage(picture_, 6.0));
  const cv::Mat want_mat(want.height, want.width, CV_8UC3,
                         const_cast<std::uint8_t*>(want.bits.data()),
                         static_cast<size_t>(want.stride));
  // Both formats are lossless, so the difference must be zero; the capital extension shows that
  // its case does not matter.
  for (const char* name : {"out.png", "out.BMP"}) {
    SCOPED_TRACE(name);
    const CliRun run = DefogCli(input_ + " " + Path(name) + " --level 6");
    ASSERT_EQ(run.status, 0);
    const cv::Mat got = cv::imread(Path(name), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(got.type(), CV_8UC3);
    ASSERT_EQ(got.size(), want_mat.size());
    EXPECT_EQ(cv::norm(got, want_mat, cv::NORM_INF), 0.0);
  }
  // JPEG is lossy: only a picture of the right size is asked for.
  ASSERT_EQ(DefogCli(input_ + " " + Path("out.jpg") + " --level 6").status, 0);
  EXPECT_EQ(cv::imread(Path("out.jpg")).size(), want_mat.size());
}

TEST_F(CmdDefog, JsonReportsScalesAndGamma) {
  const CliRun run = DefogCli(input_ + " " + Path("json.png") + " --level 3 --json");
  ASSERT_EQ(run.status, 0);
  DefogInfo info;
  DefogImage(picture_, 3.0, &info);
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["width"], 160);
  EXPECT_EQ(j["height"], 90);
  EXPECT_EQ(j["level"], 3);
  // For width 160 the scales are ceil(0.6 / 4) = 1, ceil(15 / 4) = 4 and ceil(47 / 4) = 12.
  EXPECT_EQ(j["scales"], nlohmann::json::array({1, 4, 12}));
  EXPECT_DOUBLE_EQ(j["green_mean"].get<double>(), info.green_mean);
  EXPECT_DOUBLE_EQ(j["gamma"].get<double>(), info.gamma);
}

TEST_F(CmdDefog, ExitCodesSeparateBadUsageFromUnusableInput) {
  std::FILE* junk = std::fopen(Path("junk.png").c_str(), "wb");
  ASSERT_NE(junk, nullptr);
  std::fputs("not a picture", junk);
  std::fclose(junk);
  struct Case {
    const char* name;
    std::string args;
    int status;
  };
  // Status 2 stands for arguments that are wrong in themselves, 1 for well-formed arguments whose
  // files cannot be read or written.
  const Case cases[] = {
      {"level 0", input_ + " " + Path("a.png") + " --level 0", 2},
      {"level 16", input_ + " " + Path("a.png") + " --level 16", 2},
      {"no level", input_ + " " + Path("a.png"), 2},
      {"unknown output format", input_ + " " + Path("a.gif") + " --level 2", 2},
      {"missing input", Path("none.png") + " " + Path("a.png") + " --level 2", 1},
      {"input is no picture", Path("junk.png") + " " + Path("a.png") + " --level 2", 1},
      {"output folder missing", input_ + " " + Path("no/such/a.png") + " --level 2", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DefogCli(c.args).status, c.status) << c.name;
  EXPECT_FALSE(fs::exists(Path("a.png")));
}

}  // namespace
}  // namespace kavrin
