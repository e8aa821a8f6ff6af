#include "library/data_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "library/avi_repair.h"
#include "library/file_bytes.h"
#include "library/work_progress.h"

namespace kavrin {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// Avoids a double "/", because paths are compared as plain text in the duplicate tests: "/a" and
// "/a/" both give "/a/b".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

// Entry names of one folder in the order the file system returns them; read completely
// before any is classified, since a repair renames files in the folder.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
  // The owner closes the folder on each way out, including an exception while names are added.
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return false;
  while (dirent* e = ::readdir(dir.get())) names->emplace_back(e->d_name);
  return true;
}

// The separator and the 16-character time stamp: same start second.
std::string StartStamp(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // 17 characters are the "/" plus 16 of the name, such as "/2024_0131_093015". The folder drops
  // out, so copies in different folders compare equal.
  return path.substr(slash, 17);
}

bool HasPrefixed(const std::multiset<std::string>& set, const std::string& prefix) {
  // Strings that begin with the prefix sort together, starting at the lower bound, so looking at
  // this one entry is enough.
  auto it = set.lower_bound(prefix);
  return it != set.end() && it->compare(0, prefix.size(), prefix) == 0;
}

// A write-protected card is still a card: its folders need only be readable.
bool ReadableFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(path.c_str(), R_OK | X_OK) == 0;
}

}  // namespace

DataDirStruct::~DataDirStruct() = default;

std::string DataDirStruct::KindLabel(int flags) const {
  int id = KindLabelStringId(flags);
  if (id && string_loader) {
    std::string s = string_loader(id, language_id);
    if (!s.empty()) return s;
  }
  return KindLabelText(flags, language_id);
}

int DataDirStruct::IsRecorderRoot(const std::string& folder) {
  if (folder.empty()) return 0;
  return ReadableFolder(FindChildIgnoreCase(folder, "NORMAL")) &&
                 ReadableFolder(FindChildIgnoreCase(folder, "EVENT"))
             ? 1
             : 0;
}

int DataDirStruct::ScanRecorderFolders(const std::string& root) {
  static constexpr struct {
    const char* name;
    int rule;
  } kFolders[] = {{"EVENT", DUP_EQUAL_PATH},
                  {"MANUAL", DUP_EQUAL_PATH},
                  {"NORMAL", DUP_CONTINUOUS},
                  {"EVENT_P", DUP_EQUAL_PATH},
                  {"PARKING", DUP_PARKING}};
  // Every folder is listed first, so that the progress knows the whole count.
  struct Listed {
    std::string dir;
    int rule;
    std::vector<std::string> names;
  };
  std::vector<Listed> listed;
  int total = 0;
  for (const auto& f : kFolders) {
    Listed l{FindChildIgnoreCase(root, f.name), f.rule, {}};
    if (l.dir.empty() || !ListFolder(l.dir, &l.names)) continue;
    std::erase_if(l.names, [](const std::string& n) { return n == "." || n == ".."; });
    total += static_cast<int>(l.names.size());
    listed.push_back(std::move(l));
  }
  int done = 0;
  ReportScanFiles(done, total);
  for (const Listed& l : listed)
    for (const std::string& n : l.names) {
      ClassifyRecording(JoinPath(l.dir, n), l.rule, nullptr);
      ReportScanFiles(++done, total);
    }
  return 1;
}

int DataDirStruct::AddFolderEntries(const std::string& folder, ClipListControl* list) {
  std::vector<std::string> names;
  if (ListFolder(folder, &names)) {
    std::erase_if(names, [](const std::string& n) { return n == "." || n == ".."; });
    const int total = static_cast<int>(names.size());
    int done = 0;
    ReportScanFiles(done, total);
    for (const std::string& n : names) {
      AddRecording(JoinPath(folder, n), list);
      ReportScanFiles(++done, total);
    }
  }
  return 1;
}

int DataDirStruct::AddRecording(const std::string& path, ClipListControl* list) {
  // The test for a final "." drops the "." and ".." entries that ListFolder passes on.
  if (!list || path.empty() || path.back() == '.') return 0;
  std::string key;
  int flags = ClassifyRecording(path, DUP_EQUAL_PATH, &key);
  // 0 means no usable clip and 1 a duplicate. Real flags start at 2, the lowest kind bit, so they
  // can't be confused with either.
  if (flags <= 1) return 0;
  auto it = clips_.find(key);
  if (it == clips_.end()) return 0;
  // Passes the map's own key, not the local copy, because the row keeps a pointer to it.
  AppendRow(list, it->first, *it->second);
  return 1;
}

bool DataDirStruct::IsDuplicate(const std::string& path, int rule) const {
  if (rule == DUP_EQUAL_PATH) return front_paths_.count(path) > 0;
  // A clip without header telemetry hides only its own path; the stamp tests below rest on clips
  // that have it.
  if (plain_front_paths_.count(path)) return true;
  const std::string stamp = StartStamp(path);
  if (event_stamps_.count(stamp)) return true;
  if (rule == DUP_CONTINUOUS) {
    if (manual_stamps_.count(stamp)) return true;
    return HasPrefixed(other_telemetry_paths_, path);
  }
  // In the parking folder a manual clip counts by path only, not by start second as in the
  // continuous folder.
  return HasPrefixed(other_telemetry_paths_, path) || HasPrefixed(manual_telemetry_paths_, path);
}

