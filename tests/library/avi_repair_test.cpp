/*
 * Writes recordings that were cut off before they were finished, runs the repair on them and
 * compares the outcome with a model worked out from the uncut bytes. Accepted builds that model
 * from the chunks lying before the cut, and ExpectRepaired holds the repaired file against it:
 * length, header counts, index entries and the bytes that must stay the same. The repair also
 * updates the path it is given, so the tests look at the return value, the path and the bytes
 * together. A result of 1 means the file was repaired, while 0 goes with unchanged content. The
 * remaining tests cover single conditions such as size limits, name clashes and damaged headers.
 */
#include "library/avi_repair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "library/avi_header.h"
#include "library/clip_name.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// The repair turns the first name into the second, so both must differ in the suffix alone.
const char kExitName[] = "2017_0125_103000_NOR_EXIT.AVI";
const char kRcvrName[] = "2017_0125_103000_NOR_RCVR.AVI";

// The model of a repaired file: which chunks the index must list, the counts that go into the
// headers, and where the index must start.
struct Expected {
  std::vector<test::DataChunk> chunks;  // accepted, in order
  int front = 0, rear = 0, audio = 0, text = 0;
  std::uint64_t audio_samples = 0;
  std::size_t end = 0;  // after the last accepted chunk
};

// What a repair of the first `cut` bytes must index: every chunk that lies wholly inside.
Expected Accepted(const Bytes& whole, std::size_t cut) {
  Expected e;
  // With no accepted chunk the end stays at the start of the "movi" data.
  e.end = test::MoviData(whole);
  for (const test::DataChunk& c : test::MoviChunks(whole)) {
    // The 8 bytes are the chunk's id and size fields. A chunk at 1000 with 200 data bytes needs a
    // cut of at least 1208. Chunks come in file order, so the first one that crosses the cut ends
    // the walk.
    if (c.at + 8 + c.size > cut) break;
    e.chunks.push_back(c);
    if (c.id == "00dc") ++e.front;
    if (c.id == "02dc") ++e.rear;
    // The comma keeps both updates under the one "if". A sample takes two bytes, so a chunk of
    // 1000 bytes adds 500 samples.
    if (c.id == "01wb") ++e.audio, e.audio_samples += c.size >> 1;
    if (c.id == "03tx") ++e.text;
    e.end = c.at + 8 + c.size;
  }
  return e;
}

