#include "library/avi_repair.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "library/avi_movi_walk.h"
#include "library/clip_name.h"
#include "library/file_bytes.h"
#include "library/work_progress.h"

namespace kavrin {

namespace {

constexpr std::uint64_t k4GiB = std::uint64_t(1) << 32;
// Stream headers larger than this are no recorder's.
constexpr std::uint64_t kMaxHeader = 16u << 20;
constexpr std::size_t kBatch = 4096 * 16;
constexpr std::uint64_t kMaxSavedTail = 16u << 20;
constexpr std::size_t kMaxHeldEntries = 1u << 20;  // 16 MiB of index entries

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

// A rename is recorded in the folder, so the folder is synced for the new name to outlast a power
// cut. Failure to open or sync it is ignored.
void SyncFolderOf(const std::string& path) {
  const std::string folder =
      FolderOf(path).empty() ? std::string("/") : std::string(FolderOf(path));
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    SyncFolderOf(to);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: look first, accepting the small race.
  struct stat st;
  // Only ENOENT proves the target absent; any other lstat error counts as taken.
  if (::lstat(to.c_str(), &st) == 0 || errno != ENOENT) return false;
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  SyncFolderOf(to);
  return true;
}

// An exact match wins and saves reading the folder; otherwise the first entry in readdir order
// that differs only in case is returned. Empty means no match or a folder that cannot be opened.
std::string FindChildIgnoreCase(const std::string& folder, const std::string& name) {
  std::string exact = folder + "/" + name;
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.empty() ? "/" : folder.c_str()));
  if (!dir) return {};
  while (dirent* e = ::readdir(dir.get())) {
    if (EqualsIgnoreCase(e->d_name, name)) return folder + "/" + e->d_name;
  }
  return {};
}

namespace {

std::string Because(const char* what, int err) {
  return std::string(what) + " (" + std::strerror(err) + ")";
}

// Finishes the name of a file whose content is consistent.
void GiveRepairedName(std::string& path, RepairReport& r) {
  std::string renamed = RepairedName(path);
  if (renamed.empty()) return;
  if (RenameNoReplace(path, renamed)) {
    path = renamed;
    r.renamed = true;
    return;
  }
  const int err = errno;
  r.reason = err == EEXIST || err == ENOTEMPTY || err == 0
                 ? "name kept because " + std::string(FileNameOf(renamed)) + " exists"
                 : Because("name kept because the rename failed", err);
}

// Room for `n` more bytes after `at`, asked for before anything is written.
bool ReserveSpace(int fd, std::uint64_t at, std::uint64_t n, int* err) {
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(n)) == 0)
    return true;
  *err = errno;
  if (*err == ENOSPC || *err == EDQUOT) return false;
  // File systems without fallocate: ask how much is free.
  struct statvfs v;
  if (::fstatvfs(fd, &v) != 0) return true;
  if (std::uint64_t(v.f_bavail) * v.f_frsize < n + 65536) {
    *err = ENOSPC;
    return false;
  }
  return true;
}

}  // namespace

// Bytes of the walk between two progress reports.
constexpr std::uint64_t kProgressStep = 4 << 20;

