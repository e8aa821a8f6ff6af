/*
 * Runs the clip library against real folders: the tests write small generated clips into a scratch
 * folder, let a DataDirStruct read them and check records, keys and return values. Clips come in
 * through ScanRecorderFolders for a card with NORMAL and EVENT folders, or through
 * AddFolderEntries and AddRecording, which also append playlist rows to a RowsDouble. The records
 * are walked in key order, so expected lists follow the file name, not the folder. A scan also
 * repairs and renames interrupted files on disk, so in those tests the order of writing and
 * scanning matters.
 */
#include "library/data_dir.h"

#include <gtest/gtest.h>

#include <map>

#include "library/avi_repair.h"
#include "tests/library/test_support.h"

namespace kavrin {
namespace {

using fixtures::Bytes;
using fixtures::Generation;
using test::TempDir;

// The playlist's rows as the library appends them.
class RowsDouble : public ClipListControl {
 public:
  // key is kept as the pointer that was handed in, so a test can check which string the row refers
  // to. It is good only as long as that string lives.
  struct Row {
    std::string item;
    const std::string* key = nullptr;
    std::map<int, std::string> columns;
  };
  // The returned index is what SetItemText and SetItemData expect. They use at(), so a call for a
  // row that was not inserted first throws.
  int InsertItem(const std::string& text) override {
    rows.push_back(Row{text, nullptr, {}});
    return static_cast<int>(rows.size()) - 1;
  }
  void SetItemText(int row, int column, const std::string& text) override {
    rows.at(static_cast<size_t>(row)).columns[column] = text;
  }
  void SetItemData(int row, const std::string* key) override {
    rows.at(static_cast<size_t>(row)).key = key;
  }
  std::vector<Row> rows;
};

// gtest builds a new object for each test, so dir_ starts out fresh and no test sees another's
// files.
class CardTest : public ::testing::Test {
 protected:
  // Makes the folder if needed, writes a whole clip and returns its full path. It uses EXPECT
  // because an ASSERT cannot stand in a function that returns a value, so a failed write is
  // reported and the test goes on.
  std::string Clip(const std::string& folder, const std::string& name, Generation g,
                   int frames = 12) {
    std::string f = dir_.Mkdir(folder);
    std::string p = f + "/" + name;
    std::string error;
    EXPECT_TRUE(fixtures::WriteClip(p, test::SmallClip(g, frames), &error)) << error;
    return p;
  }
  std::string Interrupted(const std::string& folder, const std::string& name, Generation g) {
    std::string f = dir_.Mkdir(folder);
    std::string p = f + "/" + name;
    EXPECT_TRUE(fixtures::WriteInterruptedClip(p, test::SmallClip(g, 30), 20001));
    return p;
  }
  // Front paths in key order, relative to the scratch folder.
  std::vector<std::string> Listed(const DataDirStruct& lib) {
    std::vector<std::string> out;
    // A MOV file listed without its partner has an empty front_path, so the rear path stands in
    // for it. The + 1 takes off the slash after the scratch folder.
    for (const auto& [key, rec] : lib.clips())
      out.push_back((rec->front_path.empty() ? rec->rear_path : rec->front_path)
                        .substr(dir_.path().size() + 1));
    return out;
  }

