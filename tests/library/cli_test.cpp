// kavrin-cli scan, header and repair, run as a user would run them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using nlohmann::json;
using test::TempDir;

using test::Cli;

// Creates the parent folders first, so a test can name a file in a folder that does not exist yet.
// When the write fails, the ASSERT leaves only this helper; the calling test goes on.
void Clip(const TempDir& dir, const std::string& rel, Generation g, int frames = 30) {
  test::fs::create_directories(test::fs::path(dir / rel).parent_path());
  ASSERT_TRUE(fixtures::WriteClip(dir / rel, test::SmallClip(g, frames)));
}

// Five files in four folders give four clips, because the continuous copy of 10:30:00 gives way to
// the event copy of the same second. The checks by index rest on the key order: keys start with
// the file name and so with the time, which puts event 10:30 before continuous 10:31, manual 11:00
// and parking 12:00.
TEST(CliScan, RecorderRootAsJson) {
  TempDir dir;
  Clip(dir, "card/NORMAL/2017_0125_103000_NOR_0001.AVI", Generation::kHeaderAtoms, 60);
  Clip(dir, "card/NORMAL/2017_0125_103100_NOR_0001.AVI", Generation::kHeaderAtoms);
  Clip(dir, "card/EVENT/2017_0125_103000_EVT_0001.AVI", Generation::kHeaderAtoms, 60);
  Clip(dir, "card/PARKING/2017_0125_120000_PAK_0001.AVI", Generation::kTextStream);
  test::fs::create_directories(dir / "card/MANUAL");
  ASSERT_TRUE(fixtures::WriteInterruptedClip(dir / "card/MANUAL/2017_0125_110000_MAN_EXIT.AVI",
                                             test::SmallClip(Generation::kTextStream, 30), 12001));
  auto r = Cli("scan --json " + test::Quote(dir / "card"));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  ASSERT_EQ(j["clips"].size(), 4u);
  std::vector<std::string> keys;
  for (const json& c : j["clips"]) keys.push_back(c["key"]);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

  const json& ev = j["clips"][0];
  EXPECT_EQ(ev["front_path"], dir / "card/EVENT/2017_0125_103000_EVT_0001.AVI");
  // The key is the file name in lower case followed by the full path as it stands on disk, so
  // equal names in two folders still give two keys.
  EXPECT_EQ(ev["key"],
            "2017_0125_103000_evt_0001.avi" + (dir / "card/EVENT/2017_0125_103000_EVT_0001.AVI"));
  EXPECT_EQ(ev["rear_path"], "");
  EXPECT_EQ(ev["kind"], "event");
  // 4 is the event bit. No other bit is set, so the duration is shown, and 60 frames at 30 a
  // second give 00:02.
  EXPECT_EQ(ev["flags"], 4);
  EXPECT_EQ(ev["start"], "2017-01-25 10:30:00");
  EXPECT_EQ(ev["duration"], "00:02");
  EXPECT_EQ(ev["container"], 3);
  EXPECT_EQ(ev["header_telemetry"], 1);
  EXPECT_EQ(ev["video_stream_count"], 2);
  EXPECT_EQ(ev["total_frames"], 60);
  EXPECT_EQ(ev["text_stream_index"], -1);
  ASSERT_EQ(ev["video_streams"].size(), 2u);
  // stream_index is the stream's number in the file, not its place in this list: the second video
  // stream is number 2. Its frame_count is -1, and the clip's length stands in total_frames
  // instead.
  EXPECT_EQ(ev["video_streams"][1],
            (json{{"stream_index", 2}, {"frame_count", -1}, {"frame_rate", 30}}));

  EXPECT_EQ(j["clips"][1]["front_path"], dir / "card/NORMAL/2017_0125_103100_NOR_0001.AVI");
  // The interrupted file was repaired as the viewer repairs it.
  EXPECT_EQ(j["clips"][2]["front_path"], dir / "card/MANUAL/2017_0125_110000_MAN_RCVR.AVI");
  EXPECT_EQ(j["clips"][2]["text_stream_index"], 3);
  EXPECT_TRUE(test::Exists(dir / "card/MANUAL/2017_0125_110000_MAN_RCVR.AVI"));
  EXPECT_EQ(j["clips"][3]["kind"], "parking");
  EXPECT_EQ(j["counts"], (json{{"normal", 1}, {"event", 1}, {"manual", 1}, {"parking", 1}}));
}

