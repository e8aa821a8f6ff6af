// kavrin-cli export-video as a script or a person at a terminal uses it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/export/media_probe.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using test::TempDir;

// The default 90 frames last 3 s at 30 fps, and the frame counts in the tests rest on that. A
// failed write is only recorded, since gtest's ASSERT macros need a function that returns void,
// and the path comes back either way.
std::string WriteClip(const TempDir& dir, int frames = 90) {
  fixtures::ClipSpec s;
  s.width = 320;
  s.height = 240;
  s.frames = frames;
  s.distinct_frames = frames > 90 ? 60 : 0;
  s.audio_rate = 16000;
  const std::string path = dir / fixtures::ClipFileName(s.start, "NOR", "0001");
  EXPECT_TRUE(fixtures::WriteClip(path, s));
  return path;
}

std::string Cli(const std::string& args) { return std::string(KAVRIN_CLI) + " " + args; }

// Bare names, with subfolders listed but not entered. directory_iterator gives no fixed order, so
// the tests look only at the count or at emptiness.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : test::fs::directory_iterator(folder)) out.push_back(e.path().filename());
  return out;
}

TEST(ExportVideoCli, WritesThePieceAndReportsItAsJson) {
  TempDir dir;
  const std::string clip = WriteClip(dir);
  const std::string out = dir / "piece.mp4";
  // Standard error goes to a file of its own, which leaves only the JSON in r.out to be parsed.
  // The two time forms may be mixed: 0:00.5 to 2.5 is 2 s, so 60 frames at 30 fps.
  auto r = test::Run(Cli("export-video " + test::Quote(clip) +
                         " --from 0:00.5 --to 2.5 --layout pip --overlay time,speed,gps,g --out " +
                         test::Quote(out) + " --json 2>" + test::Quote(dir / "err.txt")));
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], "done");
  EXPECT_EQ(j["frames"], 60);
  EXPECT_EQ(j["width"], 320);
  EXPECT_EQ(j["height"], 240);
  EXPECT_EQ(j["layout"], "pip");
  EXPECT_EQ(j["audio"], true);
  const test::Probe p = test::FfprobeFile(out);
  // Fatal, because Find returns null for a missing stream and the next line dereferences it.
  ASSERT_TRUE(p.Find("video") && p.Find("audio"));
  EXPECT_EQ(p.Find("video")->frames, 60);
  // Progress went to standard error as lines, ending at 100 %.
  std::ifstream err(dir / "err.txt");
  std::string line, last;
  int lines = 0;
  while (std::getline(err, line))
    if (line.rfind("export-video: ", 0) == 0) {
      ++lines;
      last = line;
    }
  EXPECT_GE(lines, 10);
  EXPECT_EQ(last, "export-video: 100% (00:00 left)");
}

TEST(ExportVideoCli, DrawsABarOnATerminal) {
  TempDir dir;
  const std::string clip = WriteClip(dir);
  // The redirection sits inside the quoted command, so it silences the tool's standard output and
  // not script's. What reaches r.out is what the tool drew through standard error.
  const std::string cmd = Cli("export-video " + test::Quote(clip) + " --to 1 --out " +
                              test::Quote(dir / "piece.mp4") + " >/dev/null");
  // script gives the command a terminal and records what it drew.
  auto r = test::Run("script -qec " + test::Quote(cmd) + " /dev/null");
  // With -e script returns the exit status of the command it ran, so this is the tool's own.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\r[##############################] 100%"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("export-video: "), std::string::npos) << "no lines on a terminal";
}

