// File names of every kind through kavrin-cli: JSON that parses, XML that xmllint accepts,
// text without raw terminal controls, and the escaped names read back to the real bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/name_text.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using cli::DisplayName;
using cli::JsonName;
using cli::UnescapeName;
using fixtures::Generation;
using nlohmann::json;
using test::TempDir;

using test::Cli;

// Records a failure but cannot stop the calling test, because it returns a value. The comparison
// in the caller then usually fails as well.
std::string Unescaped(const std::string& text) {
  std::string name;
  EXPECT_TRUE(UnescapeName(text, &name)) << text;
  return name;
}

// JsonName escapes backslashes, bytes that are not valid UTF-8 and U+FFFE, and leaves control
// characters to the JSON writer. DisplayName escapes the control characters too. Both must lead
// back to the same bytes through UnescapeName, which works only because the backslash itself is
// escaped.
TEST(NameText, EscapedFormsAndTheWayBack) {
  // Each row holds the raw name and its two escaped forms. The row with a zero byte gives its
  // length, as a plain literal would end at that byte.
  struct {
    std::string name, json, display;
  } cases[] = {
      {"plain.AVI", "plain.AVI", "plain.AVI"},
      {"한글 名前.AVI", "한글 名前.AVI", "한글 名前.AVI"},
      {"a\\b", "a\\x5Cb", "a\\x5Cb"},
      {"bad\xff\xfe", "bad\\xFF\\xFE", "bad\\xFF\\xFE"},
      {"\xc3(", "\\xC3(", "\\xC3("},                                         // cut sequence
      {"\xc0\xaf", "\\xC0\\xAF", "\\xC0\\xAF"},                              // overlong "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},                // surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xe2\x82", "\\xE2\\x82", "\\xE2\\x82"},  // ends inside a sequence
      {"\x1b]0;pwned\x07", "\x1b]0;pwned\x07", "\\x1B]0;pwned\\x07"},
      {"tab\tnl\n\x7f", "tab\tnl\n\x7f", "tab\\x09nl\\x0A\\x7F"},
      {"c1\xc2\x9b", "c1\xc2\x9b", "c1\\xC2\\x9B"},               // CSI as a character
      {"nc\xef\xbf\xbe", "nc\xef\xbf\xbe", "nc\\xEF\\xBF\\xBE"},  // U+FFFE
      {std::string("nul\0x", 5), std::string("nul\0x", 5), "nul\\x00x"},
      {"\\x41", "\\x5Cx41", "\\x5Cx41"},  // an escape-like name stays apart from "A"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JsonName(c.name), c.json) << c.display;
    EXPECT_EQ(DisplayName(c.name), c.display);
    EXPECT_EQ(Unescaped(JsonName(c.name)), c.name) << c.display;
    EXPECT_EQ(Unescaped(DisplayName(c.name)), c.name) << c.display;
    // The JSON library throws when it writes a string that is not valid UTF-8, so this proves that
    // the escaping is complete enough for it.
    EXPECT_NO_THROW((void)json(JsonName(c.name)).dump()) << c.display;
  }
  // Broken escapes are refused and not copied through: a lone backslash, no digits, one digit, a
  // digit that is not hexadecimal, and a letter other than "x".
  std::string out;
  for (const char* bad : {"\\", "\\x", "\\x4", "\\xG0", "\\y41"})
    EXPECT_FALSE(UnescapeName(bad, &out)) << bad;
}

// No byte of a terminal control sequence reaches the text output raw.
void ExpectNoControls(const std::string& text, const std::string& what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and count as below 0x20.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Line ends belong to the output itself. A newline inside a name is therefore not noticed
    // here.
    if (c == '\n') continue;
    EXPECT_FALSE(c < 0x20 || c == 0x7f) << what << ": byte " << int(c) << " at " << i;
    // The controls U+0080 to U+009F are written in UTF-8 as 0xC2 and a byte below 0xA0. So C2 9B
    // fails, while C2 A9, a printable sign, passes.
    if (c == 0xc2 && i + 1 < text.size()) {
      EXPECT_FALSE(static_cast<unsigned char>(text[i + 1]) < 0xa0) << what << ": C1 at " << i;
    }
  }
}

// The exit status decides. The error output is merged in so that a failure can show the parser's
// own message.
bool XmllintAccepts(const std::string& path, std::string* report) {
  auto r = test::Run("xmllint --noout " + test::Quote(path) + " 2>&1");
  *report = r.out;
  return r.status == 0;
}