// Checks a repaired file against what the cut recording holds.
void ExpectRepaired(const Bytes& whole, const Bytes& got, const Expected& e, bool atoms) {
  // Offset of the first chunk. The "movi" tag sits at m - 4, the list size at m - 8 and the word
  // "LIST" at m - 12.
  const std::size_t m = test::MoviData(whole);
  // The index follows the last accepted chunk directly, so a partial chunk must be gone: 8 bytes
  // of "idx1" header and 16 per entry. An end of 10000 with 3 chunks gives 10056. This has to stop
  // the function on failure, because the reads below rely on the length.
  ASSERT_EQ(got.size(), e.end + 8 + 16 * e.chunks.size());
  // A RIFF size leaves out its own 8 bytes of tag and size.
  EXPECT_EQ(test::U32At(got, 4) + 8u, got.size());
  // The list size counts from the "movi" tag, hence the 4 extra bytes.
  EXPECT_EQ(test::U32At(got, m - 8), e.end - m + 4) << "movi size";
  // Offset 48 is the total frame count of the main header. Files with header atoms count both
  // cameras there, the others the front camera alone.
  EXPECT_EQ(test::U32At(got, 48), static_cast<std::uint32_t>(atoms ? e.front + e.rear : e.front));
  // Offset 32 in a stream header is the stream's length. Stream 0 is the front camera, 1 the audio
  // and 2 the rear camera.
  EXPECT_EQ(test::U32At(got, test::StrhData(got, 0) + 32), static_cast<std::uint32_t>(e.front));
  EXPECT_EQ(test::U32At(got, test::StrhData(got, 2) + 32), static_cast<std::uint32_t>(e.rear));
  // The audio length is in samples for files with header atoms, but in chunks for the others.
  EXPECT_EQ(
      test::U32At(got, test::StrhData(got, 1) + 32),
      atoms ? static_cast<std::uint32_t>(e.audio_samples) : static_cast<std::uint32_t>(e.audio));
  // Only the generation without header atoms has a fourth stream, the text.
  if (!atoms) {
    EXPECT_EQ(test::U32At(got, test::StrhData(got, 3) + 32), static_cast<std::uint32_t>(e.text));
  }
  const std::uint32_t z = static_cast<std::uint32_t>(e.end - m + 4);
  // The highest data rate is the "movi" size spread over the front frames at 30 per second,
  // rounded down: 100000 bytes and 12 frames give 250000. The product is taken in 64 bits so that
  // it cannot overflow. Callers must pass at least one front frame.
  EXPECT_EQ(test::U32At(got, 36), static_cast<std::uint32_t>(30ull * z / e.front));

  const std::size_t x = e.end;
  ASSERT_TRUE(FourCc(got.data() + x, "idx1"));
  EXPECT_EQ(test::U32At(got, x + 4), 16 * e.chunks.size());
  for (std::size_t i = 0; i < e.chunks.size(); ++i) {
    const std::uint8_t* entry = got.data() + x + 8 + 16 * i;
    const test::DataChunk& c = e.chunks[i];
    // Entries must follow the order of the chunks in the file, so a wrong id here makes the later
    // comparisons pointless.
    ASSERT_EQ(std::string(entry, entry + 4), c.id) << i;
    // The third character tells the kind: "00dc" and "02dc" are video, "01wb" is audio and "03tx"
    // is text.
    const bool video = c.id[2] == 'd';
    // Length of the start code before the byte that decides about a key frame, which differs
    // between the generations.
    const std::size_t code = atoms ? 4 : 3;
    const std::uint8_t nal = whole[c.at + 8 + code];
    // 0x67 marks a key frame in both generations, 0x65 only in files without header atoms. Audio
    // and text are never marked, whatever their bytes are.
    bool key = video && (atoms ? nal == 0x67 : (nal == 0x65 || nal == 0x67));
    EXPECT_EQ(Le32(entry + 4), key ? 0x10u : 0u) << i;
    // Offsets count from the "movi" tag in files with header atoms, so the first chunk gets 4. In
    // the others they count from the start of the file, so the first chunk gets m.
    EXPECT_EQ(Le32(entry + 8), atoms ? c.at - (m - 4) : c.at) << i;
    EXPECT_EQ(Le32(entry + 12), c.size) << i;
  }
  // Nothing of the recording changed: only the header fields the repair writes.
  std::set<std::size_t> patched = {4, 36, 48, m - 8};
  // Each stream's length field may change, for three streams with header atoms and four without.
  for (int s = 0; s < (atoms ? 3 : 4); ++s) patched.insert(test::StrhData(whole, s) + 32);
  // The audio rate at offset 24 is rewritten only in files with header atoms.
  if (atoms) patched.insert(test::StrhData(whole, 1) + 24);
  // Compares up to the index only, since what lies behind it is new.
  for (std::size_t i = 0; i < x; ++i) {
    if (got[i] == whole[i]) continue;
    bool in_patch = false;
    // Each patched field is 4 bytes wide. A change one byte before or after it fails the test.
    for (std::size_t p : patched) in_patch |= i >= p && i < p + 4;
    ASSERT_TRUE(in_patch) << "byte " << i << " changed";
  }
}

// Holds no state of its own. The parameter picks the file generation, and with it the layout rules
// that the checks apply.
class RepairCuts : public ::testing::TestWithParam<Generation> {};