// The folder has EVENT but no NORMAL beside it, so it is not a recorder root: its own files are
// read and the clip in EVENT is left out.
TEST(CliScan, OtherFolderWithItsOwnEntries) {
  TempDir dir;
  Clip(dir, "clips/2017_0125_103000_NOR_0001.AVI", Generation::kTextStream);
  Clip(dir, "clips/EVENT/2017_0125_103100_EVT_0001.AVI", Generation::kTextStream);  // not entered
  fixtures::MovSpec mov;
  mov.clip.width = mov.clip.height = 32;
  mov.clip.frames = 8;
  ASSERT_TRUE(fixtures::WriteMovPair(dir / "clips", mov, "MAN", nullptr, nullptr));
  auto r = Cli("scan --json " + test::Quote(dir / "clips"));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  int mov_clips = 0;
  for (const json& c : j["clips"]) {
    EXPECT_EQ(c["video_streams"].size(), 2u);
    if (c["container"] == 2) {
      ++mov_clips;
      EXPECT_EQ(c["duration"], "--:--");
      // 8 is the manual bit, from the MAN tag given to WriteMovPair, and 0x80 is the no-duration
      // bit, which is why the duration text is --:-- here.
      EXPECT_EQ(c["flags"], 8 | 0x80);
    }
  }
  EXPECT_EQ(mov_clips, 1);  // whichever order the folder gives, the pair is one clip...
  EXPECT_GE(j["clips"].size(), 2u);
  EXPECT_EQ(j["counts"]["normal"], 1);

  auto text = Cli("scan " + test::Quote(dir / "clips"));
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("2017-01-25 10:30:00"), std::string::npos);
  // The text form counts the kinds under Korean labels; this one is for continuous clips, and its
  // 1 matches counts.normal in the JSON.
  EXPECT_NE(text.out.find("상시 1"), std::string::npos);
}

// The library's diagnostic lines go to standard error, so the JSON stays readable.
TEST(CliScan, DiagnosticsStayOffTheJson) {
  TempDir dir;
  Clip(dir, "f/2017_0125_103000_NOR_0001.AVI", Generation::kTextStream);
  Bytes b = fixtures::ReadFileBytes(dir / "f/2017_0125_103000_NOR_0001.AVI");
  // Stream 3 is the text stream. Its strh data begins with the four-letter stream type, so
  // changing the first byte leaves a type the reader does not know. The altered file is named a
  // minute later than the original, so it cannot be taken for a copy of the same second.
  std::size_t text = test::StrhData(b, 3);
  b[text] = 'a';  // "unknow stream type" line
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "f/2017_0125_103100_NOR_0001.AVI", b));
  // The order of the redirections matters: standard error is sent to the captured output first,
  // and only then is standard output thrown away. The other way round both would go to /dev/null
  // and nothing would be left to search.
  auto r = test::Run(std::string(KAVRIN_CLI) + " scan --json " + test::Quote(dir / "f") +
                     " 2>&1 >/dev/null");
  EXPECT_NE(r.out.find("unknow stream type"), std::string::npos);
  auto j = Cli("scan --json " + test::Quote(dir / "f"));
  ASSERT_EQ(j.status, 0);
  // Parsing throws if a diagnostic line is mixed in with the JSON. One clip is left of the two
  // files, the altered one being dropped.
  EXPECT_EQ(json::parse(j.out)["clips"].size(), 1u);
}

