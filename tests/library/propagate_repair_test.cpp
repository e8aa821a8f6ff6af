/*
 * Repairs one interrupted AVI copy and checks what carrying that repair over does to the copy of
 * the same recording in a sibling folder. The fixture writes a single interrupted clip and keeps
 * its bytes in memory, and the tests place full or shortened copies of them in card-like folder
 * trees. After the repair and PropagateRepair, a counterpart is compared with the original bytes
 * up to its own cut. Where nothing may happen, folder snapshots from before and after
 * PropagateRepair are compared instead.
 */
#include <gtest/gtest.h>

#include <map>

#include "library/avi_repair.h"
#include "library/clip_name.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// Every file under a folder with its bytes, to see exactly what changed.
std::map<std::string, Bytes> Snapshot(const std::string& root) {
  // Keyed by full path, so comparing two snapshots shows a rename as well as changed bytes.
  // Folders are not recorded.
  std::map<std::string, Bytes> files;
  for (const auto& e : test::fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files[e.path().string()] = fixtures::ReadFileBytes(e.path().string());
  return files;
}

class Propagation : public ::testing::Test {
 protected:
  // Runs before each test. The clip file is deleted once its bytes are in whole_, so the folder
  // holds just what the test places there.
  void SetUp() override {
    fixtures::ClipSpec spec = test::SmallClip(Generation::kHeaderAtoms, 150);
    spec.width = 64;
    spec.height = 48;
    std::string p = dir_ / "whole.AVI";
    ASSERT_TRUE(fixtures::WriteInterruptedClip(p, spec));
    whole_ = fixtures::ReadFileBytes(p);
    ::unlink(p.c_str());
    // The tests cut copies at 50000 and 60001 bytes. The full clip must be clearly longer, or the
    // longer and shorter copies would not differ.
    ASSERT_GT(whole_.size(), 70000u);
  }

  // Places an interrupted copy in `folder` (relative to the card) under `name`.
  std::string Place(const std::string& folder, const std::string& name, std::size_t cut) {
    std::string f = dir_.Mkdir(folder);
    std::string p = f + "/" + name;
    // The cut must not exceed whole_.size(), because the range is built from iterators into
    // whole_. Passing whole_.size() itself places the full interrupted clip.
    EXPECT_TRUE(fixtures::WriteFileBytes(
        p, Bytes(whole_.begin(), whole_.begin() + static_cast<long>(cut))));
    return p;
  }

  // Repairs `path` and carries the repair over, as the scan does.
  std::string RepairAndPropagate(std::string path, int kind) {
    // The path is a by-value copy because the repair changes it to the new file name.
    // PropagateRepair then gets the repaired file's name and length, and the caller's own string
    // still holds the old name.
    EXPECT_EQ(RepairInterruptedAvi(path), 1);
    PropagateRepair(path, std::string(FileNameOf(path)), kind, test::FileSize(path));
    return path;
  }

  // The counterpart was repaired from its own bytes: consistent, indexed, and holding
  // every picture of its own first `cut` bytes, however long the repaired file is.
  void ExpectRepairedOnItsOwn(const std::string& counterpart, std::size_t cut) {
    Bytes c = fixtures::ReadFileBytes(counterpart);
    ASSERT_GE(c.size(), 12u);
    // The RIFF size field does not count the first 8 bytes of the file, so field plus 8 must equal
    // the file length.
    EXPECT_EQ(test::U32At(c, 4) + 8u, c.size());
    int front = 0, rear = 0;
    for (const test::DataChunk& d : test::MoviChunks(whole_)) {
      // A chunk counts if its 8-byte header and its data end at or before the cut. With a cut of
      // 60001, a chunk at 59000 with 993 data bytes ends at 60001 and counts, while one with 994
      // ends the loop.
      if (d.at + 8 + d.size > cut) break;
      front += d.id == "00dc";
      rear += d.id == "02dc";
      // Both sides use the same offset, so the repair must leave chunks where they were as well as
      // keep their bytes.
      ASSERT_TRUE(std::equal(whole_.begin() + static_cast<long>(d.at),
                             whole_.begin() + static_cast<long>(d.at + 8 + d.size),
                             c.begin() + static_cast<long>(d.at)))
          << "chunk at " << d.at << " changed";
    }
    // Each pair is a stream index and its picture count. Video is in streams 0 and 2, matching the
    // chunk ids 00dc and 02dc.
    auto frames = test::FfprobeVideoFrames(counterpart);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], std::make_pair(0, front));
    EXPECT_EQ(frames[1], std::make_pair(2, rear));
  }

  TempDir dir_;
  Bytes whole_;
};