// The same recording cut at every kind of position: inside the header, at chunk
// boundaries, inside chunk headers and inside chunk data.
TEST_P(RepairCuts, EveryCutIsRepairedOrLeftUntouched) {
  const bool atoms = GetParam() == Generation::kHeaderAtoms;
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(GetParam(), 24);
  const Bytes whole = test::InterruptedBytes(dir, spec);
  // A set, because the regular steps and the chunk offsets can meet. Each cut then runs once.
  std::set<std::size_t> cuts;
  // Starts at 0, so the empty file is among the inputs.
  for (std::size_t c = 0; c <= whole.size(); c += 53) cuts.insert(c);
  // For each chunk: right before it, inside its id, between id and size, after the header with no
  // data, and one byte into the data.
  for (const test::DataChunk& c : test::MoviChunks(whole))
    for (std::size_t d : {0, 1, 4, 8, 9})
      if (c.at + d <= whole.size()) cuts.insert(c.at + d);
  cuts.insert(whole.size());
  int repaired = 0, untouched = 0;
  for (std::size_t cut : cuts) {
    std::string p = dir / kExitName;
    Bytes input(whole.begin(), whole.begin() + cut);
    ASSERT_TRUE(fixtures::WriteFileBytes(p, input));
    // The repair changes its argument when it renames the file, so p keeps the old name for the
    // comparisons. The file is deleted under its final name after each cut, because a leftover
    // repaired name would stop the next rename.
    std::string path = p;
    int r = RepairInterruptedAvi(path);
    Expected e = Accepted(whole, cut);
    // A repair needs five whole frames from each camera. Five front and four rear frames are not
    // enough.
    if (e.front >= 5 && e.rear >= 5) {
      ASSERT_EQ(r, 1) << "cut " << cut;
      ASSERT_EQ(path, dir / kRcvrName);
      ASSERT_FALSE(test::Exists(p));
      ExpectRepaired(whole, fixtures::ReadFileBytes(path), e, atoms);
      // A failed assertion in the helper only leaves the helper. This stops the test at the first
      // bad cut and names it.
      if (HasFailure()) FAIL() << "cut " << cut;
      ++repaired;
    } else {
      ASSERT_EQ(r, 0) << "cut " << cut;
      ASSERT_EQ(path, p);
      // A refused file must keep its name and each of its bytes, including the partial chunk at
      // the end.
      ASSERT_EQ(fixtures::ReadFileBytes(p), input) << "cut " << cut;
      ++untouched;
    }
    ::unlink(path.c_str());
  }
  // Guards the test itself: if the cuts fell on one side only, half of the checks would never run.
  EXPECT_GT(repaired, 0);
  EXPECT_GT(untouched, 0);
}

// A repaired file plays: FFmpeg finds every frame the index lists in both streams.
TEST_P(RepairCuts, RepairedFilePlaysWithTheRightFrameCounts) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(GetParam(), 60));
  // Each cut must still leave five frames per camera, or the repair refuses the file. The small
  // additions move the cuts off the plain fractions.
  for (std::size_t cut : {whole.size(), whole.size() * 2 / 3 + 1, whole.size() / 3 + 3}) {
    std::string path = dir / kExitName;
    ASSERT_TRUE(fixtures::WriteFileBytes(path, Bytes(whole.begin(), whole.begin() + cut)));
    ASSERT_EQ(RepairInterruptedAvi(path), 1);
    Expected e = Accepted(whole, cut);
    auto frames = test::FfprobeVideoFrames(path);
    ASSERT_EQ(frames.size(), 2u);
    // Pairs of stream index and frame count. The rear camera is stream 2 because the audio takes
    // index 1.
    EXPECT_EQ(frames[0], std::make_pair(0, e.front)) << "cut " << cut;
    EXPECT_EQ(frames[1], std::make_pair(2, e.rear)) << "cut " << cut;
    HeaderInfo h;
    // Reads the repaired header back through the library as well. With 20 front and 19 rear
    // frames, a file with header atoms reports 39 / 2 = 19.
    ASSERT_EQ(ReadClipHeader(path, CONTAINER_AVI, &h), HDR_OK);
    // A "strd" header counts both cameras; the reader halves that.
    EXPECT_EQ(h.total_frames,
              GetParam() == Generation::kHeaderAtoms ? (e.front + e.rear) / 2 : e.front);
    ::unlink(path.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, RepairCuts,
                         ::testing::Values(Generation::kTextStream, Generation::kHeaderAtoms),
                         test::GenerationParamName);

// More than 8000 chunks: every one is indexed and nothing after the 8000th is overwritten.
TEST(RepairInterruptedAvi, LongClipKeepsEveryChunk) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, 3000);
  const Bytes whole = test::InterruptedBytes(dir, spec);
  Expected e = Accepted(whole, whole.size());
  // Two cameras with 3000 frames give 6000 chunks, and audio and text bring the rest. If the test
  // clip ever shrank, this would show that the case no longer goes past the limit.
  ASSERT_GT(e.chunks.size(), 9000u);
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, whole));
  ASSERT_EQ(RepairInterruptedAvi(path), 1);
  ExpectRepaired(whole, fixtures::ReadFileBytes(path), e, false);
  auto frames = test::FfprobeVideoFrames(path);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].second, 3000);
  EXPECT_EQ(frames[1].second, 3000);
}

