// Interrupted recordings whose "movi" data holds more than the plain run of stream chunks:
// chunks the repair does not index, RIFF padding, damaged stretches. The repair must keep
// every chunk that can be read after them.
#include <gtest/gtest.h>

#include <functional>

#include "library/avi_header.h"
#include "library/avi_repair.h"
#include "library/clip_name.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

const char kExitName[] = "2017_0125_103000_NOR_EXIT.AVI";
const char kRcvrName[] = "2017_0125_103000_NOR_RCVR.AVI";
constexpr int kFrames = 60;

Bytes Chunk(const char* id, std::size_t size, std::uint8_t fill, bool pad) {
  Bytes b(id, id + 4);
  b.resize(8);
  PutLe32(b.data() + 4, static_cast<std::uint32_t>(size));
  b.insert(b.end(), size, fill);
  if (pad && size % 2) b.push_back(0);
  return b;
}

// Position of the data chunk a third of the way into "movi".
std::size_t AThirdIn(const Bytes& whole) {
  auto chunks = test::MoviChunks(whole);
  return chunks[chunks.size() / 3].at;
}

std::size_t NthChunkOf(const Bytes& whole, const std::string& id, int n) {
  for (const test::DataChunk& c : test::MoviChunks(whole))
    if (c.id == id && n-- == 0) return c.at;
  ADD_FAILURE() << "no chunk " << id;
  return 0;
}

struct Layout {
  const char* name;
  std::function<void(Bytes&)> damage;
  int front_chunks, rear_chunks;  // indexed by the repair
  int front_pictures;             // decoded by FFmpeg afterwards (a lost chunk loses some)
};

std::vector<Layout> Layouts() {
  auto insert = [](Bytes bytes) {
    return [bytes](Bytes& b) {
      b.insert(b.begin() + static_cast<long>(AThirdIn(b)), bytes.begin(), bytes.end());
    };
  };
  return {
      {"junk chunk", insert(Chunk("JUNK", 16, 0, true)), kFrames, kFrames, kFrames},
      {"odd junk chunk with its pad byte", insert(Chunk("JUNK", 7, 'x', true)), kFrames, kFrames,
       kFrames},
      {"odd junk chunk without a pad byte", insert(Chunk("JUNK", 7, 'x', false)), kFrames, kFrames,
       kFrames},
      {"dropped-frame chunk", insert(Chunk("00dc", 0, 0, true)), kFrames + 1, kFrames, kFrames},
      {"an idx-like list", insert(Chunk("ix00", 24, 0, true)), kFrames, kFrames, kFrames},
      {"stray bytes between chunks", insert(Bytes(37, 0xA5)), kFrames, kFrames, kFrames},
      // A size that runs past the end: that chunk cannot be trusted, the ones after it can.
      {"flipped bit in a rear chunk size",
       [](Bytes& b) { b[NthChunkOf(b, "02dc", 20) + 6] ^= 0x10; }, kFrames, kFrames - 1, kFrames},
      {"damaged id of a rear chunk", [](Bytes& b) { b[NthChunkOf(b, "02dc", 20)] = 'J'; }, kFrames,
       kFrames - 1, kFrames},
  };
}

class RepairLayouts : public ::testing::TestWithParam<Generation> {};

