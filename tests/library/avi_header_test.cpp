/*
 * Checks what ReadClipHeader reports for AVI files: the picture total, the rate and length of each
 * camera's stream, where the telemetry sits, and a result code. Most tests write a small clip with
 * the fixture writer, patch single header fields or cut the bytes, write them back and read the
 * header again. The patched offsets follow the AVI layout, so they hold only while the writer
 * keeps its order of chunks. The reader may rename a file, so tests that use such names must go on
 * with the path it hands back.
 */
#include "library/avi_header.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>

#include "library/clip_name.h"
#include "library/telemetry.h"
#include "tests/fixtures/avi_writer.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// `path` is taken by value because ReadClipHeader can change it when it renames the file. The
// caller's string stays as it was, and the new name comes back only through `path_after`.
int Read(std::string path, HeaderInfo* info, std::string* path_after = nullptr,
         int container = CONTAINER_AVI) {
  int r = ReadClipHeader(path, container, info);
  if (path_after) *path_after = path;
  return r;
}

// Returns the path even when writing failed, since ASSERT cannot be used in a function that
// returns a value. The failure is recorded and the reading that follows will fail as well.
std::string Write(const TempDir& dir, const std::string& name, const fixtures::ClipSpec& spec) {
  std::string p = dir / name;
  std::string error;
  EXPECT_TRUE(fixtures::WriteClip(p, spec, &error)) << error;
  return p;
}

// `index` counts the streams of the whole file, so the second camera is stream 2 in these clips
// and not 1.
void ExpectStream(const VideoStreamEntry& e, int index, int frames, int rate) {
  EXPECT_EQ(e.stream_index, index);
  EXPECT_EQ(e.frame_count, frames);
  EXPECT_EQ(e.frame_rate, rate);
}

TEST(ReadClipHeader, TextStreamClip) {
  TempDir dir;
  std::string p =
      Write(dir, "2017_0125_103000_NOR_0001.AVI", test::SmallClip(Generation::kTextStream));
  HeaderInfo h;
  ASSERT_EQ(Read(p, &h), HDR_OK);
  EXPECT_EQ(h.total_frames, 45);
  EXPECT_EQ(h.video_stream_count, 2);
  ExpectStream(h.video_streams[0], 0, -1, 30);  // equal to the total: -1
  ExpectStream(h.video_streams[1], 2, -1, 30);
  EXPECT_EQ(h.text_stream_index, 3);
  EXPECT_EQ(h.header_telemetry, 0);
}

TEST(ReadClipHeader, HeaderAtomClipHalvesTheTotalOfBothStreams) {
  TempDir dir;
  std::string p =
      Write(dir, "2017_0125_103000_NOR_0001.AVI", test::SmallClip(Generation::kHeaderAtoms));
  Bytes b = fixtures::ReadFileBytes(p);
  // The field is at byte 48: 12 bytes of RIFF header, 12 of the hdrl list header, 8 of the avih
  // chunk header, then 16 into its data. The check makes sure the clip has the doubled total, or
  // the halving would go untested.
  ASSERT_EQ(test::U32At(b, 48), 90u);  // dwTotalFrames counts both cameras
  HeaderInfo h;
  ASSERT_EQ(Read(p, &h), HDR_OK);
  // 90 pictures over two cameras give 45 each. Without the halving, the total would not match the
  // length of either stream.
  EXPECT_EQ(h.total_frames, 45);
  ExpectStream(h.video_streams[0], 0, -1, 30);
  ExpectStream(h.video_streams[1], 2, -1, 30);
  EXPECT_EQ(h.text_stream_index, -1);
  EXPECT_EQ(h.header_telemetry, 1);
}

