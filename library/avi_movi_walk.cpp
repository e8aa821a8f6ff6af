#include "library/avi_movi_walk.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/file_bytes.h"

namespace kavrin {

bool WalkAviHeader(int fd, std::uint64_t length, AviStreams& s) {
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

namespace {

constexpr std::size_t kResyncBlock = 256 * 1024;

enum ChunkKind { kNotStream = 0, kVideo, kAudio, kText };

bool IsChunk(const unsigned char* id, int stream, char a, char b) {
  return stream >= 0 && stream <= 9 && id[0] == '0' && id[1] == '0' + stream && id[2] == a &&
         id[3] == b;
}

}  // namespace

bool IsPrintableChunkId(const unsigned char* id) {
  for (int i = 0; i < 4; ++i) {
    unsigned char c = id[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
          c == '_'))
      return false;
  }
  return true;
}

namespace {

// Reads the file in large blocks from where the walk is: the walk looks at a few bytes of
// every chunk, and recorder chunks lie closer together than a block, so on a cold card this
// reads as sequentially as a plain copy does, while a jump over a long chunk skips it.
class BlockReader {
 public:
  BlockReader(int fd, std::uint64_t length) : fd_(fd), length_(length) {}

  bool peek(std::uint64_t pos, void* dst, std::size_t n) {
    if (pos > length_ || length_ - pos < n) return false;
    if (pos < start_ || pos + n > start_ + held_) {
      if (n > kBlock) return ReadAt(fd_, pos, dst, n);
      if (buf_.empty()) buf_.resize(kBlock);
      start_ = pos & ~std::uint64_t(4095);
      held_ = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, length_ - start_));
      if (!ReadAt(fd_, start_, buf_.data(), held_)) {
        held_ = 0;
        return false;
      }
    }
    std::memcpy(dst, buf_.data() + (pos - start_), n);
    return true;
  }

 private:
  static constexpr std::size_t kBlock = 1u << 20;
  int fd_;
  std::uint64_t length_;
  std::vector<unsigned char> buf_;
  std::uint64_t start_ = 0;
  std::size_t held_ = 0;
};

class DataWalker {
 public:
  DataWalker(int fd, std::uint64_t length, const AviStreams& s)
      : fd_(fd), length_(length), s_(s), reader_(fd, length) {}

  int Kind(const unsigned char* id) const {
    if (IsChunk(id, s_.front, 'd', 'c') || IsChunk(id, s_.rear, 'd', 'c')) return kVideo;
    if (IsChunk(id, s_.audio, 'w', 'b')) return kAudio;
    if (IsChunk(id, s_.text, 't', 'x')) return kText;
    return kNotStream;
  }

  bool Header(std::uint64_t at, unsigned char h[8]) {
    return at <= length_ && length_ - at >= 8 && reader_.peek(at, h, 8);
  }

  // H.264 start code of the generation at the start of a video chunk's data.
  bool StartCode(std::uint64_t data, std::uint32_t size, bool* key) {
    const std::size_t code_len = s_.strd ? 5 : 4;
    unsigned char c[5];
    if (size < code_len || !reader_.peek(data, c, code_len)) return false;
    if (s_.strd) {
      if (!(c[0] == 0 && c[1] == 0 && c[2] == 0 && c[3] == 1)) return false;
      *key = c[4] == 0x67;
    } else {
      if (!(c[0] == 0 && c[1] == 0 && c[2] == 1)) return false;
      *key = c[3] == 0x65 || c[3] == 0x67;
    }
    return true;
  }

  // What may follow a chunk: the end of the file, a header cut short by it, or a chunk
  // header of a known shape (a stream chunk, even one the end cuts short).
  bool Plausible(std::uint64_t at) {
    if (at > length_) return false;
    if (length_ - at < 8) return true;
    unsigned char h[8];
    if (!reader_.peek(at, h, 8)) return false;
    if (Kind(h) != kNotStream) return true;
    return IsPrintableChunkId(h) && Le32(h + 4) <= length_ - at - 8;
  }

  // RIFF pads odd sizes to even; a writer that does not is followed as well.
  std::uint64_t After(std::uint64_t end, std::uint32_t size) {
    if (!(size & 1)) return end;
    if (Plausible(end + 1)) return end + 1;
    if (Plausible(end)) return end;
    return end + 1;
  }

  // A stream chunk that proves itself: known id, wholly inside the file, a start code for
  // pictures, and something plausible after it.
  bool Provable(std::uint64_t at) {
    unsigned char h[8];
    if (!Header(at, h)) return false;
    const int kind = Kind(h);
    if (kind == kNotStream) return false;
    const std::uint32_t size = Le32(h + 4);
    const std::uint64_t data = at + 8;
    if (size > length_ - data) return false;
    bool key = false;
    if (kind == kVideo && size > 0 && !StartCode(data, size, &key)) return false;
    return Plausible(After(data + size, size));
  }

