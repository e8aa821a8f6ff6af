// The generator's files are what the recorder writes and what FFmpeg plays.
#include <gtest/gtest.h>

#include "library/avi_header.h"
#include "library/clip_name.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// A clip specification and the label that a failure trace prints for it.
struct Variant {
  const char* name;
  fixtures::ClipSpec spec;
};

// Builds the list anew on each call. The variants start from the same small 60-frame clip and
// differ from it in the one respect their name tells, so a failure points at its cause.
std::vector<Variant> Variants() {
  std::vector<Variant> v;
  // The change works on a local copy, so no variant inherits the settings of the one before. The
  // parameter is generic because each lambda has its own type.
  auto add = [&](const char* name, auto&& change, Generation g) {
    fixtures::ClipSpec s = test::SmallClip(g, 60);
    change(s);
    v.push_back({name, s});
  };
  auto same = [](fixtures::ClipSpec&) {};
  add("text", same, Generation::kTextStream);
  add(
      "text_identifier", [](auto& s) { s.text.identifier = true; }, Generation::kTextStream);
  add(
      "text_no_gps", [](auto& s) { s.text.gps = false; }, Generation::kTextStream);
  // Dropping the audio stream also moves the rear camera from stream 2 to stream 1, which the
  // decoding test has to follow.
  add(
      "text_no_audio", [](auto& s) { s.audio_rate = 0; }, Generation::kTextStream);
  add(
      "text_25fps", [](auto& s) { s.fps = 25; }, Generation::kTextStream);
  add(
      "text_road", [](auto& s) { s.road_scene = true, s.width = 96, s.height = 64; },
      Generation::kTextStream);
  add("atoms", same, Generation::kHeaderAtoms);
  add(
      "atoms_no_audio", [](auto& s) { s.audio_rate = 0; }, Generation::kHeaderAtoms);
  // 95 frames are three rounds of 30 and five more, so the clip does not end on a whole round.
  add(
      "atoms_repeated", [](auto& s) { s.frames = 95, s.distinct_frames = 30; },
      Generation::kHeaderAtoms);
  add(
      "atoms_road", [](auto& s) { s.road_scene = true, s.width = 96, s.height = 64; },
      Generation::kHeaderAtoms);
  return v;
}

// Three counts must agree for each camera: the frames asked for, the length in the stream header,
// and what FFmpeg decodes.
TEST(GeneratedFiles, FfmpegDecodesBothCamerasOfEveryCompleteAvi) {
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    TempDir dir;
    std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
    std::string error;
    ASSERT_TRUE(fixtures::WriteClip(p, v.spec, &error)) << error;
    Bytes b = fixtures::ReadFileBytes(p);
    const int front_len = static_cast<int>(test::U32At(b, test::StrhData(b, 0) + 32));
    const int rear_strh = v.spec.audio_rate > 0 ? 2 : 1;
    const int rear_len = static_cast<int>(test::U32At(b, test::StrhData(b, rear_strh) + 32));
    EXPECT_EQ(front_len, v.spec.frames);
    EXPECT_EQ(rear_len, v.spec.frames);
    auto frames = test::FfprobeVideoFrames(p);
    ASSERT_EQ(frames.size(), 2u);
    // Each pair is stream index and decoded frames, so this also fixes where the cameras sit in
    // the file.
    EXPECT_EQ(frames[0], std::make_pair(0, front_len));
    EXPECT_EQ(frames[1], std::make_pair(rear_strh, rear_len));

    HeaderInfo h;
    ASSERT_EQ(ReadClipHeader(p, CONTAINER_AVI, &h), HDR_OK);
    EXPECT_EQ(h.total_frames, v.spec.frames);
    EXPECT_EQ(h.header_telemetry, v.spec.generation == Generation::kHeaderAtoms ? 1 : 0);
  }
}