TEST_P(RepairLayouts, EveryChunkAfterTheOddPartIsKept) {
  const bool atoms = GetParam() == Generation::kHeaderAtoms;
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(GetParam(), kFrames));
  for (const Layout& l : Layouts()) {
    SCOPED_TRACE(l.name);
    Bytes input = whole;
    l.damage(input);
    std::string path = dir / kExitName;
    ASSERT_TRUE(fixtures::WriteFileBytes(path, input));
    RepairReport r = RepairInterruptedAviReport(path);
    ASSERT_EQ(r.status, REPAIR_DONE) << r.reason;
    ASSERT_EQ(path, dir / kRcvrName);
    EXPECT_EQ(r.front, static_cast<std::uint32_t>(l.front_chunks));
    EXPECT_EQ(r.rear, static_cast<std::uint32_t>(l.rear_chunks));
    const Bytes got = fixtures::ReadFileBytes(path);
    EXPECT_EQ(test::U32At(got, 4) + 8u, got.size());
    EXPECT_EQ(test::U32At(got, test::StrhData(got, 0) + 32),
              static_cast<std::uint32_t>(l.front_chunks));
    EXPECT_EQ(test::U32At(got, test::StrhData(got, 2) + 32),
              static_cast<std::uint32_t>(l.rear_chunks));
    // Nothing the recorder wrote before the index was cut away.
    EXPECT_GE(got.size(), input.size());
    auto frames = test::FfprobeVideoFrames(path);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].second, l.front_pictures);
    EXPECT_GE(frames[1].second, l.rear_chunks - 1);  // a lost rear picture may hold up one more
    HeaderInfo h;
    ASSERT_EQ(ReadClipHeader(path, CONTAINER_AVI, &h), HDR_OK);
    EXPECT_EQ(h.total_frames, atoms ? (l.front_chunks + l.rear_chunks) / 2 : l.front_chunks);
    ::unlink(path.c_str());
  }
}

// An odd-sized text line with its pad byte: the text-stream walk steps over the pad.
TEST(RepairLayouts, OddTextChunksWithPadBytes) {
  TempDir dir;
  fixtures::ClipSpec spec = test::SmallClip(Generation::kTextStream, kFrames);
  spec.raw_text_chunks = true;
  spec.text_line = [](int frame, const std::string& line) {
    std::string l = line;
    const bool odd = frame == kFrames / 3;  // this one alone has an odd size
    if ((l.size() % 2 == 1) != odd) l.push_back(odd ? ' ' : '\0');
    return l;
  };
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, test::InterruptedBytes(dir, spec)));
  RepairReport r = RepairInterruptedAviReport(path);
  ASSERT_EQ(r.status, REPAIR_DONE) << r.reason;
  EXPECT_EQ(r.front, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(r.rear, static_cast<std::uint32_t>(kFrames));
  EXPECT_EQ(r.text, static_cast<std::uint32_t>(kFrames));
  auto frames = test::FfprobeVideoFrames(path);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].second, kFrames);
  EXPECT_EQ(frames[1].second, kFrames);
}

// After the last chunk the card may hold anything: the file is cut after the last chunk
// that was written whole, and a stray copy of a chunk header in the garbage is not taken.
TEST(RepairLayouts, GarbageAfterTheLastChunkIsNotIndexed) {
  TempDir dir;
  const Bytes whole = test::InterruptedBytes(dir, test::SmallClip(Generation::kTextStream, 30));
  Bytes input = whole;
  Bytes garbage(5000, 0x5A);
  const char fake[] = "00dc\xff\xff\x00\x00";  // a chunk header whose size runs past the end
  std::copy(fake, fake + 8, garbage.begin() + 1000);
  input.insert(input.end(), garbage.begin(), garbage.end());
  std::string path = dir / kExitName;
  ASSERT_TRUE(fixtures::WriteFileBytes(path, input));
  RepairReport r = RepairInterruptedAviReport(path);
  ASSERT_EQ(r.status, REPAIR_DONE) << r.reason;
  EXPECT_EQ(r.front, 30u);
  EXPECT_EQ(r.rear, 30u);
  const Bytes got = fixtures::ReadFileBytes(path);
  EXPECT_TRUE(FourCc(got.data() + whole.size(), "idx1"));
  EXPECT_EQ(got.size(), whole.size() + 8 + 16 * test::MoviChunks(whole).size());
}

INSTANTIATE_TEST_SUITE_P(Generations, RepairLayouts,
                         ::testing::Values(Generation::kTextStream, Generation::kHeaderAtoms),
                         test::GenerationParamName);

}  // namespace
}  // namespace kavrin