  TempDir dir_;
};

// Both names must exist and be folders, in upper or lower case: b lacks EVENT, c has a file of
// that name, and d has both in lower case.
TEST_F(CardTest, RecorderRootNeedsNormalAndEventFolders) {
  dir_.Mkdir("a/NORMAL");
  dir_.Mkdir("a/EVENT");
  dir_.Mkdir("b/NORMAL");
  dir_.Mkdir("c/NORMAL");
  ASSERT_TRUE(fixtures::WriteFileBytes(dir_ / "c/EVENT", Bytes{1}));
  dir_.Mkdir("d/normal");
  dir_.Mkdir("d/event");
  EXPECT_EQ(DataDirStruct::IsRecorderRoot(dir_ / "a"), 1);
  EXPECT_EQ(DataDirStruct::IsRecorderRoot(dir_ / "b"), 0);
  EXPECT_EQ(DataDirStruct::IsRecorderRoot(dir_ / "c"), 0);
  EXPECT_EQ(DataDirStruct::IsRecorderRoot(dir_ / "d"), 1);
  EXPECT_EQ(DataDirStruct::IsRecorderRoot(dir_ / "missing"), 0);
}

// Text stream clips of one second are all listed: the event and continuous copies of 10:30:00 and
// the two of 12:00:00. Within a second the tag sets the order, evt before nor and evp before pak.
// EVT and EVP both count as event, which makes two.
TEST_F(CardTest, TextStreamRecorderListsCopiesOfTheSameSecond) {
  const Generation g = Generation::kTextStream;
  Clip("card/NORMAL", "2017_0125_103000_NOR_0001.AVI", g);
  Clip("card/NORMAL", "2017_0125_103100_NOR_0001.AVI", g);
  Clip("card/EVENT", "2017_0125_103000_EVT_0001.AVI", g);
  Clip("card/PARKING", "2017_0125_120000_PAK_0001.AVI", g);
  Clip("card/EVENT_P", "2017_0125_120000_EVP_0001.AVI", g);
  DataDirStruct lib;
  ASSERT_EQ(lib.ScanRecorderFolders(dir_ / "card"), 1);
  EXPECT_EQ(Listed(lib), (std::vector<std::string>{
                             "card/EVENT/2017_0125_103000_EVT_0001.AVI",
                             "card/NORMAL/2017_0125_103000_NOR_0001.AVI",
                             "card/NORMAL/2017_0125_103100_NOR_0001.AVI",
                             "card/EVENT_P/2017_0125_120000_EVP_0001.AVI",
                             "card/PARKING/2017_0125_120000_PAK_0001.AVI",
                         }));
  KindCounts c = lib.CountKinds();
  EXPECT_EQ(c.normal, 2);
  EXPECT_EQ(c.event, 2);
  EXPECT_EQ(c.manual, 0);
  EXPECT_EQ(c.parking, 1);
}

// Nine files are written and six listed. With header atoms a continuous clip is hidden when an
// event or manual clip has the same second, and a parking clip when a parking event has it. The
// file tagged EVT in NORMAL stays and counts as event, which makes three with the EVT and EVP
// files.
TEST_F(CardTest, HeaderAtomRecorderHidesContinuousAndParkingCopies) {
  const Generation g = Generation::kHeaderAtoms;
  Clip("card/NORMAL", "2017_0125_103000_NOR_0001.AVI", g);  // event copy exists
  Clip("card/NORMAL", "2017_0125_103100_NOR_0001.AVI", g);  // manual copy exists
  Clip("card/NORMAL", "2017_0125_103200_NOR_0001.AVI", g);
  Clip("card/NORMAL", "2017_0125_103300_EVT_0001.AVI", g);  // tag decides the kind
  Clip("card/EVENT", "2017_0125_103000_EVT_0001.AVI", g);
  Clip("card/MANUAL", "2017_0125_103100_MAN_0001.AVI", g);
  Clip("card/PARKING", "2017_0125_120000_PAK_0001.AVI", g);  // parking event copy exists
  Clip("card/PARKING", "2017_0125_120100_PAK_0001.AVI", g);
  Clip("card/EVENT_P", "2017_0125_120000_EVP_0001.AVI", g);
  DataDirStruct lib;
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(Listed(lib), (std::vector<std::string>{
                             "card/EVENT/2017_0125_103000_EVT_0001.AVI",
                             "card/MANUAL/2017_0125_103100_MAN_0001.AVI",
                             "card/NORMAL/2017_0125_103200_NOR_0001.AVI",
                             "card/NORMAL/2017_0125_103300_EVT_0001.AVI",
                             "card/EVENT_P/2017_0125_120000_EVP_0001.AVI",
                             "card/PARKING/2017_0125_120100_PAK_0001.AVI",
                         }));
  KindCounts c = lib.CountKinds();
  EXPECT_EQ(c.normal, 1);
  EXPECT_EQ(c.event, 3);
  EXPECT_EQ(c.manual, 1);
  EXPECT_EQ(c.parking, 1);

  // A second scan adds nothing.
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(lib.clip_count(), 6);
}

TEST_F(CardTest, RecordFieldsAndKeys) {
  std::string p =
      Clip("card/NORMAL", "2017_0125_103000_NOR_0001.AVI", Generation::kHeaderAtoms, 45);
  DataDirStruct lib;
  std::string key;
  // A new clip returns its kind and sets key, while a path already listed returns 1. Other tests
  // therefore take a value above 1 to mean newly added. The key pointer may be null.
  ASSERT_EQ(lib.ClassifyRecording(p, DUP_EQUAL_PATH, &key), KIND_NORMAL);
  EXPECT_EQ(key, "2017_0125_103000_nor_0001.avi" + p);
  const ClipRecord& r = *lib.clips().at(key);
  EXPECT_EQ(r.front_path, p);
  EXPECT_EQ(r.rear_path, "");
  EXPECT_EQ(r.container, CONTAINER_AVI);
  EXPECT_EQ(r.header_telemetry, 1);
  EXPECT_EQ(r.video_stream_count, 2);
  EXPECT_EQ(r.video_streams[1].stream_index, 2);
  EXPECT_EQ(r.telemetry.total_frames, 45);
  EXPECT_EQ(r.telemetry.frame_rate, 30);
  EXPECT_EQ(r.telemetry.text_stream_index, -1);
  EXPECT_EQ((std::vector<int>{r.year, r.month, r.day, r.hour, r.minute, r.second}),
            (std::vector<int>{2017, 1, 25, 10, 30, 0}));
  EXPECT_EQ(lib.ClassifyRecording(p, DUP_EQUAL_PATH, nullptr), 1);  // listed already
}

// Five entries are refused for different reasons: a free name, an unknown tag, a folder and an
// empty file with proper names, and an AVI that can be read but is not a recorder's.
TEST_F(CardTest, NotClipsAreDroppedSilently) {
  Clip("card/NORMAL", "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream);
  Clip("card/NORMAL", "holiday.AVI", Generation::kTextStream);
  Clip("card/NORMAL", "2017_0125_103100_XYZ_0001.AVI", Generation::kTextStream);
  dir_.Mkdir("card/NORMAL/2017_0125_103200_NOR_0001.AVI");
  ASSERT_TRUE(
      fixtures::WriteFileBytes(dir_ / "card/NORMAL/2017_0125_103300_NOR_0001.AVI", Bytes{}));
  // ffmpeg makes an ordinary AVI with a single video stream. The ASSERT matters: without the file
  // the test would pass with this case unchecked.
  ASSERT_EQ(
      test::Run(
          "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=30 -frames:v 20 -c:v mpeg4 -y " +
          test::Quote(dir_ / "card/NORMAL/2017_0125_103400_NOR_0001.AVI"))
          .status,
      0);
  dir_.Mkdir("card/EVENT");
  DataDirStruct lib;
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(Listed(lib), (std::vector<std::string>{"card/NORMAL/2017_0125_103000_NOR_0001.AVI"}));
}

TEST_F(CardTest, InterruptedFileIsListedUnderItsRepairedName) {
  Interrupted("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", Generation::kTextStream);
  dir_.Mkdir("card/EVENT");
  DataDirStruct lib;
  lib.ScanRecorderFolders(dir_ / "card");
  const std::string repaired = dir_ / "card/NORMAL/2017_0125_103000_NOR_RCVR.AVI";
  ASSERT_EQ(lib.clip_count(), 1);
  // The key of a file renamed during the scan carries the name as on disk.
  EXPECT_EQ(lib.clips().begin()->first, "2017_0125_103000_NOR_RCVR.AVI" + repaired);
  EXPECT_EQ(lib.clips().begin()->second->front_path, repaired);
  EXPECT_FALSE(test::Exists(dir_ / "card/NORMAL/2017_0125_103000_NOR_EXIT.AVI"));
  // A plain scan of the renamed file builds its key in lower case, unlike the one held, so
  // comparing keys would not find the duplicate. The count shows that the file is still
  // recognised.
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(lib.clip_count(), 1);
}

// The event copy is repaired first (its folder comes first) and brings the continuous copy
// in line, which the continuous folder's rule then hides.
TEST_F(CardTest, InterruptedHeaderAtomPairIsListedOnce) {
  Interrupted("card/EVENT", "2017_0125_103000_EVT_EXIT.AVI", Generation::kHeaderAtoms);
  Interrupted("card/NORMAL", "2017_0125_103000_NOR_EXIT.AVI", Generation::kHeaderAtoms);
  DataDirStruct lib;
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(Listed(lib), (std::vector<std::string>{"card/EVENT/2017_0125_103000_EVT_RCVR.AVI"}));
  // The hidden copy is repaired and renamed on disk like the other; it is only left out of the
  // list.
  EXPECT_TRUE(test::Exists(dir_ / "card/NORMAL/2017_0125_103000_NOR_RCVR.AVI"));
  EXPECT_EQ(test::FileSize(dir_ / "card/NORMAL/2017_0125_103000_NOR_RCVR.AVI"),
            test::FileSize(dir_ / "card/EVENT/2017_0125_103000_EVT_RCVR.AVI"));
}

// A scan stopped between the repair of the listed copy and that of its hidden twin: the
// next scan repairs the twin, from its own bytes, though the duplicate rule hides it.
TEST_F(CardTest, HiddenInterruptedCopyIsRepairedToo) {
  std::string event =
      Interrupted("card/EVENT", "2017_0125_103000_EVT_EXIT.AVI", Generation::kHeaderAtoms);
  // The event copy is repaired before the NORMAL file exists, because the repair of one copy
  // brings its twin in line. The twin is then written with 50 frames against at most 30 in the
  // event copy, so the 50 found at the end can only come from its own bytes.
  ASSERT_EQ(RepairInterruptedAvi(event), 1);
  std::string normal = dir_.Mkdir("card/NORMAL") + "/2017_0125_103000_NOR_EXIT.AVI";
  ASSERT_TRUE(fixtures::WriteInterruptedClip(normal, test::SmallClip(Generation::kHeaderAtoms, 50),
                                             UINT64_MAX));
  DataDirStruct lib;
  lib.ScanRecorderFolders(dir_ / "card");
  EXPECT_EQ(Listed(lib), (std::vector<std::string>{"card/EVENT/2017_0125_103000_EVT_RCVR.AVI"}));
  const std::string twin = dir_ / "card/NORMAL/2017_0125_103000_NOR_RCVR.AVI";
  ASSERT_TRUE(test::Exists(twin));
  EXPECT_EQ(test::FfprobeVideoFrames(twin), (std::vector<std::pair<int, int>>{{0, 50}, {2, 50}}));
}

// Found by fuzzing: the first picture's size is damaged. The repair steps over it, and every
// later scan must still find the clip (its header walk steps over the same chunk).
TEST_F(CardTest, ClipWithADamagedFirstChunkStaysListed) {
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    SCOPED_TRACE(g == Generation::kTextStream ? "text stream" : "header atoms");
    // Each generation gets a card of its own, or the second round would also find the first
    // round's clip.
    TempDir card;
    const std::string folder = card.Mkdir("EVENT");
    card.Mkdir("NORMAL");
    const std::string p = folder + "/2017_0125_103000_EVT_EXIT.AVI";
    ASSERT_TRUE(fixtures::WriteInterruptedClip(p, test::SmallClip(g, 30), UINT64_MAX));
    Bytes b = fixtures::ReadFileBytes(p);
    const std::size_t first = test::MoviData(b);
    ASSERT_TRUE(FourCc(b.data() + first, "00dc"));
    // The size field follows the four-letter id. Its value is 16383841 bytes, so a walk that went
    // by it would leave the file at the very first chunk.
    test::SetU32(b, first + 4, 0x00F9FF61);  // runs far past the end
    ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
    // The first scan repairs and renames the file; the second starts with an empty library and
    // reads what the repair left. Both must count 29, the 30 pictures less the damaged one.
    for (int scan = 0; scan < 2; ++scan) {
      DataDirStruct lib;
      lib.ScanRecorderFolders(card.path());
      ASSERT_EQ(lib.clip_count(), 1) << "scan " << scan;
      EXPECT_EQ(lib.clips().begin()->second->telemetry.total_frames, 29) << "scan " << scan;
    }
  }
}

TEST_F(CardTest, WriteProtectedCardIsListedUnrepaired) {
  Clip("card/NORMAL", "2017_0125_102900_NOR_0001.AVI", Generation::kTextStream);
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    const char* name = g == Generation::kTextStream ? "2017_0125_103000_EVT_EXIT.AVI"
                                                    : "2017_0125_103100_EVT_EXIT.AVI";
    std::string p = dir_.Mkdir("card/EVENT") + "/" + name;
    ASSERT_TRUE(fixtures::WriteInterruptedClip(p, test::SmallClip(g, 40), UINT64_MAX));
  }
  // The two clips above have 40 frames each, which are checked below; this one only has to be
  // listed and reported as unrepaired.
  Interrupted("card/EVENT", "2017_0125_103200_EVT_EXIT.AVI", Generation::kTextStream);
  const std::string card = dir_ / "card";
  // Records names, sizes, times and checksums through the writable path before the card is
  // mounted. The same command is run at the end, since the scan must leave no trace on the card.
  const auto before = test::Run("cd " + test::Quote(card) + " && ls -lR && md5sum */*").out;
  test::ReadOnlyMount ro(card, dir_ / "locked");
  if (!ro.mounted()) GTEST_SKIP() << "no read-only bind mount here";
  const std::string locked = dir_ / "locked";