void DataDirStruct::IndexClip(const ClipRecord& rec) {
  const std::string& p = rec.front_path;
  // A MOV clip whose partner was not found has no front path and stays out of the indexes; only
  // the key test in ClassifyRecording catches it again.
  if (p.empty()) return;
  front_paths_.insert(p);
  if (!rec.header_telemetry)
    plain_front_paths_.insert(p);
  else if (rec.flags & KIND_EVENT)
    event_stamps_.insert(StartStamp(p));
  else if (rec.flags & KIND_MANUAL) {
    manual_stamps_.insert(StartStamp(p));
    manual_telemetry_paths_.insert(p);
  } else
    other_telemetry_paths_.insert(p);
}

// Must take the same branches as IndexClip, so a listed record's front path, flags and
// header_telemetry may not change in between.
void DataDirStruct::UnindexClip(const ClipRecord& rec) {
  const std::string& p = rec.front_path;
  if (p.empty()) return;
  auto drop = [](auto& set, const std::string& v) {
    auto it = set.find(v);
    // Erases one entry by iterator. Erasing by value would remove all equal ones, and two event
    // clips can share a stamp.
    if (it != set.end()) set.erase(it);
  };
  drop(front_paths_, p);
  if (!rec.header_telemetry)
    drop(plain_front_paths_, p);
  else if (rec.flags & KIND_EVENT)
    drop(event_stamps_, StartStamp(p));
  else if (rec.flags & KIND_MANUAL) {
    drop(manual_stamps_, StartStamp(p));
    drop(manual_telemetry_paths_, p);
  } else
    drop(other_telemetry_paths_, p);
}

int DataDirStruct::ClassifyRecording(const std::string& path, int rule, std::string* out_key) {
  ClipName name;
  if (!ParseClipName(path, &name)) return 0;
  if (IsDuplicate(path, rule)) {
    // A hidden copy is still a recording on the card: an interrupted one is repaired all
    // the same (the repair of its listed twin may have been stopped before it got here).
    if (rule != DUP_EQUAL_PATH && name.container == CONTAINER_AVI && IsInterruptedName(path)) {
      std::string hidden = path;
      if (RepairInterruptedAviReport(hidden).write_protected)
        write_protected_unrepaired.push_back(path);
    }
    return 1;
  }

  HeaderInfo h;
  std::string actual = path;
  int r = ReadClipHeader(actual, name.container, &h);
  if (h.write_protected == 1) write_protected_unrepaired.push_back(path);
  if (h.write_protected == 2) write_failed_unrepaired.push_back(path);
  if (r != HDR_OK && r != HDR_NO_COUNT) return 0;
  int flags = name.kind | (r == HDR_NO_COUNT ? NO_DURATION : 0);

  std::string key;
  if (actual != path) {
    std::uint64_t length = 0;
    if (!OpenRegularFile(actual, false, &length).valid()) return 0;
    std::string new_name(FileNameOf(actual));
    if (h.header_telemetry && flags == name.kind)
      PropagateRepair(actual, new_name, name.kind, length);
    key = new_name + actual;
  } else {
    key = LowerAscii(FileNameOf(path)) + path;
  }
  // The same key listed already: nothing is added, which makes it a duplicate.
  if (clips_.count(key)) return 1;

  auto rec = std::make_unique<ClipRecord>();
  rec->flags = flags;
  rec->year = name.year;
  rec->month = name.month;
  rec->day = name.day;
  rec->hour = name.hour;
  rec->minute = name.minute;
  rec->second = name.second;
  rec->container = name.container;
  rec->telemetry.total_frames = h.total_frames;
  if (name.container == CONTAINER_AVI) {
    rec->front_path = actual;
    rec->video_stream_count = h.video_stream_count;
    rec->video_streams[0] = h.video_streams[0];
    rec->video_streams[1] = h.video_streams[1];
    rec->telemetry.frame_rate = h.video_streams[0].frame_rate;
    rec->header_telemetry = h.header_telemetry;
    rec->telemetry.text_stream_index = h.text_stream_index;
  } else {
    std::string partner = MovPartnerPath(path);
    if (!partner.empty() && OpenRegularFile(partner, false, nullptr).valid())
      rec->front_path = partner;
    rec->rear_path = path;
  }
  IndexClip(*rec);
  clips_.emplace(key, std::move(rec));
  if (out_key) *out_key = key;
  return flags;
}