// Gives each test a folder with two clips. The tests pair names_[i] with the i-th clip of a scan,
// so the names must be added in the order of their start times.
class HostileNames : public ::testing::Test {
 protected:
  // A folder whose name is not UTF-8, and clips whose suffix carries a byte outside UTF-8,
  // an escape character, a backslash, "<&" and a C1 control written as UTF-8.
  void SetUp() override {
    folder_ = dir_.Mkdir("card\xff\xc3(" + std::string("\x1b[31m"));
    const fixtures::StartTime t{2017, 1, 25, 10, 30, 0};
    for (const std::string& suffix : {std::string("\xff\x1b\\1"), std::string("<&\xc2\x9b")}) {
      fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 60);
      spec.drive_offset = 30;
      spec.start = t;
      // The list is still empty for the first clip, so the clips start at 10:30 and 10:31 and sort
      // in that order.
      spec.start.minute += static_cast<int>(names_.size());
      names_.push_back(fixtures::ClipFileName(spec.start, "NOR", suffix));
      // Both suffixes are 4 bytes long, like the usual "0001", so the names keep the normal length
      // of 29 bytes.
      EXPECT_EQ(names_.back().size(), 29u);
      EXPECT_TRUE(fixtures::WriteClip(folder_ + "/" + names_.back(), spec));
    }
  }
  TempDir dir_;
  std::string folder_;
  std::vector<std::string> names_;
};

TEST_F(HostileNames, ScanJsonCarriesTheNamesBack) {
  auto r = Cli("scan --json " + test::Quote(folder_));
  ASSERT_EQ(r.status, 0) << r.out;
  // Parsing throws on malformed JSON, so raw bytes of the names in the output would already fail
  // here.
  const json j = json::parse(r.out);
  ASSERT_EQ(j["clips"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Unescaped(j["clips"][i]["front_path"]), folder_ + "/" + names_[i]);
    std::string lower = names_[i];
    // Lowers ASCII letters only. Bytes outside ASCII must stay as they are, or the expected key
    // would no longer match.
    for (char& c : lower) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    // The key is the lowered file name followed by the full path in its original case.
    EXPECT_EQ(Unescaped(j["clips"][i]["key"]), lower + folder_ + "/" + names_[i]);
  }
  auto text = Cli("scan " + test::Quote(folder_));
  ASSERT_EQ(text.status, 0);
  ExpectNoControls(text.out, "scan");
  // The text form must still show the name, in escaped form. Leaving it out would pass the check
  // above.
  EXPECT_NE(text.out.find(DisplayName(folder_ + "/" + names_[0])), std::string::npos);
}

TEST_F(HostileNames, EveryJsonCommandAnswers) {
  const std::string clip = folder_ + "/" + names_[0];
  auto header = Cli("header --json " + test::Quote(clip));
  ASSERT_EQ(header.status, 0);
  EXPECT_EQ(Unescaped(json::parse(header.out)["path"]), clip);

  auto telemetry = Cli("telemetry --json " + test::Quote(clip));
  ASSERT_EQ(telemetry.status, 0);
  const json t = json::parse(telemetry.out);
  EXPECT_EQ(Unescaped(t["front_path"]), clip);
  EXPECT_EQ(t["fixes"].size(), 2u);

  // An interrupted clip in the same folder: repaired, renamed, and reported.
  const std::string exit_clip = folder_ + "/2017_0125_110000_MAN_EXIT.AVI";
  ASSERT_TRUE(fixtures::WriteInterruptedClip(exit_clip,
                                             test::SmallClip(Generation::kHeaderAtoms, 30), 15001));
  auto repair = Cli("repair --json " + test::Quote(exit_clip));
  ASSERT_EQ(repair.status, 0) << repair.out;
  const json rj = json::parse(repair.out);
  EXPECT_EQ(rj["renamed"], true);
  EXPECT_EQ(Unescaped(rj["path"]), folder_ + "/2017_0125_110000_MAN_RCVR.AVI");
  // The unescaped path has to open the real file, which shows that a script can use the JSON
  // output directly.
  EXPECT_TRUE(test::Exists(Unescaped(rj["path"])));

  // The clip is a finished recording, so the repair command must also succeed when there is
  // nothing to repair.
  for (const char* command : {"header", "telemetry", "repair"}) {
    auto text = Cli(std::string(command) + " " + test::Quote(clip));
    EXPECT_EQ(text.status, 0) << command;
    ExpectNoControls(text.out, command);
  }
  // The path carries a sequence that would clear a terminal. Error output is merged in, because
  // the message repeats the path and must escape it too.
  auto missing = test::Run(std::string(KAVRIN_CLI) + " telemetry " +
                           test::Quote(folder_ + "/\x1b[2Jmissing.AVI") + " 2>&1");
  EXPECT_EQ(missing.status, 1);
  ExpectNoControls(missing.out, "error message");
}