  ASSERT_EQ(DataDirStruct::IsRecorderRoot(locked), 1);
  DataDirStruct lib;
  lib.ScanRecorderFolders(locked);
  ASSERT_EQ(Listed(lib), (std::vector<std::string>{
                             "locked/NORMAL/2017_0125_102900_NOR_0001.AVI",
                             "locked/EVENT/2017_0125_103000_EVT_EXIT.AVI",
                             "locked/EVENT/2017_0125_103100_EVT_EXIT.AVI",
                             "locked/EVENT/2017_0125_103200_EVT_EXIT.AVI",
                         }));
  // Every recording that could be read is listed with what it holds.
  for (const auto& [key, rec] : lib.clips()) {
    if (rec->front_path.find("103000") != std::string::npos ||
        rec->front_path.find("103100") != std::string::npos) {
      SCOPED_TRACE(rec->front_path);
      EXPECT_EQ(rec->flags, KIND_EVENT);
      EXPECT_EQ(rec->telemetry.total_frames, 40);
      EXPECT_EQ(rec->video_streams[0].stream_index, 0);
      EXPECT_EQ(rec->video_streams[1].stream_index, 2);
      EXPECT_EQ(lib.LoadClip(key) != nullptr, true);
    }
  }
  EXPECT_EQ(lib.write_protected_unrepaired.size(), 3u);
  EXPECT_EQ(test::Run("cd " + test::Quote(card) + " && ls -lR && md5sum */*").out, before);
}

TEST_F(CardTest, RowsOfAFolderAndOfThePlaylist) {
  Clip("f", "2017_0125_103100_EVT_0001.AVI", Generation::kTextStream, 60);
  Clip("f", "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream, 1800 / 30);
  Clip("f", "2017_0125_103200_EVP_0001.AVI", Generation::kTextStream);
  Clip("f", "2017_0125_103300_MAN_0001.AVI", Generation::kTextStream);
  DataDirStruct lib;
  // The stub puts the string id and the language into the label, so a row shows which ones the
  // library asked for.
  lib.string_loader = [](int id, std::uint16_t lang) {
    return "label " + std::to_string(id) + "/" + std::to_string(lang);
  };
  lib.language_id = 1033;
  RowsDouble added;
  EXPECT_EQ(lib.AddFolderEntries(dir_ / "f", &added), 1);
  ASSERT_EQ(added.rows.size(), 4u);  // in the folder's order
  // The folder's order is up to the file system, so these rows are checked through their keys and
  // not by position.
  for (const auto& row : added.rows) {
    ASSERT_NE(row.key, nullptr);
    EXPECT_EQ(lib.clips().count(*row.key), 1u);
    EXPECT_EQ(row.item, row.columns.at(1));
  }

  RowsDouble all;
  ASSERT_EQ(lib.FillPlaylist(&all, KIND_ALL), 1);
  ASSERT_EQ(all.rows.size(), 4u);
  // FillPlaylist goes by key, so 10:30 comes first though it was written second.
  EXPECT_EQ(all.rows[0].item, "label 165/1033");
  EXPECT_EQ(all.rows[0].columns.at(2), "2017-01-25 10:30:00");
  EXPECT_EQ(all.rows[0].columns.at(3), "00:02");
  EXPECT_EQ(all.rows[1].item, "label 166/1033");
  // The row holds the address of the key in the map, not of a copy, so the pointer is good only
  // while the clip stays in the library.
  EXPECT_EQ(&*all.rows[0].key, &lib.clips().begin()->first);  // the map's own key

  RowsDouble events;
  lib.FillPlaylist(&events, KIND_EVENT);
  ASSERT_EQ(events.rows.size(), 2u);  // "evt" and "evp"
  EXPECT_EQ(events.rows[0].columns.at(2), "2017-01-25 10:31:00");
  EXPECT_EQ(events.rows[1].columns.at(2), "2017-01-25 10:32:00");
}

// A label the resource library lacks reads in the view's language, not in another one.
TEST_F(CardTest, MissingKindLabelsFallBackToTheLanguagesOwnText) {
  Clip("f", "2017_0125_103100_EVT_0001.AVI", Generation::kTextStream);
  DataDirStruct lib;
  lib.string_loader = [](int, std::uint16_t) { return std::string(); };
  lib.language_id = 1049;
  RowsDouble rows;
  lib.AddFolderEntries(dir_ / "f", &rows);
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].item, "Событие");
  lib.language_id = 1033;
  // The language is looked up at each call, so the change takes effect without a new library.
  EXPECT_EQ(lib.KindLabel(KIND_PARKING), "Parking");
}