TEST(RepairInterruptedAvi, FewerThanFiveFramesInAStreamIsLeftUntouched) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kTextStream, 12));
  // Cut right after the 5th front frame, before the 5th rear frame: front 5, rear 4.
  std::size_t cut = 0;
  int front = 0;
  // The counter passes 5 only once, so the cut stays at the end of the fifth front frame.
  for (const test::DataChunk& c : test::MoviChunks(whole))
    if (c.id == "00dc" && ++front == 5) cut = c.at + 8 + c.size;
  ASSERT_GT(cut, 0u);
  // The second length adds the 8 header bytes of the next chunk without its data, which must not
  // count as a frame.
  for (std::size_t n : {cut, cut + 8}) {
    std::string path = dir / kExitName;
    Bytes input(whole.begin(), whole.begin() + n);
    ASSERT_TRUE(fixtures::WriteFileBytes(path, input));
    EXPECT_EQ(RepairInterruptedAvi(path), 0);
    EXPECT_EQ(path, dir / kExitName);
    EXPECT_EQ(fixtures::ReadFileBytes(path), input);
  }
}

TEST(RepairInterruptedAvi, SingleVideoStreamIsNeverRepaired) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, 30);
  // With no rear chunks the rear count stays 0, so 30 front frames do not help.
  spec.rear = false;
  const Bytes whole = test::InterruptedBytes(dir, spec);
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, whole));
  EXPECT_EQ(RepairInterruptedAvi(path), 0);
  EXPECT_EQ(fixtures::ReadFileBytes(path), whole);
}

// Consistent content under an "_EXIT" name: only the rename is left to do.
TEST(RepairInterruptedAvi, ConsistentFileIsNotChangedButRenamed) {
  TempDir dir;
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteClip(path, test::SmallClip(Generation::kTextStream, 12)));
  Bytes before = fixtures::ReadFileBytes(path);
  // The report keeps apart what the plain return value does not: the state of the content and
  // whether the rename took place.
  RepairReport r = RepairInterruptedAviReport(path);
  EXPECT_EQ(r.status, REPAIR_CONSISTENT);
  EXPECT_TRUE(r.renamed);
  EXPECT_EQ(path, dir / kRcvrName);
  EXPECT_EQ(fixtures::ReadFileBytes(path), before);
}

TEST(RepairInterruptedAvi, ExistingRepairedNameIsNeverReplaced) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kHeaderAtoms, 12));
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, whole));
  Bytes other = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(fixtures::WriteFileBytes(dir / kRcvrName, other));
  // The result tells about the content, not the name: it is 1 although the rename could not
  // happen.
  EXPECT_EQ(RepairInterruptedAvi(path), 1);
  EXPECT_EQ(path, dir / kExitName);  // repaired under the old name
  EXPECT_EQ(fixtures::ReadFileBytes(dir / kRcvrName), other);
  // A matching RIFF size shows that the file under the old name really was repaired.
  Bytes got = fixtures::ReadFileBytes(path);
  EXPECT_EQ(test::U32At(got, 4) + 8u, got.size());
}