TEST(ReadClipHeader, StreamLengthsAndRatesFromTheStreamHeaders) {
  TempDir dir;
  fixtures::ClipSpec s = test::SmallClip(Generation::kTextStream);
  // 25 differs from the default rate of 30, so a rate that was really read can be told from one
  // that was filled in.
  s.fps = 25;
  std::string p = Write(dir, "2017_0125_103000_NOR_0001.AVI", s);
  Bytes b = fixtures::ReadFileBytes(p);
  std::size_t rear = test::StrhData(b, 2);
  // The stream length is 32 bytes into the stream header. With 44 against a total of 45 the rear
  // gets its own count, while the front, still equal to the total, stays at -1.
  test::SetU32(b, rear + 32, 44);  // rear length differs from the total
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  HeaderInfo h;
  ASSERT_EQ(Read(p, &h), HDR_OK);
  ExpectStream(h.video_streams[0], 0, -1, 25);
  ExpectStream(h.video_streams[1], 2, 44, 25);

  // The rate is dwRate divided by dwScale, so a scale of 0 gives nothing to divide by. The reader
  // must fall back to 30, even though this file was written at 25.
  test::SetU32(b, test::StrhData(b, 0) + 20, 0);  // dwScale 0
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  ASSERT_EQ(Read(p, &h), HDR_OK);
  EXPECT_EQ(h.video_streams[0].frame_rate, 30);
}

TEST(ReadClipHeader, NoFrameCountGivesTheRecorderDefaults) {
  // A total of 1 is treated like 0, as no count at all.
  for (std::uint32_t total : {0u, 1u}) {
    TempDir dir;
    fixtures::ClipSpec s = test::SmallClip(Generation::kTextStream);
    s.fps = 25;
    std::string p = Write(dir, "2017_0125_103000_NOR_0001.AVI", s);
    Bytes b = fixtures::ReadFileBytes(p);
    test::SetU32(b, 48, total);
    ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
    HeaderInfo h;
    // HDR_NO_COUNT is a usable result: the streams and the text index are still filled in, and
    // only the total is a default.
    ASSERT_EQ(Read(p, &h), HDR_NO_COUNT) << total;
    EXPECT_EQ(h.total_frames, 1800);
    EXPECT_EQ(h.video_stream_count, 2);
    EXPECT_EQ(h.text_stream_index, 3);
    // Only the total was patched and the stream headers still hold their lengths, yet both streams
    // report -1, meaning they follow the default total.
    ExpectStream(h.video_streams[0], 0, -1, 25);  // the rate read is kept
    ExpectStream(h.video_streams[1], 2, -1, 25);
  }
}

TEST(ReadClipHeader, UnusedStreamLengthsGiveDefaultRates) {
  TempDir dir;
  std::string p =
      Write(dir, "2017_0125_103000_NOR_0001.AVI", test::SmallClip(Generation::kTextStream));
  Bytes b = fixtures::ReadFileBytes(p);
  test::SetU32(b, 48, 0);
  // Had this rate been used, the front would not come out at 30. The default shows that a stream
  // with length 0 has its rate ignored too.
  test::SetU32(b, test::StrhData(b, 0) + 24, 15);  // dwRate, ignored: dwLength is 0
  test::SetU32(b, test::StrhData(b, 0) + 32, 0);
  test::SetU32(b, test::StrhData(b, 2) + 32, 0);
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  HeaderInfo h;
  ASSERT_EQ(Read(p, &h), HDR_NO_COUNT);
  ExpectStream(h.video_streams[0], 0, -1, 30);
  ExpectStream(h.video_streams[1], 2, -1, 30);
}

// Audio chunks ahead of the chunk that marks the file: five are tolerated, six are not.
TEST(ReadClipHeader, AudioChunksBeforeTheMark) {
  // Both ways of carrying telemetry are tried with 5 and with 6 sound chunks, so the limit is
  // pinned from both sides in each.
  for (bool atoms : {false, true}) {
    for (int audio_first : {5, 6}) {
      TempDir dir;
      std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
      fixtures::AviLayout layout;
      layout.header_atoms = atoms;
      layout.text_stream = !atoms;
      layout.strd_payload = fixtures::HeaderAtoms({}, {});
      fixtures::AviWriter w;
      ASSERT_TRUE(w.Open(p, layout));
      // The chunks only need to exist, because the header reader does not decode them. A few bytes
      // stand in for a picture and silence for the sound.
      Bytes pcm(320, 0), frame = {0, 0, 0, 1, 0x67, 0};
      for (int i = 0; i < audio_first; ++i) ASSERT_TRUE(w.AddAudio(pcm));
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.AddVideo(w.streams().front, frame, true));
        ASSERT_TRUE(w.AddVideo(w.streams().rear, frame, true));
        // Text chunks are written only in the variant that declares a text stream.
        if (!atoms) {
          ASSERT_TRUE(w.AddText(Bytes{'x', 0}));
        }
      }
      ASSERT_TRUE(w.Finish(true));
      HeaderInfo h;
      // The message names the variant and the number of sound chunks, since one failing
      // combination out of four would otherwise be hard to tell apart.
      EXPECT_EQ(Read(p, &h), audio_first > 5 ? HDR_UNUSABLE : HDR_OK)
          << (atoms ? "strd " : "text ") << audio_first;
    }
  }
}