TEST(ExportVideoCli, RefusesWhatItCannotDoAndLeavesFilesAlone) {
  TempDir dir;
  const std::string clip = WriteClip(dir);
  const std::string out = dir / "piece.mp4";
  { std::ofstream(out) << "earlier"; }
  // Each message is a part of the expected output, not all of it. In this table status 2 goes with
  // arguments that are wrong in themselves, and 1 with a well-formed request that the clip or
  // folder cannot meet, such as --from 9 on a 3 s clip.
  struct {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"--out " + test::Quote(out), 1, "piece.mp4 already exists. Give --overwrite to replace it."},
      {"--out x.mp4 --overlay time,weather", 2, "--overlay takes"},
      {"--out x.mp4 --from 2 --to 1", 2, "--to must come after --from"},
      {"--out x.mp4 --from 1:2:3:4", 2, "times are seconds"},
      {"--out x.mp4 --layout quad", 2, "quad"},
      {"--out " + test::Quote(dir / "x.mp4") + " --from 9", 1, "The piece lies outside the clip."},
  };
  for (const auto& c : cases) {
    auto r = test::Run(Cli("export-video " + test::Quote(clip) + " " + c.args + " 2>&1"));
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  // The 7 bytes of "earlier" show that the refused export did not truncate the file.
  EXPECT_EQ(test::FileSize(out), 7u);
  EXPECT_EQ(Entries(dir.path()).size(), 2u) << "clip and the earlier file only";
  auto r = test::Run(Cli("export-video " + test::Quote(clip) + " --to 1 --overwrite --out " +
                         test::Quote(out) + " 2>/dev/null"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(test::FfprobeFile(out).Find("video")->frames, 30);
}

// A folder with one drive of two 3 s clips recorded back to back, and a second drive an
// hour later.
std::string WriteDriveFolder(const TempDir& dir) {
  const std::string folder = dir.Mkdir("card");
  // Start offsets in seconds. A clip lasts 3 s, so the second starts at 10:30:03, just as the
  // first ends, and joins its drive, while the third, at 11:30:00, comes after a gap and starts a
  // new one.
  for (int k : {0, 3, 3600}) {
    fixtures::ClipSpec s;
    s.width = 320;
    s.height = 240;
    s.frames = 90;
    s.audio_rate = 16000;
    s.drive_clock = true;
    s.drive_offset = k;
    s.start = fixtures::AddSeconds(fixtures::StartTime{}, k);
    EXPECT_TRUE(
        fixtures::WriteClip(folder + "/" + fixtures::ClipFileName(s.start, "NOR", "0001"), s));
  }
  return folder;
}

// The drive is 6 s long and 1.5 to 4.5 takes 3 s of it: 1.5 to 3.0 of the first clip and 0.0 to
// 1.5 of the second, 45 frames each. The reported from and to count from each clip's own start,
// not the drive's.
TEST(ExportVideoCli, APieceOfADriveRunsAcrossItsClips) {
  TempDir dir;
  const std::string card = WriteDriveFolder(dir);
  const std::string out = dir / "drive.mp4";
  auto r = test::Run(Cli("export-video " + test::Quote(card) +
                         " --drive 1 --from 1.5 --to 0:04.5 --layout sbs --out " +
                         test::Quote(out) + " --json 2>/dev/null"));
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["result"], "done");
  EXPECT_EQ(j["drive"], 1);
  EXPECT_EQ(j["frames"], 90);
  EXPECT_EQ(j["width"], 640);
  ASSERT_EQ(j["clips"].size(), 2u);
  EXPECT_NE(j["clips"][0]["clip"].get<std::string>().find("2017_0125_103000_NOR_0001.AVI"),
            std::string::npos);
  EXPECT_EQ(j["clips"][0]["from"], 1.5);
  EXPECT_EQ(j["clips"][0]["to"], 3.0);
  EXPECT_NE(j["clips"][1]["clip"].get<std::string>().find("2017_0125_103003_NOR_0001.AVI"),
            std::string::npos);
  EXPECT_EQ(j["clips"][1]["from"], 0.0);
  EXPECT_EQ(j["clips"][1]["to"], 1.5);
  const test::Probe p = test::FfprobeFile(out);
  ASSERT_TRUE(p.Find("video") && p.Find("audio"));
  EXPECT_EQ(p.Find("video")->frames, 90);
  EXPECT_NEAR(p.Find("video")->duration, 3.0, 1.0 / 30);
  // Without --to: to the drive's end; the second drive on its own.
  r = test::Run(Cli("export-video " + test::Quote(card) + " --drive 1 --from 5 --out " +
                    test::Quote(dir / "end.mp4") + " --json 2>/dev/null"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(nlohmann::json::parse(r.out)["frames"], 30);
  r = test::Run(Cli("export-video " + test::Quote(card) + " --drive 2 --to 1 --out " +
                    test::Quote(dir / "second.mp4") + " --json 2>/dev/null"));
  ASSERT_EQ(r.status, 0) << r.out;
  j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["frames"], 30);
  EXPECT_NE(j["clips"][0]["clip"].get<std::string>().find("2017_0125_113000_NOR_0001.AVI"),
            std::string::npos)
      << "drive 2 is the clip an hour later";
}

TEST(ExportVideoCli, DrivePiecesOutsideTheDriveAreRefused) {
  TempDir dir;
  const std::string card = WriteDriveFolder(dir);
  const std::string out = dir / "x.mp4";
  // The drive's end is outside it: --from 6 is refused on a drive of exactly 6 s. An empty piece,
  // 4 to 4, fails like a reversed one, and 5 to 0:02 shows that both time forms are compared as
  // seconds.
  struct {
    std::string args;
    int status;
    const char* message;
  } cases[] = {
      {"--drive 3", 1, "there is no drive 3 (2 drives, numbered from 1)"},
      {"--drive 0", 1, "there is no drive 0 (2 drives, numbered from 1)"},
      {"--drive 1 --from 6", 2,
       "drive 1: --from 0:00:06.0 is not inside the drive (0:00:06.0 long)"},
      {"--drive 1 --from 1 --to 9", 2,
       "drive 1: --to 0:00:09.0 is not inside the drive (0:00:06.0 long)"},
      {"--drive 1 --from 4 --to 4", 2, "--to must come after --from"},
      {"--drive 1 --from 5 --to 0:02", 2, "--to must come after --from"},
      {"--drive one", 2, "--drive"},
      {"", 1, "card is a folder; give one clip or --drive"},
  };
  for (const auto& c : cases) {
    auto r = test::Run(Cli("export-video " + test::Quote(card) + " " + c.args + " --out " +
                           test::Quote(out) + " 2>&1"));
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << "\n" << r.out;
  }
  // The one entry is the card folder itself.
  EXPECT_EQ(Entries(dir.path()).size(), 1u) << "no file written";
}

TEST(ExportVideoCli, AFileSizeLimitIsReportedAndTheFileRemoved) {
  TempDir dir;
  const std::string clip = WriteClip(dir);
  const std::string folder = dir.Mkdir("out");
  // The kernel answers a write past 20000 bytes with SIGXFSZ, which ends a process by default.
  // Status 1 with a message therefore also shows that the tool outlived the signal and came to its
  // own clean-up.
  auto r = test::Run("prlimit --fsize=20000 " + Cli("export-video " + test::Quote(clip) +
                                                    " --layout sbs --overlay all --out " +
                                                    test::Quote(folder + "/piece.mp4") + " 2>&1"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("The disk is full: piece.mp4 could not be written and was removed."),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(Entries(folder).empty());
}

TEST(ExportVideoCli, InterruptCancelsAndLeavesNoFile) {
  TempDir dir;
  // 900 frames are 30 s, so that the export is still running when the signal comes at 10 %.
  const std::string clip = WriteClip(dir, 900);
  const std::string folder = dir.Mkdir("out");
  int err_pipe[2];
  ASSERT_EQ(::pipe(err_pipe), 0);
  // Running the tool without a shell between makes pid the tool itself, so the signal and the exit
  // status are its own.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(err_pipe[1], 2);
    ::close(err_pipe[0]);
    ::close(err_pipe[1]);
    const std::string out = folder + "/piece.mp4";
    ::execl(KAVRIN_CLI, KAVRIN_CLI, "export-video", clip.c_str(), "--layout", "sbs", "--overlay",
            "all", "--out", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(err_pipe[1]);
  // Wait until a tenth is done, then press Ctrl+C.
  std::string seen;
  char buf[256];
  // A read may end in the middle of a line, so the pieces are collected before the search.
  while (seen.find("export-video: 10%") == std::string::npos) {
    const ssize_t n = ::read(err_pipe[0], buf, sizeof buf);
    // The parent has closed its write end, so 0 arrives once the child is gone, and the loop ends
    // instead of hanging.
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  ASSERT_NE(seen.find("export-video: 10%"), std::string::npos) << seen;
  ::kill(pid, SIGINT);
  // Reads on to the end of the stream, so the child cannot block on a full pipe while it shuts
  // down.
  while (::read(err_pipe[0], buf, sizeof buf) > 0) {
  }
  ::close(err_pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The tool must handle Ctrl+C itself: a process killed by SIGINT would not count as exited.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(Entries(folder).empty());
}

}  // namespace
}  // namespace kavrin
