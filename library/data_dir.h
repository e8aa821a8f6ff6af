#pragma once
// The recording library: every clip found on the card or in the folders and files the user
// opened, one record per clip in start-time order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/avi_header.h"
#include "library/clip_list_control.h"
#include "library/clip_name.h"
#include "library/telemetry.h"

namespace kavrin {

struct ClipRecord {
  std::string front_path;
  std::string rear_path;
  int flags = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int container = 0;
  int header_telemetry = 0;
  int video_stream_count = 0;
  VideoStreamEntry video_streams[2];
  ClipTelemetry telemetry;
};

// Duplicate rules of ClassifyRecording, by the folder the file lies in.
enum DuplicateRule {
  DUP_EQUAL_PATH = 0,  // same path listed
  DUP_CONTINUOUS = 1,  // continuous folder: hidden by an event or manual copy
  DUP_PARKING = 2,     // parking folder: hidden by a parking-event copy
};

struct KindCounts {
  int normal = 0, event = 0, manual = 0, parking = 0;
};

// Loads a string of the resource library by id in a language.
using StringLoader = std::function<std::string(int id, std::uint16_t language_id)>;

class DataDirStruct {
 public:
  using ClipMap = std::map<std::string, std::unique_ptr<ClipRecord>>;

  DataDirStruct() = default;
  DataDirStruct(const DataDirStruct&) = delete;
  DataDirStruct& operator=(const DataDirStruct&) = delete;
  virtual ~DataDirStruct();

  const ClipMap& clips() const { return clips_; }
  int clip_count() const { return static_cast<int>(clips_.size()); }

  std::uint16_t language_id = 1042;
  // Interrupted recordings met since the list was last emptied that could not be repaired
  // because the card is write-protected (listed from what could be read, or left out).
  std::vector<std::string> write_protected_unrepaired;
  // The same for cards that refused or failed a write the repair needed.
  std::vector<std::string> write_failed_unrepaired;
  // Kind labels come from here; without it the fixed Korean labels are used.
  StringLoader string_loader;

  static int IsRecorderRoot(const std::string& folder);
  int ScanRecorderFolders(const std::string& root);
  int AddFolderEntries(const std::string& folder, ClipListControl* list);
  int AddRecording(const std::string& path, ClipListControl* list);
  int ClassifyRecording(const std::string& path, int rule, std::string* out_key);
  int FillPlaylist(ClipListControl* list, int kind_mask) const;
  KindCounts CountKinds() const;
  ClipRecord* LoadClip(const std::string& key);
  int GetVideoStreams(const std::string& key, VideoStreamEntry out[2]) const;
  int GetFrameCount(const std::string& key) const;
  const std::string* GetClipPath(const std::string& key) const;
  int RemoveClip(const std::string& key);
  int ReleaseTelemetry(const std::string& key);
  const GpsFix* GetGpsFixes(const std::string& key, int* count) const;
  const GSample* GetGSamples(const std::string& key, int* count) const;

  std::string KindLabel(int flags) const;
  // Appends the playlist row of one listed clip; 0 when the key is not listed.
  int AppendClipRow(ClipListControl* list, const std::string& key) const;

 private:
  bool IsDuplicate(const std::string& path, int rule) const;
  void IndexClip(const ClipRecord& rec);
  void UnindexClip(const ClipRecord& rec);
  void AppendRow(ClipListControl* list, const std::string& key, const ClipRecord& rec) const;

  ClipMap clips_;
  // Indexes over the listed clips' front paths that answer the duplicate tests without
  // walking the whole list.
  std::unordered_multiset<std::string> front_paths_;        // every clip
  std::unordered_multiset<std::string> plain_front_paths_;  // clips without header telemetry
  std::unordered_multiset<std::string> event_stamps_;       // header telemetry, event
  std::unordered_multiset<std::string> manual_stamps_;      // header telemetry, manual
  std::multiset<std::string> other_telemetry_paths_;        // header telemetry, other kinds
  std::multiset<std::string> manual_telemetry_paths_;       // header telemetry, manual
};

}  // namespace kavrin