TEST(RepairInterruptedAvi, OtherHeaderListsAreSteppedOver) {
  TempDir dir;
  Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kTextStream, 12));
  // Steps back over "LIST", the size and "movi", so that the new list goes in front of the whole
  // "movi" list.
  const std::size_t movi_list = test::MoviData(whole) - 12;
  // The size of 16 covers "INFO", the inner tag, its size and 4 data bytes. With the 8 header
  // bytes, everything behind moves by 24.
  Bytes info = {'L', 'I', 'S', 'T', 16, 0, 0, 0, 'I', 'N', 'F', 'O',
                'I', 'S', 'F', 'T', 4,  0, 0, 0, 'k', 'a', 'v', 0};
  whole.insert(whole.begin() + static_cast<long>(movi_list), info.begin(), info.end());
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, whole));
  ASSERT_EQ(RepairInterruptedAvi(path), 1);
  auto frames = test::FfprobeVideoFrames(path);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].second, 12);
  EXPECT_EQ(frames[1].second, 12);
}

TEST(RepairInterruptedAvi, AudioRateOfHeaderAtomFiles) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 15);
  spec.audio_rate = 44100;
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, test::InterruptedBytes(dir, spec)));
  ASSERT_EQ(RepairInterruptedAvi(path), 1);
  // The remainder of 88200 by 1000 is 200, and 200 / 100 adds 2.
  Bytes got = fixtures::ReadFileBytes(path);
  // R = nSamplesPerSec × dwScale = 88200; dwRate = R + (R mod 1000) / 100.
  EXPECT_EQ(test::U32At(got, test::StrhData(got, 1) + 24), 88202u);
}

TEST(RepairInterruptedAvi, UnusableFilesAreLeftAlone) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kTextStream, 12));
  Bytes not_riff = whole;
  not_riff[0] = 'X';
  // The "movi" list header takes 12 bytes, so stopping 20 before the data leaves the file without
  // it.
  Bytes header_only(whole.begin(), whole.begin() + static_cast<long>(test::MoviData(whole) - 20));
  Bytes no_chunk_to_prove = whole;  // nothing in "movi" can be walked or proven
  std::fill(no_chunk_to_prove.begin() + static_cast<long>(test::MoviData(whole)),
            no_chunk_to_prove.end(), 0xA5);
  // The three inputs fail at different stages: the file tag, the search for "movi", and the walk
  // through the chunks.
  for (const Bytes* input : {&not_riff, &header_only, &no_chunk_to_prove}) {
    std::string path = dir / kExitName;
    ASSERT_TRUE(fixtures::WriteFileBytes(path, *input));
    EXPECT_EQ(RepairInterruptedAvi(path), 0);
    EXPECT_EQ(fixtures::ReadFileBytes(path), *input);
  }
  // A file that does not exist gives 0 as well, the same as one that cannot be repaired.
  std::string missing = dir / "2017_0125_103100_NOR_EXIT.AVI";
  EXPECT_EQ(RepairInterruptedAvi(missing), 0);
}

// 32-bit sizes cannot describe a file of 4 GiB or more: it stays as it is.
TEST(RepairInterruptedAvi, FourGibibyteFileIsLeftUntouched) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kTextStream, 12));
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, whole));
  // The cast comes before the shift, since shifting a 32-bit int by 32 is undefined.
  const off_t big = (off_t(1) << 32) + 4096;
  // Growing the file this way adds zeros without writing them. Where the file system refuses, the
  // test is skipped and not failed.
  if (::truncate(path.c_str(), big) != 0) GTEST_SKIP() << "no sparse 4 GiB file here";
  EXPECT_EQ(RepairInterruptedAvi(path), 0);
  EXPECT_EQ(path, dir / kExitName);
  EXPECT_EQ(test::FileSize(path), static_cast<std::uint64_t>(big));
  // Only the original part is read back, as loading the whole file would take 4 GiB of memory.
  Bytes head(whole.size());
  int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(ReadAt(fd, 0, head.data(), head.size()));
  ::close(fd);
  EXPECT_EQ(head, whole);
}

}  // namespace
}  // namespace kavrin