// Status 1 means the path could not be scanned, because it is absent or is a file; 2 means the
// command line was wrong, with no path or an unknown option; 0 also covers a folder that holds no
// clips.
TEST(CliScan, ExitStatuses) {
  TempDir dir;
  EXPECT_EQ(Cli("scan " + test::Quote(dir / "missing")).status, 1);
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "file", Bytes{1}));
  EXPECT_EQ(Cli("scan " + test::Quote(dir / "file")).status, 1);
  EXPECT_EQ(Cli("scan").status, 2);
  EXPECT_EQ(Cli("scan --bogus " + test::Quote(dir.path())).status, 2);
  EXPECT_EQ(Cli("scan " + test::Quote(dir.path())).status, 0);  // empty folder: no clips
}

TEST(CliHeader, ResultNameAndFields) {
  TempDir dir;
  Clip(dir, "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream, 45);
  auto r = Cli("header " + test::Quote(dir / "2017_0125_103000_NOR_0001.AVI"));
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "HDR_OK");
  EXPECT_NE(r.out.find("total_frames: 45"), std::string::npos);
  EXPECT_NE(r.out.find("text_stream_index: 3"), std::string::npos);

  // A bare file name from the current folder works too.
  auto rel = test::Run("cd " + test::Quote(dir.path()) + " && " + KAVRIN_CLI +
                       " header --json 2017_0125_103000_NOR_0001.AVI");
  ASSERT_EQ(rel.status, 0);
  json j = json::parse(rel.out);
  EXPECT_EQ(j["result"], "HDR_OK");
  EXPECT_EQ(j["total_frames"], 45);
  EXPECT_EQ(j["video_streams"][0]["stream_index"], 0);
  EXPECT_EQ(j["header_telemetry"], 0);

  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "bad.AVI", Bytes{'n', 'o', 'p', 'e', 0, 0, 0, 0}));
  auto bad = Cli("header " + test::Quote(dir / "bad.AVI"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out.substr(0, bad.out.find('\n')), "HDR_NOT_RIFF");
  auto missing = Cli("header --json " + test::Quote(dir / "missing.AVI"));
  // A failure still prints its result name, as JSON when asked for, so the caller can tell the
  // cause that status 1 alone does not give.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(json::parse(missing.out)["result"], "HDR_OPEN_FAILED");
  EXPECT_EQ(Cli("header").status, 2);
}

TEST(CliRepair, RepairsAndRenames) {
  TempDir dir;
  const std::string p = dir / "2017_0125_103000_NOR_EXIT.AVI";
  ASSERT_TRUE(
      fixtures::WriteInterruptedClip(p, test::SmallClip(Generation::kHeaderAtoms, 30), 15001));
  auto r = Cli("repair --json " + test::Quote(p));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  EXPECT_EQ(j["result"], 1);
  EXPECT_EQ(j["renamed"], true);
  EXPECT_EQ(j["path"], dir / "2017_0125_103000_NOR_RCVR.AVI");
  // FfprobeVideoFrames gives one entry for each video stream, so 2 means that front and rear can
  // both be read from the repaired file.
  EXPECT_EQ(test::FfprobeVideoFrames(j["path"]).size(), 2u);

  auto again = Cli("repair " + test::Quote(dir / "2017_0125_103000_NOR_RCVR.AVI"));
  EXPECT_EQ(again.status, 0);  // consistent already
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / "x_EXIT.AVI", Bytes{1, 2, 3}));
  EXPECT_EQ(Cli("repair " + test::Quote(dir / "x_EXIT.AVI")).status, 1);
  EXPECT_EQ(Cli("repair").status, 2);
}