RepairReport RepairInterruptedAviReport(std::string& path) {
  RepairReport r;
  std::uint64_t length = 0;
  FileHandle f = OpenRegularFile(path, true, &length);
  if (!f.valid()) {
    const int err = errno;
    r.write_protected = (err == EROFS || err == EACCES || err == EPERM) &&
                        OpenRegularFile(path, false, nullptr).valid();
    r.reason = Because("cannot be opened for writing", err);
    return r;
  }
  const int fd = f.get();

  unsigned char riff[8];
  if (!ReadAt(fd, 0, riff, 8) || !FourCc(riff, "RIFF")) {
    r.reason = "not a RIFF file";
    return r;
  }
  if (std::uint64_t(Le32(riff + 4)) + 8 == length) {
    // Consistent: a repair that was stopped before its rename is finished here.
    f.reset();
    r.status = REPAIR_CONSISTENT;
    if (IsInterruptedName(path)) GiveRepairedName(path, r);
    return r;
  }
  // 32-bit sizes and offsets cannot describe such a file.
  if (length >= k4GiB) {
    r.reason = "4 GiB or larger: beyond what AVI sizes can describe";
    return r;
  }

  InterruptedLayout l;
  if (!WalkAviHeader(fd, length, l.streams) || l.streams.movi < 52 || l.streams.movi > length) {
    r.reason = "no complete header before the recorded data";
    return r;
  }
  const AviStreams& s = l.streams;
  // The walk reads the whole file: it is what takes long on a large one.
  struct RepairEnd {
    ~RepairEnd() { ReportRepair(std::string(), 0, 0); }
  } repair_end;
  std::uint64_t told = 0;
  ReportRepair(path, 0, length);
  // The entries are kept from the walk unless there are very many; then a second walk
  // writes them.
  std::vector<AviIndexEntry> held;
  bool all_held = true;
  WalkAviData(fd, length, s, l.totals, [&](const AviIndexEntry& e) {
    const std::uint64_t at = s.movi + e.offset;
    if (at >= told + kProgressStep) {
      told = at;
      ReportRepair(path, at, length);
    }
    if (!all_held) return;
    if (held.size() < kMaxHeldEntries) {
      held.push_back(e);
    } else {
      all_held = false;
      std::vector<AviIndexEntry>().swap(held);
    }
  });
  const AviWalkTotals& t = l.totals;
  r.front = t.front;
  r.rear = t.rear;
  r.audio = t.audio;
  r.text = t.text;
  if (s.rear < 0) {
    r.reason = "only one camera stream";
    return r;
  }
  if (t.front < 5 || t.rear < 5) {
    r.reason = "fewer than five readable frames in a camera (front " + std::to_string(t.front) +
               ", rear " + std::to_string(t.rear) + ")";
    return r;
  }

  const std::uint64_t m = s.movi;
  const std::uint64_t x = (t.end + 1) & ~std::uint64_t(1);  // the index starts even
  const std::uint64_t z = x - m + 4;
  const std::uint64_t index_size = t.entries * 16;
  const std::uint64_t riff_size = x + 8 + index_size - 8;
  const std::uint64_t new_length = x + 8 + index_size;
  if (riff_size + 8 >= k4GiB) {
    r.reason = "the index would make the file 4 GiB or larger";
    return r;
  }
  // Every header field the patch writes must lie inside the header, before "movi".
  const std::uint64_t header_end = m - 12;
  auto inside = [&](std::uint64_t at, std::uint64_t n) { return at + n <= header_end; };
  if (!inside(36, 4) || !inside(48, 4) || !inside(s.front_strh + 32, 4) ||
      !inside(s.rear_strh + 32, 4) ||
      (s.audio >= 0 && !inside(s.audio_strh + (s.strd ? 72 : 36), 0)) ||
      (s.text >= 0 && !inside(s.text_strh + 32, 4)) || m > kMaxHeader) {
    r.reason = "the stream headers do not fit before the recorded data";
    return r;
  }

  // The patched header, prepared whole so that it goes to disk in one write.
  std::vector<unsigned char> original(static_cast<std::size_t>(m));
  if (!ReadAt(fd, 0, original.data(), original.size())) {
    r.reason = Because("the header could not be read", errno);
    return r;
  }
  std::vector<unsigned char> header = original;
  auto put = [&](std::uint64_t at, std::uint32_t v) { PutLe32(header.data() + at, v); };
  std::uint32_t max_bytes = 0;
  if (s.front_rate && t.front)
    max_bytes = static_cast<std::uint32_t>(std::uint64_t(s.front_rate) * z / t.front);
  put(36, max_bytes);
  put(48, s.strd ? t.front + t.rear : t.front);
  put(s.front_strh + 32, t.front);
  put(s.rear_strh + 32, t.rear);
  if (s.audio >= 0) {
    if (s.strd) {
      const std::uint32_t scale = Le32(header.data() + s.audio_strh + 20);
      const std::uint32_t rate_hz = Le32(header.data() + s.audio_strh + 68);
      const std::uint64_t rr = std::uint64_t(rate_hz) * scale;
      put(s.audio_strh + 32, static_cast<std::uint32_t>(t.audio_samples));
      put(s.audio_strh + 24, static_cast<std::uint32_t>(rr + (rr % 1000) / 100));
    } else {
      put(s.audio_strh + 32, t.audio);
    }
  }
  if (s.text >= 0) put(s.text_strh + 32, t.text);
  put(m - 8, static_cast<std::uint32_t>(z));

  // What the card allows is asked before the first write, so that a refusal changes nothing.
  int err = 0;
  if (new_length < length && ::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    r.write_failed = true;
    r.reason = Because("the file system does not allow changing the file's length", errno);
    return r;
  }
  if (new_length > length && !ReserveSpace(fd, length, new_length - length, &err)) {
    r.write_failed = true;
    r.reason = Because("not enough free space for the index", err);
    return r;
  }

  // The bytes the index goes over, and those the cut after it drops, to put back when a write
  // fails. What follows the last whole chunk is normally a chunk cut short, so this is small.
  const std::uint64_t tail_end = length > new_length && length - t.end <= kMaxSavedTail
                                     ? length
                                     : std::min(length, new_length);
  std::vector<unsigned char> tail(static_cast<std::size_t>(tail_end - std::min(tail_end, t.end)));
  if (!tail.empty() && !ReadAt(fd, t.end, tail.data(), tail.size())) {
    r.reason = Because("the end of the file could not be read", errno);
    return r;
  }
  bool cut = false;  // the file was shortened
  auto undo = [&](const char* what, int e) {
    bool restored = (!cut || tail_end == length) &&
                    WriteAt(fd, 0, original.data(), original.size()) &&
                    (tail.empty() || WriteAt(fd, t.end, tail.data(), tail.size()));
    struct stat st;
    if (restored && ::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) != length)
      restored = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
    restored = restored && ::fsync(fd) == 0;
    r.status = restored ? REPAIR_UNTOUCHED : REPAIR_PARTIAL;
    r.write_failed = true;
    r.reason = restored ? Because(what, e)
                        : Because(what, e) + "; index partly written, run the repair again";
    return r;
  };

  // 1. The index, after the last chunk that was recorded whole.
  std::vector<unsigned char> batch;
  batch.reserve(kBatch + 16);
  if (t.end & 1) batch.push_back(0);  // pad byte of an odd last chunk
  batch.insert(batch.end(), {'i', 'd', 'x', '1'});
  batch.resize(batch.size() + 4);
  PutLe32(batch.data() + batch.size() - 4, static_cast<std::uint32_t>(index_size));
  std::uint64_t at = t.end;
  bool ok = true;
  int write_err = 0;
  auto flush = [&]() {
    if (ok && !batch.empty()) {
      ok = WriteAt(fd, at, batch.data(), batch.size());
      if (!ok) write_err = errno;
      at += batch.size();
    }
    batch.clear();
  };
  auto add = [&](const AviIndexEntry& e) {
    unsigned char b[16];
    std::memcpy(b, e.id, 4);
    PutLe32(b + 4, e.flags);
    PutLe32(b + 8, e.offset);
    PutLe32(b + 12, e.size);
    batch.insert(batch.end(), b, b + 16);
    if (batch.size() >= kBatch) flush();
  };
  AviWalkTotals again;
  if (all_held) {
    for (const AviIndexEntry& e : held) add(e);
    again.entries = held.size();
  } else {
    WalkAviData(fd, length, s, again, add);
  }
  flush();
  if (!ok) return undo("writing the index failed", write_err);
  if (again.entries != t.entries || at != new_length) return undo("the file changed", EAGAIN);
  if (::fsync(fd) != 0) return undo("writing the index failed", errno);
  // 2. The counts and sizes, all but the RIFF size.
  PutLe32(header.data() + 4, Le32(original.data() + 4));
  if (!WriteAt(fd, 0, header.data(), header.size()))
    return undo("writing the header failed", errno);
  if (::fsync(fd) != 0) return undo("writing the header failed", errno);
  // 3. The RIFF size, and the length that matches it: the file is consistent from here on.
  unsigned char size_field[4];
  PutLe32(size_field, static_cast<std::uint32_t>(riff_size));
  if (!WriteAt(fd, 4, size_field, 4)) return undo("writing the header failed", errno);
  if (new_length < length) {
    if (::ftruncate(fd, static_cast<off_t>(new_length)) != 0)
      return undo("cutting the file after its index failed", errno);
    cut = true;
  }
  if (::fsync(fd) != 0) return undo("writing the header failed", errno);
  f.reset();

  r.status = REPAIR_DONE;
  GiveRepairedName(path, r);
  return r;
}