TEST_F(HostileNames, ExportsAreValidXml) {
  for (const char* format : {"kml", "gpx"}) {
    // Written outside the scanned folder, so the export never mixes with its own input.
    const std::string out = dir_ / (std::string("out.") + format);
    auto r = Cli(std::string("export --format ") + format + " -o " + test::Quote(out) + " " +
                 test::Quote(folder_));
    ASSERT_EQ(r.status, 0) << format;
    std::string report;
    EXPECT_TRUE(XmllintAccepts(out, &report)) << format << ": " << report;
    // A second reader that knows the format itself, since well-formed XML can still be a useless
    // track file.
    auto babel = test::Run(std::string("gpsbabel -i ") + format + " -f " + test::Quote(out) +
                           " -o csv -F - 2>&1");
    EXPECT_EQ(babel.status, 0) << format << ": " << babel.out;
    // The track names read back to the file names.
    auto names = test::Run("xmllint --xpath '//*[local-name()=\"name\"]/text()' " +
                           test::Quote(out) + " 2>/dev/null");
    for (const std::string& n : names_) {
      std::string escaped = DisplayName(n);
      std::string in_xml;
      // Builds the form the name has inside XML. The second suffix, shown as "<&\xC2\x9B", becomes
      // "&lt;&amp;\xC2\x9B".
      for (char c : escaped) in_xml += c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c);
      EXPECT_NE(names.out.find(in_xml), std::string::npos) << format << ": " << names.out;
    }
  }
  auto csv = Cli("export --format csv " + test::Quote(folder_));
  ASSERT_EQ(csv.status, 0);
  ExpectNoControls(csv.out, "csv");
  // CSV needs no XML escapes, so "<" and "&" stay as they are in the name field.
  EXPECT_NE(csv.out.find(DisplayName(names_[1]) + ",0,"), std::string::npos);
}

// A GPS status byte of 0x80 or more is written as a number, never as a broken string.
TEST(CliTelemetryBytes, StatusBytesAsNumbers) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 60);
  fixtures::ClipTelemetryPlan plan = fixtures::PlanTelemetry(spec);
  ASSERT_EQ(plan.rmc.size(), 2u);
  // One byte that is not valid UTF-8 on its own, and one that is a terminal control.
  const unsigned char statuses[] = {0x80, 0x1b};
  for (std::size_t i = 0; i < 2; ++i) {
    std::string& s = plan.rmc[i];
    // Finds the second comma and steps past it. In "$GPRMC,103000.00,A" the commas are at 6 and
    // 16, so the status is at 17.
    const std::size_t field = s.find(',', s.find(',') + 1) + 1;  // after the time
    ASSERT_EQ(s[field], 'A');
    s[field] = static_cast<char>(statuses[i]);
  }
  // Built after the sentences were changed, so that the clip carries the altered bytes.
  spec.strd_payload = fixtures::HeaderAtoms(plan.rmc, plan.sensor);
  const std::string clip = dir / "2017_0125_103000_NOR_0001.AVI";
  ASSERT_TRUE(fixtures::WriteClip(clip, spec));
  auto r = Cli("telemetry --json " + test::Quote(clip));
  ASSERT_EQ(r.status, 0) << r.out;
  const json j = json::parse(r.out);
  ASSERT_EQ(j["fixes"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The text field is null for such a byte, and the number field gives 128 and 27.
    EXPECT_TRUE(j["fixes"][i]["status"].is_null());
    EXPECT_EQ(j["fixes"][i]["status_byte"], statuses[i]);
  }
  auto text = Cli("telemetry " + test::Quote(clip));
  ASSERT_EQ(text.status, 0);
  ExpectNoControls(text.out, "telemetry text");
  // The text output shows the byte in the same escaped form as names.
  EXPECT_NE(text.out.find(" \\x80 rmc=1"), std::string::npos) << text.out;
}

}  // namespace
}  // namespace kavrin