TEST(CliScan, WriteProtectedCardSaysSo) {
  TempDir dir;
  Clip(dir, "card/NORMAL/2017_0125_102900_NOR_0001.AVI", Generation::kTextStream);
  const std::string exit_name = dir / "card/EVENT/2017_0125_103000_EVT_EXIT.AVI";
  test::fs::create_directories(dir / "card/EVENT");
  ASSERT_TRUE(
      fixtures::WriteInterruptedClip(exit_name, test::SmallClip(Generation::kHeaderAtoms, 30)));
  // This shows the same folder through a read-only mount, where files can be read but neither
  // repaired nor renamed. They had to be created through the writable path before this point.
  test::ReadOnlyMount ro(dir / "card", dir / "locked");
  if (!ro.mounted()) GTEST_SKIP() << "no read-only bind mount here";
  auto r = Cli("scan --json " + test::Quote(dir / "locked"));
  ASSERT_EQ(r.status, 0);
  json j = json::parse(r.out);
  EXPECT_EQ(j["clips"].size(), 2u);
  EXPECT_EQ(j["write_protected"], true);
  EXPECT_EQ(j["unrepaired"], json::array({dir / "locked/EVENT/2017_0125_103000_EVT_EXIT.AVI"}));
  auto repair =
      Cli("repair --json " + test::Quote(dir / "locked/EVENT/2017_0125_103000_EVT_EXIT.AVI"));
  EXPECT_EQ(repair.status, 1);
  EXPECT_EQ(json::parse(repair.out)["write_protected"], true);
}

// Each outcome is reported as it happened, with an exit status that says whether the file
// can now be used.
TEST(CliRepair, ReportsWhatHappened) {
  TempDir dir;
  const std::string exit_name = dir / "2017_0125_103000_NOR_EXIT.AVI";
  const std::string rcvr_name = dir / "2017_0125_103000_NOR_RCVR.AVI";
  // Writes the interrupted file anew under the same name, so each part below starts from an
  // unrepaired file whatever the part before left there.
  auto interrupted = [&](int frames) {
    ASSERT_TRUE(fixtures::WriteInterruptedClip(exit_name,
                                               test::SmallClip(Generation::kHeaderAtoms, frames)));
  };
  // Progress lines would come between the messages on a slow machine.
  auto both = [](const std::string& args) {
    // Both streams are captured together, so the exact comparisons below also show that nothing
    // else was printed on either.
    return test::Run(std::string(KAVRIN_CLI) + " " + args + " --quiet 2>&1");
  };

  interrupted(30);
  auto text = both("repair " + test::Quote(exit_name));
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "repaired (30 front and 30 rear pictures), renamed: " + rcvr_name + "\n");
  text = both("repair " + test::Quote(rcvr_name));
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "consistent already: " + rcvr_name + "\n");

  // The new name is taken: repaired all the same, under the old name, and said so.
  interrupted(30);
  auto kept = Cli("repair --json " + test::Quote(exit_name));
  EXPECT_EQ(kept.status, 0);
  json j = json::parse(kept.out);
  EXPECT_EQ(j["result"], 1);
  EXPECT_EQ(j["outcome"], "repaired");
  EXPECT_EQ(j["renamed"], false);
  EXPECT_EQ(j["path"], exit_name);
  EXPECT_EQ(j["reason"], "name kept because 2017_0125_103000_NOR_RCVR.AVI exists");
  EXPECT_EQ(j["chunks"]["front"], 30);
  text = both("repair " + test::Quote(exit_name));  // consistent now; the name is still taken
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("name kept because"), std::string::npos) << text.out;
  ::unlink(exit_name.c_str());

  // Too little to repair: untouched, with the reason, and a failing status.
  interrupted(4);
  // Four pictures are one short of the five a repair needs. The bytes are kept to be compared
  // after both the text and the JSON run.
  const Bytes before = fixtures::ReadFileBytes(exit_name);
  auto untouched = both("repair " + test::Quote(exit_name));
  EXPECT_EQ(untouched.status, 1);
  EXPECT_NE(untouched.out.find("left untouched because fewer than five readable frames"),
            std::string::npos)
      << untouched.out;
  j = json::parse(Cli("repair --json " + test::Quote(exit_name)).out);
  EXPECT_EQ(j["result"], 0);
  EXPECT_EQ(j["outcome"], "untouched");
  EXPECT_EQ(fixtures::ReadFileBytes(exit_name), before);
}

}  // namespace
}  // namespace kavrin