// Both event rows pass KIND_EVENT yet expect different partners, NORMAL and PARKING, so the kind
// alone does not decide the folder. The last row has folder names in other letter case.
TEST_F(Propagation, PairedFoldersAndEndings) {
  struct Case {
    const char* folder;
    const char* name;
    int kind;
    const char* other_folder;
    const char* other_exit;
    const char* other_rcvr;
  } cases[] = {
      {"NORMAL", "2017_0125_103000_NOR_EXIT.AVI", KIND_NORMAL, "EVENT",
       "2017_0125_103000_EVT_EXIT.AVI", "2017_0125_103000_EVT_RCVR.AVI"},
      {"PARKING", "2017_0125_103000_PAK_EXIT.AVI", KIND_PARKING, "EVENT_P",
       "2017_0125_103000_EVP_EXIT.AVI", "2017_0125_103000_EVP_RCVR.AVI"},
      {"EVENT_P", "2017_0125_103000_EVP_EXIT.AVI", KIND_EVENT, "PARKING",
       "2017_0125_103000_PAK_EXIT.AVI", "2017_0125_103000_PAK_RCVR.AVI"},
      {"EVENT", "2017_0125_103000_EVT_EXIT.AVI", KIND_EVENT, "NORMAL",
       "2017_0125_103000_NOR_EXIT.AVI", "2017_0125_103000_NOR_RCVR.AVI"},
      {"MANUAL", "2017_0125_103000_MAN_EXIT.AVI", KIND_MANUAL, "NORMAL",
       "2017_0125_103000_NOR_EXIT.AVI", "2017_0125_103000_NOR_RCVR.AVI"},
      {"normal", "2017_0125_103000_NOR_EXIT.AVI", KIND_NORMAL, "Event",
       "2017_0125_103000_EVT_EXIT.AVI", "2017_0125_103000_EVT_RCVR.AVI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " -> " + c.other_folder);
    // Each case gets its own card folder, so files of an earlier case cannot serve as a
    // counterpart.
    const std::string card = std::string("card-") + c.folder;
    std::string p = Place(card + "/" + c.folder, c.name, 60001);
    std::string other = Place(card + "/" + c.other_folder, c.other_exit, whole_.size());
    std::string repaired = RepairAndPropagate(p, c.kind);
    EXPECT_FALSE(test::Exists(other));
    const std::string other_rcvr = dir_ / (card + "/" + c.other_folder + "/" + c.other_rcvr);
    // The longer copy stays longer: nothing of it is cut to the repaired file's length.
    EXPECT_GT(test::FileSize(other_rcvr), test::FileSize(repaired));
    ExpectRepairedOnItsOwn(other_rcvr, whole_.size());
  }
}

// There is no EVENT folder on this card, which leaves the MANUAL copy of the same second as the
// partner.
TEST_F(Propagation, ContinuousFallsBackToTheManualCopy) {
  std::string p = Place("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  Place("card/MANUAL", "2017_0125_103000_MAN_EXIT.AVI", whole_.size());
  RepairAndPropagate(p, KIND_NORMAL);
  ExpectRepairedOnItsOwn(dir_ / "card/MANUAL/2017_0125_103000_MAN_RCVR.AVI", whole_.size());
}

// A shorter copy is not lengthened or filled from the repaired one.
TEST_F(Propagation, ShorterCopyKeepsItsOwnLength) {
  std::string p = Place("card/EVENT", "2017_0125_103000_EVT_EXIT.AVI", whole_.size());
  Place("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  std::string repaired = RepairAndPropagate(p, KIND_EVENT);
  const std::string other = dir_ / "card/NORMAL/2017_0125_103000_NOR_RCVR.AVI";
  EXPECT_LT(test::FileSize(other), test::FileSize(repaired));
  ExpectRepairedOnItsOwn(other, 60001);
}

TEST_F(Propagation, WithoutACounterpartNothingElseChanges) {
  std::string p = Place("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  Place("card/EVENT", "2017_0125_103001_EVT_EXIT.AVI", 50000);    // another second
  Place("card/PARKING", "2017_0125_103000_PAK_EXIT.AVI", 50000);  // not the paired kind
  std::string repaired = p;
  // The repair itself changes and renames the file, so it has to come before the first snapshot.
  // Only PropagateRepair runs between the two.
  ASSERT_EQ(RepairInterruptedAvi(repaired), 1);
  auto before = Snapshot(dir_.path());
  PropagateRepair(repaired, std::string(FileNameOf(repaired)), KIND_NORMAL,
                  test::FileSize(repaired));
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// The counterpart is looked for only next to the repaired file's own folder: a folder
// name elsewhere in the path leads nowhere, and a file outside a kind folder has none.
TEST_F(Propagation, OnlySiblingKindFoldersAreConsidered) {
  // This copy has a matching name but lies at the top of the temporary folder, not beside the
  // repaired file's folder.
  std::string decoy = Place("EVENT", "2017_0125_103000_EVT_EXIT.AVI", 50000);
  std::string p = Place("NORMAL-cards/card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  std::string other =
      Place("NORMAL-cards/card/EVENT", "2017_0125_103000_EVT_EXIT.AVI", whole_.size());
  Bytes decoy_bytes = fixtures::ReadFileBytes(decoy);
  RepairAndPropagate(p, KIND_NORMAL);
  EXPECT_FALSE(test::Exists(other));
  EXPECT_TRUE(test::Exists(dir_ / "NORMAL-cards/card/EVENT/2017_0125_103000_EVT_RCVR.AVI"));
  EXPECT_EQ(fixtures::ReadFileBytes(decoy), decoy_bytes);

  std::string loose = Place("backup", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  // Now an EVENT folder does lie beside the repaired file's folder, but "backup" is not a kind
  // folder, so nothing may change.
  Place("EVENT", "2017_0125_103000_EVT_EXIT.AVI", 50000);
  std::string repaired = loose;
  ASSERT_EQ(RepairInterruptedAvi(repaired), 1);
  auto before = Snapshot(dir_.path());
  PropagateRepair(repaired, std::string(FileNameOf(repaired)), KIND_NORMAL,
                  test::FileSize(repaired));
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// The RCVR name already belongs to another file. That file must keep its five bytes, and the
// counterpart is still repaired, under its old EXIT name.
TEST_F(Propagation, CounterpartKeepsItsNameWhenTheNewOneIsTaken) {
  std::string p = Place("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", 60001);
  std::string other = Place("card/EVENT", "2017_0125_103000_EVT_EXIT.AVI", whole_.size());
  Bytes taken = {'t', 'a', 'k', 'e', 'n'};
  ASSERT_TRUE(fixtures::WriteFileBytes(dir_ / "card/EVENT/2017_0125_103000_EVT_RCVR.AVI", taken));
  RepairAndPropagate(p, KIND_NORMAL);
  EXPECT_EQ(fixtures::ReadFileBytes(dir_ / "card/EVENT/2017_0125_103000_EVT_RCVR.AVI"), taken);
  ExpectRepairedOnItsOwn(other, whole_.size());
}

}  // namespace
}  // namespace kavrin
