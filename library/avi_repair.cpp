/*
 * Mends AVI files whose recording was cut off, by writing an index and the header counts, and
 * carries a repair over to a related clip in a sibling folder. RepairInterruptedAvi walks the
 * header for stream numbers and field positions, walks the data twice, once to count and once to
 * write the index, and patches the header last. PropagateRepair then needs only the repaired
 * file's path, name and length. Both give the result its new name through RenameNoReplace.
 */
#include "library/avi_repair.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "library/clip_name.h"
#include "library/file_bytes.h"

namespace kavrin {

namespace {

constexpr std::uint64_t k4GiB = std::uint64_t(1) << 32;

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

// What the header walk learns about the streams.
struct Streams {
  // The number the next vids, auds or txts stream gets; other types get none. The strh fields
  // below hold file positions of the stream header data, where counts are patched later.
  int counter = 0;
  int front = -1, rear = -1, audio = -1, text = -1;
  std::uint64_t front_strh = 0, rear_strh = 0, audio_strh = 0, text_strh = 0;
  std::uint32_t front_rate = 0;
  int channels = 1;
  bool strd = false;
  std::uint64_t movi = 0;  // M: first byte inside "movi"
};

// Starts after the RIFF signature, size and form type. Returns true only once movi is reached; a
// false return leaves s partly filled.
bool WalkHeader(int fd, std::uint64_t length, Streams& s) {
  std::uint64_t p = 12;
  for (;;) {
    unsigned char h[8];
    if (p > length || length - p < 8 || !ReadAt(fd, p, h, 8)) return false;
    std::uint32_t size = Le32(h + 4);
    p += 8;
    if (FourCc(h, "LIST")) {
      unsigned char type[4];
      if (!ReadAt(fd, p, type, 4)) return false;
      p += 4;
      if (FourCc(type, "movi")) break;
      // hdrl and strl hold the stream headers; other lists (INFO, odml) are stepped over.
      if (!FourCc(type, "hdrl") && !FourCc(type, "strl")) p += size >= 4 ? size - 4 : 0;
      continue;
    }
    if (FourCc(h, "strh")) {
      unsigned char type[4];
      if (!ReadAt(fd, p, type, 4)) return false;
      if (FourCc(type, "vids")) {
        if (s.front < 0) {
          unsigned char sr[8];
          if (!ReadAt(fd, p + 20, sr, 8)) return false;
          std::uint32_t scale = Le32(sr), rate = Le32(sr + 4);
          if (scale) s.front_rate = rate / scale;
          s.front = s.counter;
          s.front_strh = p;
        } else {
          s.rear = s.counter;
          s.rear_strh = p;
        }
        ++s.counter;
      } else if (FourCc(type, "auds")) {
        s.audio = s.counter;
        s.audio_strh = p;
        // In a file with a 56-byte strh, 66 is the channel count of the strf after it: 56, plus 8
        // for the chunk header, plus 2 for the format tag. strd has to come before the audio
        // header, or channels stays 1.
        if (s.strd) {
          unsigned char ch[2];
          if (ReadAt(fd, p + 66, ch, 2)) s.channels = Le16(ch);
        }
        ++s.counter;
      } else if (FourCc(type, "txts")) {
        s.text = s.counter;
        s.text_strh = p;
        ++s.counter;
      }
      p += size;
      continue;
    }
    if (FourCc(h, "strd")) s.strd = true;
    p += size;
  }
  s.movi = p;
  return true;
}

struct IndexEntry {
  unsigned char id[4];
  std::uint32_t flags, offset, size;
};

struct WalkTotals {
  std::uint64_t entries = 0;
  std::uint32_t front = 0, rear = 0, audio = 0, text = 0;
  std::uint64_t audio_samples = 0;
  std::uint64_t end = 0;  // file position after the last accepted chunk
  std::uint64_t last_offset = 0, last_size = 0;
};

bool IsChunk(const unsigned char* id, int stream, char a, char b) {
  return stream >= 0 && stream <= 9 && id[0] == '0' && id[1] == '0' + stream && id[2] == a &&
         id[3] == b;
}

// Walks the data chunks inside "movi" from M, reading only each chunk's header and its
// first start-code bytes; a chunk is accepted only when it lies wholly within the file.
template <typename OnEntry>
void WalkData(int fd, std::uint64_t length, const Streams& s, WalkTotals& t, OnEntry&& on_entry) {
  WindowReader r(fd, length);
  const std::uint64_t m = s.movi;
  // With strd, index offsets count from the movi type, so the first chunk is at 4; otherwise they
  // are file positions, so it is at M.
  const std::uint64_t base = s.strd ? 4 : m;
  const std::size_t code_len = s.strd ? 5 : 4;
  std::uint64_t o = 0;
  t.end = m;
  while (m + o < length) {
    unsigned char h[8];
    if (!r.peek(m + o, h, 8)) break;
    std::uint32_t size = Le32(h + 4);
    if (h[0] != '0') break;
    std::uint64_t data = m + o + 8;
    // The 8 header bytes were read, so data is at most length and the subtraction cannot wrap.
    if (size > length - data) break;  // the chunk was cut off
    std::uint32_t flags = 0;
    if (IsChunk(h, s.front, 'd', 'c') || IsChunk(h, s.rear, 'd', 'c')) {
      unsigned char c[5];
      if (size < code_len || !r.peek(data, c, code_len)) break;
      if (s.strd) {
        if (!(c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 1)) break;
        if (c[4] == 0x67) flags = 0x10;
      } else {
        if (!(c[0] == 0 && c[1] == 0 && c[2] == 1)) break;
        if (c[3] == 0x65 || c[3] == 0x67) flags = 0x10;
      }
      if (IsChunk(h, s.front, 'd', 'c'))
        ++t.front;
      else
        ++t.rear;
    } else if (IsChunk(h, s.audio, 'w', 'b')) {
      ++t.audio;
      // Counts 16-bit samples per channel: 8192 bytes are 4096 for one channel and 2048 for two.
      // Shifting the 32-bit size by 32 or more would be undefined.
      t.audio_samples += s.channels < 32 ? size >> s.channels : 0;
    } else if (IsChunk(h, s.text, 't', 'x')) {
      ++t.text;
    } else {
      break;
    }
    IndexEntry e;
    for (int i = 0; i < 4; ++i) e.id[i] = h[i];
    e.flags = flags;
    e.offset = static_cast<std::uint32_t>(base + o);
    e.size = size;
    on_entry(e);
    ++t.entries;
    t.last_offset = base + o;
    t.last_size = size;
    o += std::uint64_t(size) + 8;
    t.end = m + o;
  }
}

bool Put32(int fd, std::uint64_t at, std::uint32_t v) {
  unsigned char b[4];
  PutLe32(b, v);
  return WriteAt(fd, at, b, 4);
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

// Returns 1 when the file is already consistent or was mended, 0 when it was turned down or a step
// failed. The checks before the index write leave the file untouched.
int RepairInterruptedAvi(std::string& path) {
  std::uint64_t length = 0;
  FileHandle f = OpenRegularFile(path, true, &length);
  if (!f.valid()) return 0;
  const int fd = f.get();

  unsigned char riff[8];
  if (!ReadAt(fd, 0, riff, 8) || !FourCc(riff, "RIFF")) return 0;
  if (std::uint64_t(Le32(riff + 4)) + 8 == length) return 1;
  // 32-bit sizes and offsets cannot describe such a file.
  if (length >= k4GiB) return 0;

  Streams s;
  if (!WalkHeader(fd, length, s)) return 0;
  const std::uint64_t m = s.movi;
  if (m < 52 || m > length) return 0;

  WalkTotals t;
  WalkData(fd, length, s, t, [](const IndexEntry&) {});
  if (t.front < 5 || t.rear < 5) return 0;

  // z is the size of the movi list, from its type to the end of the last accepted chunk, by either
  // formula. With M at 2048 and a last chunk of 500 bytes starting 10000 bytes after M, strd gives
  // 10004 + 500 + 8 = 10512, and the other 12048 + 500 + 8 - 2048 + 4 = 10512.
  const std::uint64_t z =
      s.strd ? t.last_offset + t.last_size + 8 : t.last_offset + t.last_size + 8 - m + 4;
  // x is where that chunk ends: 2048 - 4 + 10512 = 12556. Forty entries add 640 bytes, so the RIFF
  // size is 13196 and the file ends at 13204.
  const std::uint64_t x = m - 4 + z;
  const std::uint64_t index_size = t.entries * 16;
  const std::uint64_t riff_size = x + index_size;
  if (riff_size + 8 >= k4GiB) return 0;

  // Every header field the patch writes must lie inside the header, before "movi".
  const std::uint64_t header_end = m - 12;
  auto inside = [&](std::uint64_t at, std::uint64_t n) { return at + n <= header_end; };
  if (!inside(36, 4) || !inside(48, 4) || !inside(s.front_strh + 32, 4) ||
      !inside(s.rear_strh + 32, 4))
    return 0;
  // The length is 0 because 72 and 36 are already the ends of the last audio fields used.
  if (s.audio >= 0 && !inside(s.audio_strh + (s.strd ? 72 : 36), 0)) return 0;
  if (s.text >= 0 && !inside(s.text_strh + 32, 4)) return 0;

  // Index first: it goes after the last accepted chunk, over nothing but the cut-off tail.
  unsigned char head[8] = {'i', 'd', 'x', '1'};
  PutLe32(head + 4, static_cast<std::uint32_t>(index_size));
  if (!WriteAt(fd, x, head, 8)) return 0;
  std::vector<unsigned char> batch;
  batch.reserve(4096 * 16);
  std::uint64_t at = x + 8;
  bool ok = true;
  WalkTotals again;
  // The chunks indexed here all end at or before x, so writing from x + 8 on cannot change them.
  WalkData(fd, length, s, again, [&](const IndexEntry& e) {
    unsigned char b[16];
    for (int i = 0; i < 4; ++i) b[i] = e.id[i];
    PutLe32(b + 4, e.flags);
    PutLe32(b + 8, e.offset);
    PutLe32(b + 12, e.size);
    batch.insert(batch.end(), b, b + 16);
    if (batch.size() >= 4096 * 16) {
      ok = ok && WriteAt(fd, at, batch.data(), batch.size());
      at += batch.size();
      batch.clear();
    }
  });
  if (!batch.empty()) {
    ok = ok && WriteAt(fd, at, batch.data(), batch.size());
    at += batch.size();
  }
  // Stops before the header is touched if a write failed or the two walks differ, since the index
  // would not fit the counts.
  if (!ok || again.entries != t.entries || at != x + 8 + index_size) return 0;
  if (::ftruncate(fd, static_cast<off_t>(at)) != 0) return 0;
  // Index and length must be on disk before the header changes: a RIFF size that matches the
  // length makes the next call return 1 at once.
  if (::fsync(fd) != 0) return 0;

  // Then the header.
  std::uint32_t max_bytes = 0;
  // Average bytes per second: 30 frames per second, a z of 90000000 and 900 front frames give
  // 3000000. It stays 0 without a frame rate.
  if (s.front_rate && t.front)
    max_bytes = static_cast<std::uint32_t>(std::uint64_t(s.front_rate) * z / t.front);
  // The total at 48 adds both video streams when strd is present; ReadClipHeader halves it again.
  ok = Put32(fd, 4, static_cast<std::uint32_t>(riff_size)) && Put32(fd, 36, max_bytes) &&
       Put32(fd, 48, s.strd ? t.front + t.rear : t.front) &&
       Put32(fd, s.front_strh + 32, t.front) && Put32(fd, s.rear_strh + 32, t.rear);
  if (ok && s.audio >= 0) {
    if (s.strd) {
      unsigned char b[4];
      std::uint32_t scale = 0, rate_hz = 0;
      if (ReadAt(fd, s.audio_strh + 20, b, 4)) scale = Le32(b);
      if (ReadAt(fd, s.audio_strh + 68, b, 4)) rate_hz = Le32(b);
      std::uint64_t r = std::uint64_t(rate_hz) * scale;
      ok = Put32(fd, s.audio_strh + 32, static_cast<std::uint32_t>(t.audio_samples)) &&
           Put32(fd, s.audio_strh + 24, static_cast<std::uint32_t>(r + (r % 1000) / 100));
    } else {
      ok = Put32(fd, s.audio_strh + 32, t.audio);
    }
  }
  if (ok && s.text >= 0) ok = Put32(fd, s.text_strh + 32, t.text);
  ok = ok && Put32(fd, m - 8, static_cast<std::uint32_t>(z));
  if (!ok || ::fsync(fd) != 0) return 0;
  f.reset();

  std::string renamed = RepairedName(path);
  // path changes only if the rename worked; a mended file that keeps its old name still counts as
  // repaired.
  if (!renamed.empty() && RenameNoReplace(path, renamed)) path = renamed;
  return 1;
}

// Gives the counterpart of a repaired clip the same length and the same leading bytes. The folder
// name must fit the kind, and the first counterpart that opens is used. Failures end quietly, with
// no result for the caller.
void PropagateRepair(const std::string& repaired_path, const std::string& new_file_name, int kind,
                     std::uint64_t repaired_length) {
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
  // Only a to z change, byte for byte, so `at` is valid in new_file_name too. CLIP7_NOR.AVI has
  // its tag at 5, which leads to CLIP7_EVT_EXIT.AVI in EVENT, then CLIP7_MAN_EXIT.AVI in MANUAL.
  for (char& c : upper_name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  size_t at = upper_name.find(tag);
  if (at == std::string::npos) return;

  std::string counterpart;
  FileHandle f;
  for (const Pairing& p : pairings) {
    std::string dir = FindChildIgnoreCase(root, p.counterpart);
    if (dir.empty()) continue;
    std::string candidate = FindChildIgnoreCase(dir, new_file_name.substr(0, at) + p.ending);
    if (candidate.empty()) continue;
    std::uint64_t size = 0;
    f = OpenRegularFile(candidate, true, &size);
    if (f.valid()) {
      counterpart = candidate;
      break;
    }
  }
  if (!f.valid()) return;
  if (::ftruncate(f.get(), static_cast<off_t>(repaired_length)) != 0) return;

  std::uint64_t src_size = 0;
  FileHandle src = OpenRegularFile(repaired_path, false, &src_size);
  if (src.valid()) {
    // A source shorter than 51200 bytes is copied whole; past the copied part the counterpart
    // keeps its own data.
    std::vector<unsigned char> head(static_cast<size_t>(std::min<std::uint64_t>(src_size, 51200)));
    if (ReadAt(src.get(), 0, head.data(), head.size()))
      WriteAt(f.get(), 0, head.data(), head.size());
  }
  // The contents are synced before the rename, so the new name is not given to data that may still
  // be lost.
  if (::fsync(f.get()) != 0) return;
  f.reset();
  std::string renamed = RepairedName(counterpart);
  if (!renamed.empty()) RenameNoReplace(counterpart, renamed);
}

}  // namespace kavrin