TEST(ReadClipHeader, OrdinaryAviWithoutTelemetryIsUnusable) {
  TempDir dir;
  std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
  fixtures::AviLayout layout;
  // With neither a text stream nor header atoms, nothing shows that the file has telemetry, even
  // though it has two cameras and is otherwise well formed.
  layout.text_stream = false;
  fixtures::AviWriter w;
  ASSERT_TRUE(w.Open(p, layout));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.AddVideo(w.streams().front, Bytes{0, 0, 1, 0x65}, true));
    ASSERT_TRUE(w.AddVideo(w.streams().rear, Bytes{0, 0, 1, 0x65}, true));
  }
  ASSERT_TRUE(w.Finish(true));
  HeaderInfo h;
  EXPECT_EQ(Read(p, &h), HDR_UNUSABLE);

  // The same from another program.
  std::string other = dir / "2017_0125_103100_NOR_0001.AVI";
  // ffmpeg writes a proper AVI with its own choice of chunks, so the refusal does not depend on
  // quirks of the fixture writer. The command must be on the PATH.
  ASSERT_EQ(test::Run("ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 20 "
                      "-c:v mpeg4 -y " +
                      test::Quote(other))
                .status,
            0);
  EXPECT_EQ(Read(other, &h), HDR_UNUSABLE);
}

TEST(ReadClipHeader, MovGetsTheDefaultCount) {
  TempDir dir;
  std::string p = dir / "2017_0125_103000_NOR_00001.MOV";
  // Three meaningless bytes are enough: for this container the result is the default total of
  // 1800, whatever the content.
  ASSERT_TRUE(fixtures::WriteFileBytes(p, Bytes{1, 2, 3}));
  HeaderInfo h;
  EXPECT_EQ(Read(p, &h, nullptr, CONTAINER_MOV), HDR_NO_COUNT);
  EXPECT_EQ(h.total_frames, 1800);
}

TEST(ReadClipHeader, FilesThatAreNotClips) {
  TempDir dir;
  Bytes good =
      fixtures::ReadFileBytes(Write(dir, "good.AVI", test::SmallClip(Generation::kTextStream, 12)));
  // Each variant changes one thing in a good file: byte 3 spoils the RIFF mark, and the four bytes
  // at offset 4 are the RIFF size.
  Bytes rifx = good;
  rifx[3] = 'X';
  Bytes empty_riff = good;
  test::SetU32(empty_riff, 4, 0);
  // A zero size after a proper RIFF mark has a code of its own. The last case has a size of 1 but
  // ends after 8 bytes, before any form type, and counts as not RIFF.
  struct {
    const char* name;
    Bytes bytes;
    int result;
  } cases[] = {
      {"empty", {}, HDR_NOT_RIFF},
      {"three bytes", {'R', 'I', 'F'}, HDR_NOT_RIFF},
      {"RIFX", rifx, HDR_NOT_RIFF},
      {"RIFF size 0", empty_riff, HDR_EMPTY},
      {"RIFF only", {'R', 'I', 'F', 'F', 1, 0, 0, 0}, HDR_NOT_RIFF},
  };
  for (const auto& c : cases) {
    std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
    ASSERT_TRUE(fixtures::WriteFileBytes(p, c.bytes));
    HeaderInfo h;
    EXPECT_EQ(Read(p, &h), c.result) << c.name;
  }
  HeaderInfo h;
  EXPECT_EQ(Read(dir / "missing_NOR_0001.AVI", &h), HDR_OPEN_FAILED);
  // A folder with a clip's name can exist on a card. It must be refused like a file that cannot be
  // opened.
  EXPECT_EQ(Read(dir.Mkdir("2017_0125_103000_NOR_0002.AVI"), &h), HDR_OPEN_FAILED);
  std::string fifo = dir / "2017_0125_103000_NOR_0003.AVI";
  // Opening a FIFO for reading normally blocks until someone writes to it, so a plain open in the
  // reader would hang this test and, in use, the listing.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Read(fifo, &h), HDR_OPEN_FAILED);  // and does not wait for a writer
}