int RepairInterruptedAvi(std::string& path) {
  const RepairReport r = RepairInterruptedAviReport(path);
  return r.status == REPAIR_CONSISTENT || r.status == REPAIR_DONE ? 1 : 0;
}

void PropagateRepair(const std::string& repaired_path, const std::string& new_file_name, int kind,
                     std::uint64_t /*repaired_length*/) {
  std::string_view folder = FolderOf(repaired_path);
  std::string_view folder_name = FileNameOf(folder);
  std::string root(FolderOf(folder));
  if (folder_name.empty()) return;

  struct Pairing {
    const char* counterpart;
    const char* ending;
  };
  const char* tag = nullptr;
  std::vector<Pairing> pairings;
  if (kind == KIND_NORMAL && EqualsIgnoreCase(folder_name, "NORMAL")) {
    tag = "_NOR";
    pairings = {{"EVENT", "_EVT_EXIT.AVI"}, {"MANUAL", "_MAN_EXIT.AVI"}};
  } else if (kind == KIND_PARKING && EqualsIgnoreCase(folder_name, "PARKING")) {
    tag = "_PAK";
    pairings = {{"EVENT_P", "_EVP_EXIT.AVI"}};
  } else if (kind == KIND_EVENT && EqualsIgnoreCase(folder_name, "EVENT_P")) {
    tag = "_EVP";
    pairings = {{"PARKING", "_PAK_EXIT.AVI"}};
  } else if (kind == KIND_EVENT && EqualsIgnoreCase(folder_name, "EVENT")) {
    tag = "_EVT";
    pairings = {{"NORMAL", "_NOR_EXIT.AVI"}};
  } else if (kind == KIND_MANUAL && EqualsIgnoreCase(folder_name, "MANUAL")) {
    tag = "_MAN";
    pairings = {{"NORMAL", "_NOR_EXIT.AVI"}};
  } else {
    return;
  }
  std::string upper_name(new_file_name);
  for (char& c : upper_name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t at = upper_name.find(tag);
  if (at == std::string::npos) return;

  for (const Pairing& p : pairings) {
    std::string dir = FindChildIgnoreCase(root, p.counterpart);
    if (dir.empty()) continue;
    std::string candidate = FindChildIgnoreCase(dir, new_file_name.substr(0, at) + p.ending);
    if (candidate.empty() || !OpenRegularFile(candidate, true, nullptr).valid()) continue;
    // The copy is repaired from its own bytes: it may hold more than this one.
    RepairInterruptedAviReport(candidate);
    return;
  }
}

}  // namespace kavrin