// Walks the movi chunks of one clip per generation and compares them with the telemetry plan
// computed from the same specification.
TEST(GeneratedFiles, RecorderLayoutOfTheChunks) {
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    TempDir dir;
    fixtures::ClipSpec spec = test::SmallClip(g, 60);
    std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
    ASSERT_TRUE(fixtures::WriteClip(p, spec));
    Bytes b = fixtures::ReadFileBytes(p);
    const bool atoms = g == Generation::kHeaderAtoms;
    const fixtures::ClipTelemetryPlan plan = fixtures::PlanTelemetry(spec);
    int frame = 0, keys = 0, lines = 0;
    for (const test::DataChunk& c : test::MoviChunks(b)) {
      // Skips the chunk's own header, a four-character id and a four-byte size.
      const std::uint8_t* d = b.data() + c.at + 8;
      if (c.id == "00dc" || c.id == "02dc") {
        if (atoms) {
          // Header-atom clips use the four-byte start code and text-stream clips the three-byte
          // one, so the byte that marks a key frame is at index 4 here and 3 below.
          ASSERT_TRUE(d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
          keys += d[4] == 0x67;
        } else {
          ASSERT_TRUE(d[0] == 0 && d[1] == 0 && d[2] == 1);
          keys += d[3] == 0x67;
        }
        // Only front chunks advance the count, giving 60 and not 120, while key frames are counted
        // for both cameras.
        frame += c.id == "00dc";
      } else if (c.id == "03tx") {
        ASSERT_FALSE(atoms);
        // Building the string from a pointer stops at the first NUL, so padding after the line is
        // not compared.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)),
                  plan.text_lines[static_cast<size_t>(lines)]);
        ++lines;
      }
    }
    EXPECT_EQ(frame, 60);
    EXPECT_EQ(keys, 2 * 2);  // one per second and camera
    EXPECT_EQ(lines, atoms ? 0 : 60);
    std::string text(b.begin(), b.end());
    EXPECT_EQ(text.find("strd") != std::string::npos, atoms);
    if (atoms) {
      // "GPSR" then "SENS", big-endian sizes.
      std::size_t gpsr = text.find("GPSR");
      ASSERT_NE(gpsr, std::string::npos);
      // The size field stands just before the type and counts the whole atom. From one type,
      // adding the size therefore lands on the next atom's type.
      std::uint32_t size = Be32(b.data() + gpsr - 4);
      EXPECT_EQ(text.compare(gpsr + size, 4, "SENS"), 0);
      // The SENS size is its 8-byte header plus three 4-byte floats per sample: 20 samples give
      // 248.
      EXPECT_EQ(Be32(b.data() + gpsr + size - 4), 8 + 12 * plan.sensor.size());
      // Every header chunk has an even size, as the recorder writes them.
      std::size_t strd = text.find("strd");
      EXPECT_EQ(test::U32At(b, strd + 4) % 2, 0u);
      // Byte 48 is the frame total in the main AVI header. It counts both cameras, 60 + 60,
      // although each stream header says 60.
      EXPECT_EQ(test::U32At(b, 48), 120u);
    }
  }
}

// A MOV recording is two files, so each must decode on its own with a single video stream and
// carry its own telemetry atoms.
TEST(GeneratedFiles, MovIsReadableAndCarriesItsAtoms) {
  TempDir dir;
  fixtures::MovSpec spec;
  spec.clip.width = 32;
  spec.clip.height = 32;
  spec.clip.frames = 40;
  std::string front, rear;
  std::string error;
  ASSERT_TRUE(fixtures::WriteMovPair(dir.path(), spec, "EVT", &front, &rear, &error)) << error;
  EXPECT_EQ(FileNameOf(front), "2017_0125_103000_EVT_00001.MOV");
  EXPECT_EQ(FileNameOf(rear), "2017_0125_103000_EVT_00002.MOV");
  for (const std::string& p : {front, rear}) {
    auto frames = test::FfprobeVideoFrames(p);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].second, 40);
    std::string text;
    for (auto c : fixtures::ReadFileBytes(p)) text.push_back(static_cast<char>(c));
    EXPECT_NE(text.find("GPSR"), std::string::npos);
    EXPECT_NE(text.find("SENS"), std::string::npos);
    EXPECT_NE(text.find("mhlr"), std::string::npos);
  }
}

// Sizes and counts that can only be known at the end of a recording must still be zero, and the
// file must stop at exactly the requested byte.
TEST(GeneratedFiles, InterruptedFileLooksLikeAPowerLoss) {
  TempDir dir;
  std::string p = dir / "2017_0125_103000_NOR_EXIT.AVI";
  ASSERT_TRUE(
      fixtures::WriteInterruptedClip(p, test::SmallClip(Generation::kTextStream, 30), 9001));
  Bytes b = fixtures::ReadFileBytes(p);
  EXPECT_EQ(b.size(), 9001u);
  // In order these are the RIFF size, the main header's frame total, the front stream's length and
  // the size of the movi list.
  EXPECT_EQ(test::U32At(b, 4), 0u);
  EXPECT_EQ(test::U32At(b, 48), 0u);
  EXPECT_EQ(test::U32At(b, test::StrhData(b, 0) + 32), 0u);
  EXPECT_EQ(test::U32At(b, test::MoviData(b) - 8), 0u);
  std::string text(b.begin(), b.end());
  // The index follows the movi data in an AVI, so a recording that never finished has none.
  EXPECT_EQ(text.find("idx1"), std::string::npos);
}

}  // namespace
}  // namespace kavrin