  // First provable stream chunk at or after `from`; 0 when there is none.
  std::uint64_t Resync(std::uint64_t from) {
    if (buf_.empty()) buf_.resize(kResyncBlock + 8);
    for (std::uint64_t block = from; block < length_ && length_ - block >= 8;
         block += kResyncBlock) {
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(kResyncBlock + 8, length_ - block));
      if (!ReadAt(fd_, block, buf_.data(), n)) return 0;
      const std::size_t last = std::min(kResyncBlock, n - 4);
      const unsigned char* p = buf_.data();
      for (std::size_t i = 0; i < last;) {
        const void* hit = std::memchr(p + i, '0', last - i);
        if (!hit) break;
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p);
        if (Kind(p + i) != kNotStream && Provable(block + i)) return block + i;
        ++i;
      }
    }
    return 0;
  }

  void Walk(AviWalkTotals& t, const std::function<void(const AviIndexEntry&)>& on_entry) {
    const std::uint64_t m = s_.movi;
    // Index offsets count from the "movi" type code in "strd" files, else from the file start.
    const std::uint64_t base = s_.strd ? m - 4 : 0;
    std::uint64_t pos = m;
    t.end = m;
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    while (pos < length_ && length_ - pos >= 8) {
      unsigned char h[8];
      if (!reader_.peek(pos, h, 8)) break;
      const std::uint32_t size = Le32(h + 4);
      const std::uint64_t data = pos + 8;
      const int kind = Kind(h);
      if (kind == kNotStream) {
        if (FourCc(h, "idx1")) break;  // an index written earlier ends the data
        if (FourCc(h, "LIST") && size >= 4 && size <= length_ - data) {
          pos = data + 4;  // "rec " lists hold stream chunks
          continue;
        }
        if (IsPrintableChunkId(h) && size <= length_ - data) {
          pos = After(data + size, size);
          continue;
        }
        if (!ResyncFrom(pos + 1, t, &pos)) break;
        continue;
      }
      if (size > length_ - data) {
        // Cut short by the end of the file, or a damaged size: look for more beyond it.
        if (!ResyncFrom(data, t, &pos)) break;
        continue;
      }
      bool key = false;
      if (kind == kVideo && size > 0 && !StartCode(data, size, &key)) {
        if (!ResyncFrom(pos + 1, t, &pos)) break;
        continue;
      }
      std::uint64_t next = After(data + size, size);
      bool last = false;
      if (!Plausible(next)) {
        const std::uint64_t q = Resync(data);
        if (q && q < data + size) {
          // A real chunk starts inside this one: its size cannot be trusted.
          ++t.resyncs;
          pos = q;
          continue;
        }
        if (q) {
          ++t.resyncs;
          next = q;
        } else {
          last = true;  // only unreadable bytes follow
        }
      }
      AviIndexEntry e;
      std::memcpy(e.id, h, 4);
      e.flags = key ? 0x10 : 0;
      e.offset = static_cast<std::uint32_t>(pos - base);
      e.size = size;
      if (on_entry) on_entry(e);
      ++t.entries;
      if (kind == kVideo) {
        if (IsChunk(h, s_.front, 'd', 'c'))
          ++t.front;
        else
          ++t.rear;
      } else if (kind == kAudio) {
        ++t.audio;
        t.audio_samples += s_.channels < 32 ? size >> s_.channels : 0;
      } else {
        ++t.text;
      }
      t.end = data + size + ((size & 1) && data + size < length_ ? 1 : 0);
      if (last) break;
      pos = next;
    }
  }

 private:
  bool ResyncFrom(std::uint64_t from, AviWalkTotals& t, std::uint64_t* pos) {
    const std::uint64_t q = Resync(from);
    if (!q) return false;
    ++t.resyncs;
    *pos = q;
    return true;
  }

  int fd_;
  std::uint64_t length_;
  const AviStreams& s_;
  BlockReader reader_;
  std::vector<unsigned char> buf_;
};

}  // namespace

void WalkAviData(int fd, std::uint64_t length, const AviStreams& s, AviWalkTotals& t,
                 const std::function<void(const AviIndexEntry&)>& on_entry) {
  DataWalker(fd, length, s).Walk(t, on_entry);
}

std::uint64_t FindProvableChunk(int fd, std::uint64_t length, const AviStreams& s,
                                std::uint64_t from) {
  return DataWalker(fd, length, s).Resync(from);
}

bool AnalyzeInterruptedAvi(int fd, std::uint64_t length, InterruptedLayout* out) {
  unsigned char riff[8];
  if (!ReadAt(fd, 0, riff, 8) || !FourCc(riff, "RIFF")) return false;
  InterruptedLayout l;
  if (!WalkAviHeader(fd, length, l.streams)) return false;
  if (l.streams.movi < 52 || l.streams.movi > length) return false;
  WalkAviData(fd, length, l.streams, l.totals, {});
  if (l.totals.front < 5 || l.totals.rear < 5) return false;
  if (out) *out = l;
  return true;
}

}  // namespace kavrin