TEST(ReadClipHeader, HugeHeaderChunkEndsTheWalkWithTheDiagnostic) {
  TempDir dir;
  // The hdrl list has 68 bytes: 4 for its type, 8 for the avih chunk header and 56 for its data.
  // The JUNK chunk therefore follows the list instead of lying in it.
  Bytes b = {'R', 'I', 'F', 'F', 0,   0,   0,   0,   'A', 'V', 'I', ' ', 'L', 'I', 'S', 'T',
             68,  0,   0,   0,   'h', 'd', 'r', 'l', 'a', 'v', 'i', 'h', 56,  0,   0,   0};
  b.resize(b.size() + 56, 0);
  // A total of 100 rules out that the file is turned down for lack of a picture count.
  test::SetU32(b, 48, 100);
  for (char c : std::string("JUNK")) b.push_back(static_cast<std::uint8_t>(c));
  // The bytes are little-endian, so they read 0x001E8480. The chunk claims 2,000,000 bytes while
  // only 64 follow.
  for (std::uint8_t c : {0x80, 0x84, 0x1E, 0x00}) b.push_back(c);  // 2,000,000
  b.resize(b.size() + 64, 0);
  // The RIFF size leaves out its own 8-byte header: the file has 160 bytes, so 152 is stored. Only
  // the JUNK size is out of proportion.
  test::SetU32(b, 4, static_cast<std::uint32_t>(b.size() - 8));
  std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  HeaderInfo h;
  testing::internal::CaptureStdout();
  int r = Read(p, &h);
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r, HDR_UNUSABLE);
  EXPECT_EQ(out,
            "Something went wrong during header parsing, I will ignore it and try to continue "
            "anyway.\n");
}

TEST(ReadClipHeader, UnknownStreamTypeIsReported) {
  TempDir dir;
  std::string p =
      Write(dir, "2017_0125_103000_NOR_0001.AVI", test::SmallClip(Generation::kTextStream));
  Bytes b = fixtures::ReadFileBytes(p);
  std::size_t text = test::StrhData(b, 3);
  // The type is read as a little-endian number, so the letters abcd, 61 62 63 64 in hex, are
  // printed as 64636261. The message is compared exactly, including the space and line ending.
  b[text] = 'a', b[text + 1] = 'b', b[text + 2] = 'c', b[text + 3] = 'd';
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  HeaderInfo h;
  testing::internal::CaptureStdout();
  int r = Read(p, &h);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknow stream type 64636261 \r\n");
  EXPECT_EQ(r, HDR_UNUSABLE);  // no text stream is declared any more
}

// A consistent "_EXIT" file is one whose repair was stopped before its rename: the reader
// finishes the name and leaves the content alone.
TEST(ReadClipHeader, ConsistentInterruptedFileGetsItsRepairedName) {
  TempDir dir;
  // The name ends in EXIT while the content is complete, which is the state this test needs.
  std::string p =
      Write(dir, "2017_0125_103000_NOR_EXIT.AVI", test::SmallClip(Generation::kHeaderAtoms));
  Bytes before = fixtures::ReadFileBytes(p);
  HeaderInfo h;
  std::string after;
  ASSERT_EQ(Read(p, &h, &after), HDR_OK);
  // The new path comes back through the argument. A caller that kept the old one would look for a
  // file that is no longer there.
  EXPECT_EQ(after, dir / "2017_0125_103000_NOR_RCVR.AVI");
  EXPECT_FALSE(test::Exists(p));
  EXPECT_EQ(fixtures::ReadFileBytes(after), before);
}