TEST_F(CardTest, AddRecordingRefusals) {
  std::string p = Clip("f", "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream);
  DataDirStruct lib;
  RowsDouble rows;
  EXPECT_EQ(lib.AddRecording(p, nullptr), 0);
  EXPECT_EQ(lib.AddRecording("", &rows), 0);
  EXPECT_EQ(lib.AddRecording(dir_ / "f/.", &rows), 0);
  // The refused call without a list left nothing behind, or this one would be taken for a
  // duplicate.
  EXPECT_EQ(lib.AddRecording(p, &rows), 1);
  EXPECT_EQ(lib.AddRecording(p, &rows), 0);  // duplicate
  EXPECT_EQ(rows.rows.size(), 1u);
}

TEST_F(CardTest, MovPairsInEitherOrder) {
  fixtures::MovSpec spec;
  spec.clip.width = 32;
  spec.clip.height = 32;
  spec.clip.frames = 10;
  std::string front, rear;
  ASSERT_TRUE(fixtures::WriteMovPair(dir_.Mkdir("m"), spec, "NOR", &front, &rear));
  {
    DataDirStruct lib;
    RowsDouble rows;
    // With the rear file first, its partner is found by changing 00002 to 00001, and both files
    // become one clip.
    EXPECT_EQ(lib.AddRecording(rear, &rows), 1);
    EXPECT_EQ(lib.AddRecording(front, &rows), 0);  // it is the pair's front already
    ASSERT_EQ(lib.clip_count(), 1);
    const ClipRecord& r = *lib.clips().begin()->second;
    EXPECT_EQ(r.front_path, front);
    EXPECT_EQ(r.rear_path, rear);
    EXPECT_EQ(r.container, CONTAINER_MOV);
    EXPECT_EQ(r.flags, KIND_NORMAL | NO_DURATION);
    // 1800 is not a count of the 10 frames written. NO_DURATION keeps it from being shown as
    // 01:00.
    EXPECT_EQ(r.telemetry.total_frames, 1800);
    EXPECT_EQ(rows.rows[0].columns.at(3), "--:--");
  }
  {
    DataDirStruct lib;
    RowsDouble rows;
    // With the front file first, it is listed alone, as a rear path with no front. The rear file
    // then brings the pair as a second clip, so the front file stands in both.
    EXPECT_EQ(lib.AddRecording(front, &rows), 1);  // a clip of its own: no partner
    EXPECT_EQ(lib.AddRecording(rear, &rows), 1);   // then the pair
    ASSERT_EQ(lib.clip_count(), 2);
    auto it = lib.clips().begin();
    EXPECT_EQ(it->second->front_path, "");
    EXPECT_EQ(it->second->rear_path, front);
    ++it;
    EXPECT_EQ(it->second->front_path, front);
    EXPECT_EQ(it->second->rear_path, rear);
    EXPECT_EQ(lib.AddRecording(rear, &rows), 0);  // same key again: nothing new
    EXPECT_EQ(rows.rows.size(), 2u);
  }
}

TEST_F(CardTest, OperationsByKey) {
  std::string p = Clip("card/NORMAL", "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream, 45);
  DataDirStruct lib;
  std::string key;
  ASSERT_GT(lib.ClassifyRecording(p, DUP_EQUAL_PATH, &key), 1);

  VideoStreamEntry streams[2];
  EXPECT_EQ(lib.GetVideoStreams(key, streams), 2);
  EXPECT_EQ(streams[0].stream_index, 0);
  EXPECT_EQ(streams[1].stream_index, 2);
  EXPECT_EQ(lib.GetFrameCount(key), 45);
  ASSERT_NE(lib.GetClipPath(key), nullptr);
  EXPECT_EQ(*lib.GetClipPath(key), p);
  EXPECT_NE(lib.LoadClip(key), nullptr);
  EXPECT_EQ(lib.ReleaseTelemetry(key), 1);

  // An unknown key gives null or 0 from each of the calls below and no exception.
  const std::string gone = "no such key";
  EXPECT_EQ(lib.LoadClip(gone), nullptr);
  EXPECT_EQ(lib.GetVideoStreams(gone, streams), 0);
  EXPECT_EQ(lib.GetFrameCount(gone), 0);
  EXPECT_EQ(lib.GetClipPath(gone), nullptr);
  EXPECT_EQ(lib.RemoveClip(gone), 0);
  EXPECT_EQ(lib.ReleaseTelemetry(gone), 0);
  // Starts at -1 to show that the call itself sets the count to 0.
  int n = -1;
  EXPECT_EQ(lib.GetGpsFixes(gone, &n), nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(lib.GetGSamples(gone, &n), nullptr);

  // Removing forgets the clip for the duplicate test as well.
  EXPECT_EQ(lib.RemoveClip(key), 1);
  EXPECT_EQ(lib.clip_count(), 0);
  // A path still remembered would return 1 here.
  EXPECT_GT(lib.ClassifyRecording(p, DUP_EQUAL_PATH, nullptr), 1);
}

TEST(DataDirStruct, EmptyLibrary) {
  DataDirStruct lib;
  KindCounts c = lib.CountKinds();
  EXPECT_EQ(c.normal + c.event + c.manual + c.parking, 0);
  RowsDouble rows;
  EXPECT_EQ(lib.FillPlaylist(&rows, KIND_ALL), 0);
  // The scan returns 1 even for a folder that does not exist, so its result does not tell whether
  // anything was found; clip_count does.
  EXPECT_EQ(lib.ScanRecorderFolders("/nonexistent/card"), 1);
  EXPECT_EQ(lib.clip_count(), 0);
}

// A rate the header gives as dwRate/dwScale = 0xFFFFFFFF reads as -1 frames per second: the
// playlist shows no duration rather than a negative one.
TEST_F(CardTest, RateBeyondTheIntRangeShowsNoDuration) {
  const std::string p = Clip("f", "2017_0125_103000_NOR_0001.AVI", Generation::kTextStream, 8);
  Bytes b = fixtures::ReadFileBytes(p);
  const std::size_t strh = test::StrhData(b, 0);
  ASSERT_NE(strh, 0u);
  // 0xFFFFFFFF / 1 is -1 as a 32-bit int, and 8 frames divided by that rate would make -8 seconds.
  test::SetU32(b, strh + 20, 1);           // dwScale
  test::SetU32(b, strh + 24, 0xFFFFFFFF);  // dwRate
  ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
  DataDirStruct lib;
  RowsDouble rows;
  lib.AddFolderEntries(dir_ / "f", &rows);
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(rows.rows[0].columns[3], "--:--");
}

// A clip of four seconds cut after its first half is listed with the two seconds it holds.
TEST_F(CardTest, ClipCutInHalfIsListedWithWhatItHolds) {
  for (Generation g : {Generation::kTextStream, Generation::kHeaderAtoms}) {
    SCOPED_TRACE(g == Generation::kTextStream ? "text stream" : "header atoms");
    const std::string folder = g == Generation::kTextStream ? "text" : "atoms";
    const std::string p = Clip(folder, "2017_0125_103000_NOR_0001.AVI", g, 120);
    Bytes b = fixtures::ReadFileBytes(p);
    const auto chunks = test::MoviChunks(b);
    std::size_t cut = 0;
    int front = 0;
    // Finds where the 61st front picture starts, so that cutting there leaves 60 of the 120. front
    // goes on counting after that, so cut is set only once.
    for (const test::DataChunk& c : chunks)
      if (c.id == "00dc" && ++front == 61) cut = c.at;
    ASSERT_GT(cut, 0u);
    b.resize(cut);
    ASSERT_TRUE(fixtures::WriteFileBytes(p, b));
    DataDirStruct lib;
    RowsDouble rows;
    lib.AddFolderEntries(dir_ / folder, &rows);
    ASSERT_EQ(rows.rows.size(), 1u);
    // The 60 frames left at 30 a second make two seconds. The start of the file is still as
    // written for 120 frames, which would read 00:04.
    EXPECT_EQ(rows.rows[0].columns[3], "00:02");
  }
}

}  // namespace
}  // namespace kavrin