void DataDirStruct::AppendRow(ClipListControl* list, const std::string& key,
                              const ClipRecord& rec) const {
  std::string label = KindLabel(rec.flags);
  int row = list->InsertItem(label);
  if (row < 0) return;
  // The address holds until the clip is erased, since a std::map does not move its keys when
  // others come or go.
  list->SetItemData(row, &key);
  list->SetItemText(row, 1, label);
  list->SetItemText(row, 2,
                    StartTimeText(rec.year, rec.month, rec.day, rec.hour, rec.minute, rec.second));
  list->SetItemText(row, 3,
                    DurationText(rec.flags, rec.telemetry.total_frames, rec.container,
                                 rec.video_streams[0].frame_rate));
}

int DataDirStruct::AppendClipRow(ClipListControl* list, const std::string& key) const {
  auto it = clips_.find(key);
  if (!list || it == clips_.end()) return 0;
  AppendRow(list, it->first, *it->second);
  return 1;
}

int DataDirStruct::FillPlaylist(ClipListControl* list, int kind_mask) const {
  if (!list || clips_.empty()) return 0;
  for (const auto& [key, rec] : clips_) {
    if (rec->flags == 0) continue;
    // KIND_ALL skips the bit test; any other mask needs one common bit, so 0x06 lists normal and
    // event clips.
    if (kind_mask == KIND_ALL || (rec->flags & kind_mask)) AppendRow(list, key, *rec);
  }
  return 1;
}

KindCounts DataDirStruct::CountKinds() const {
  KindCounts c;
  for (const auto& [key, rec] : clips_) {
    switch (FirstKindBit(rec->flags)) {
      case KIND_NORMAL:
        ++c.normal;
        break;
      case KIND_EVENT:
        ++c.event;
        break;
      case KIND_MANUAL:
        ++c.manual;
        break;
      case KIND_PARKING:
        ++c.parking;
        break;
    }
  }
  return c;
}

ClipRecord* DataDirStruct::LoadClip(const std::string& key) {
  auto it = clips_.find(key);
  if (it == clips_.end()) return nullptr;
  ClipRecord* rec = it->second.get();
  // An AVI with neither header atoms nor a text stream has no telemetry source, so the caller gets
  // null although the clip is listed.
  if (rec->container == CONTAINER_AVI && !rec->header_telemetry &&
      rec->telemetry.text_stream_index < 0)
    return nullptr;
  if (!rec->front_path.empty()) {
    if (rec->container == CONTAINER_AVI)
      LoadAviTelemetry(rec->telemetry, rec->front_path);
    else
      LoadMovTelemetry(rec->telemetry, rec->front_path);
  }
  return rec;
}

// Fills both entries even when the count is 1. For an unknown key `out` is left untouched.
int DataDirStruct::GetVideoStreams(const std::string& key, VideoStreamEntry out[2]) const {
  auto it = clips_.find(key);
  if (it == clips_.end()) return 0;
  out[0] = it->second->video_streams[0];
  out[1] = it->second->video_streams[1];
  return it->second->video_stream_count;
}

int DataDirStruct::GetFrameCount(const std::string& key) const {
  auto it = clips_.find(key);
  if (it == clips_.end()) return 0;
  int n = it->second->telemetry.total_frames;
  return n > 0 ? n : 0;
}

const std::string* DataDirStruct::GetClipPath(const std::string& key) const {
  auto it = clips_.find(key);
  if (it == clips_.end() || it->second->front_path.empty()) return nullptr;
  return &it->second->front_path;
}

int DataDirStruct::RemoveClip(const std::string& key) {
  auto it = clips_.find(key);
  if (it == clips_.end()) return 0;
  // Must run before the erase, because it reads the record.
  UnindexClip(*it->second);
  clips_.erase(it);
  return 1;
}

int DataDirStruct::ReleaseTelemetry(const std::string& key) {
  auto it = clips_.find(key);
  if (it == clips_.end()) return 0;
  ClipTelemetry& t = it->second->telemetry;
  t.gps_fixes = {};
  t.g_samples = {};
  // LoadAviTelemetry returns at once while either count is above zero, so both must be cleared for
  // a later LoadClip to read the file again.
  t.gps_count = 0;
  t.g_count = 0;
  return 1;
}

const GpsFix* DataDirStruct::GetGpsFixes(const std::string& key, int* count) const {
  auto it = clips_.find(key);
  // Set first, so that the count is 0 on every path that returns null.
  if (count) *count = 0;
  if (it == clips_.end()) return nullptr;
  const ClipTelemetry& t = it->second->telemetry;
  if (t.gps_count <= 0 || t.gps_fixes.empty()) return nullptr;
  if (count) *count = t.gps_count;
  return t.gps_fixes.data();
}

const GSample* DataDirStruct::GetGSamples(const std::string& key, int* count) const {
  auto it = clips_.find(key);
  if (count) *count = 0;
  if (it == clips_.end()) return nullptr;
  const ClipTelemetry& t = it->second->telemetry;
  if (t.g_count <= 0 || t.g_samples.empty()) return nullptr;
  if (count) *count = t.g_count;
  // Points into the record: valid until the samples are released or the clip is removed.
  return t.g_samples.data();
}

}  // namespace kavrin