// 1080p at a low quantiser: the first key frame alone is over a megabyte. The clip is listed
// and its telemetry after that frame is read.
TEST(ReadClipHeader, KeyFramesOverAMegabyte) {
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    SCOPED_TRACE(g == Generation::kTextStream ? "text stream" : "header atoms");
    TempDir dir;
    fixtures::ClipSpec spec = test::SmallClip(g, 3);
    spec.width = 1920;
    spec.height = 1080;
    // This setting makes the pictures large, and the assertion on the first chunk confirms it. If
    // the encoder ever produced smaller ones, the test would stop instead of passing without its
    // subject.
    spec.quality = 0;
    std::string p = Write(dir, "2017_0125_103000_NOR_0001.AVI", spec);
    const Bytes b = fixtures::ReadFileBytes(p);
    ASSERT_GT(test::MoviChunks(b).at(0).size, 1000000u) << "the fixture shows no large frame";
    HeaderInfo h;
    testing::internal::CaptureStdout();
    const int r = Read(p, &h);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(r, HDR_OK);
    // A large picture is normal content, so the message about trouble in header parsing must not
    // appear.
    EXPECT_EQ(said, "");
    EXPECT_EQ(h.total_frames, 3);
    if (g == Generation::kTextStream) {
      ClipTelemetry t;
      // The telemetry loader takes the picture total and the text stream number from the header
      // result, so these are set before it runs.
      t.total_frames = h.total_frames;
      t.text_stream_index = h.text_stream_index;
      LoadAviTelemetry(t, p);
      // There is one g reading for each of the 3 pictures but a single position, as the clip lasts
      // only a fraction of a second.
      EXPECT_EQ(t.g_count, 3);
      EXPECT_EQ(t.gps_count, 1);
    }
  }
}

// A complete clip cut short (half copied off the card, or cut by a tool): its headers still
// promise every picture, the list follows the pictures whose chunks are whole.
TEST(ReadClipHeader, ClipCutShortCountsThePicturesItHolds) {
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    SCOPED_TRACE(g == Generation::kTextStream ? "text stream" : "header atoms");
    TempDir dir;
    const std::string whole = Write(dir, "whole.AVI", test::SmallClip(g, 60));
    const Bytes b = fixtures::ReadFileBytes(whole);
    const std::vector<test::DataChunk> chunks = test::MoviChunks(b);
    // Picture chunks are "00dc" (front) and "02dc" (rear); text and sound chunks are others.
    auto pictures_before = [&](std::size_t cut, const char* id) {
      // A chunk has 8 bytes of id and size before its data, so it is whole only if start + 8 +
      // size is within the cut.
      int n = 0;
      for (const test::DataChunk& c : chunks)
        if (c.id == id && c.at + 8 + c.size <= cut) ++n;
      return n;
    };
    std::size_t front_seen = 0, half = 0, mid_chunk = 0;
    for (const test::DataChunk& c : chunks) {
      // The counter goes up only for front chunks, because the id is tested first. The lines below
      // therefore run once, for the 31st front picture.
      if (c.id != "00dc" || ++front_seen != 31) continue;
      half = c.at;                        // right after the 30th front picture's neighbours
      // Eight bytes of header plus half the data leave this picture incomplete, so the front count
      // is 30 for this cut, just as for the one at the chunk's start.
      mid_chunk = c.at + 8 + c.size / 2;  // inside the 31st front picture
    }
    ASSERT_GT(half, 0u) << "the fixture has no 31st front picture";
    struct Cut {
      const char* name;
      std::size_t length;
    };
    const Cut cuts[] = {{"whole", b.size()}, {"at a chunk", half}, {"inside a chunk", mid_chunk}};
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(cut.name);
      const std::string p = dir / "2017_0125_103000_NOR_0001.AVI";
      ASSERT_TRUE(fixtures::WriteFileBytes(p, Bytes(b.begin(), b.begin() + cut.length)));
      HeaderInfo h;
      ASSERT_EQ(Read(p, &h), HDR_OK);
      const int front = pictures_before(cut.length, "00dc");
      const int rear = pictures_before(cut.length, "02dc");
      // The header still promises 60 pictures, so this fails for the cut files if the reader
      // trusts the header instead of the chunks.
      EXPECT_EQ(h.total_frames, front);
      EXPECT_EQ(h.video_streams[0].frame_count, -1);
      // A rear picture can be lost where its front partner survived, depending on the cut. The
      // rear then reports its own count instead of -1.
      EXPECT_EQ(h.video_streams[1].frame_count, rear == front ? -1 : rear);
      if (cut.length == b.size()) {
        EXPECT_EQ(front, 60);
      } else {
        EXPECT_LE(front, 31);
      }
      // The reader may count the pictures of a cut clip but must not repair a file under an
      // ordinary name.
      EXPECT_EQ(fixtures::ReadFileBytes(p).size(), cut.length) << "the clip was changed";
    }
  }
}

// Damaged and hostile bytes: every result is one of the codes, nothing reads past the file
// (the sanitizer build checks) and every walk ends.
TEST(ReadClipHeader, DamagedFilesAreNeverAProblem) {
  TempDir dir;
  Bytes good =
      fixtures::ReadFileBytes(Write(dir, "good.AVI", test::SmallClip(Generation::kTextStream, 12)));
  std::vector<Bytes> inputs;
  // Prefixes 37 bytes apart, starting with the empty file, end inside ids, sizes and data alike.
  for (std::size_t n = 0; n < good.size(); n += 37)
    inputs.emplace_back(good.begin(), good.begin() + n);
  Bytes zeros = {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' '};
  // A chunk of size 0 moves the walk on by its 8-byte header only. The reader must still advance
  // and come to an end.
  zeros.resize(1 << 20, 0);  // a million zero-size chunks
  inputs.push_back(zeros);
  Bytes lists = {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'A', 'V', 'I', ' '};
  // Each list holds just its 4-byte type, so 5000 header lists of 12 bytes follow one another
  // without any content.
  for (int i = 0; i < 5000; ++i)
    for (char c : {'L', 'I', 'S', 'T', '\4', '\0', '\0', '\0', 'h', 'd', 'r', 'l'})
      lists.push_back(static_cast<std::uint8_t>(c));
  inputs.push_back(lists);
  Bytes huge = good;
  test::SetU32(huge, 16, 0xFFFFFFFFu);  // hdrl claims 4 GiB
  // The 4 bytes before the stream header's data are its chunk size. A value this close to the
  // 32-bit limit wraps around if the reader adds to it in 32 bits.
  test::SetU32(huge, test::StrhData(huge, 0) - 4, 0xFFFFFFF0u);
  inputs.push_back(huge);
  // The fixed seed gives the same positions and values on each run, so the input number in a
  // failure message can be looked up again.
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    Bytes r = good;
    for (int k = 0; k < 8; ++k) r[rng() % r.size()] = static_cast<std::uint8_t>(rng());
    inputs.push_back(r);
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Each input is tried under both names, because an EXIT name takes the reader down the path
    // that can rename the file.
    for (const char* name : {"2017_0125_103000_NOR_0001.AVI", "2017_0125_103000_NOR_EXIT.AVI"}) {
      std::string p = dir / name;
      ASSERT_TRUE(fixtures::WriteFileBytes(p, inputs[i]));
      HeaderInfo h;
      std::string after;
      testing::internal::CaptureStdout();
      // `after` holds the name the file has now. The clean-up removes that one, so a renamed file
      // does not stay behind for the next round.
      int r = Read(p, &h, &after);
      std::fflush(stdout);
      testing::internal::GetCapturedStdout();
      // The range check relies on the result codes being consecutive from HDR_UNUSABLE to
      // HDR_NO_COUNT. A new code outside that range would need this line changed.
      EXPECT_TRUE(r >= HDR_UNUSABLE && r <= HDR_NO_COUNT) << "input " << i;
      EXPECT_GE(h.video_stream_count, 0);
      // Damaged headers may declare more streams, but the count must not go above 2, the number of
      // cameras the tests read from `video_streams`.
      EXPECT_LE(h.video_stream_count, 2);
      ::unlink(after.c_str());
    }
  }
}

}  // namespace
}  // namespace kavrin
