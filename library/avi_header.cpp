/*
 * Turns a clip's AVI headers into a HeaderInfo in stages, each trusting the file a little less
 * than the last. An interrupted file is first repaired, or listed from its bytes when it cannot be
 * written, and is then reopened, since its name and length may have changed. A chunk walk collects
 * stream numbers, counts and rates in a Walk and looks for a telemetry mark; that mark decides
 * between real counts, an unusable file and the assumed layout. Counts are checked against the
 * data itself only when the file is shorter than its RIFF size announces.
 */
#include "library/avi_header.h"

#include <algorithm>
#include <cstdint>

#include "library/avi_movi_walk.h"
#include "library/avi_repair.h"
#include "library/clip_name.h"
#include "library/file_bytes.h"
#include "platform/log.h"

namespace kavrin {

const char* HeaderResultName(int result) {
  switch (result) {
    case HDR_OK:
      return "HDR_OK";
    case HDR_NO_COUNT:
      return "HDR_NO_COUNT";
    case HDR_OPEN_FAILED:
      return "HDR_OPEN_FAILED";
    case HDR_NOT_RIFF:
      return "HDR_NOT_RIFF";
    case HDR_EMPTY:
      return "HDR_EMPTY";
    case HDR_UNUSABLE:
      return "HDR_UNUSABLE";
  }
  return "HDR_UNKNOWN";
}

namespace {

// Limit for chunks met before "movi"; inside it only the file's length bounds a chunk.
constexpr std::uint32_t kHugeChunk = 1000000;

// Widened to 64 bits before rounding, so 5 gives 6 and a size of 0xFFFFFFFF gives 0x100000000
// instead of wrapping to 0.
std::uint64_t Even(std::uint32_t size) { return (std::uint64_t(size) + 1) & ~std::uint64_t(1); }

// Matches ids such as "01wb" for stream 1. A stream still at -1 matches nothing, so callers need
// not check that it was found.
bool IsDataChunk(const unsigned char* id, int stream, const char* letters) {
  return stream >= 0 && stream <= 9 && id[0] == '0' && id[1] == '0' + stream &&
         id[2] == letters[0] && id[3] == letters[1];
}

// RIFF signature and size, then the form type; positions the reader after it.
int ReadRiffStart(WindowReader& r, std::uint32_t* size_out = nullptr) {
  unsigned char sig[4];
  std::uint32_t riff_size = 0, form = 0;
  if (!r.read(sig, 4) || !FourCc(sig, "RIFF")) return HDR_NOT_RIFF;
  if (!r.read32(&riff_size)) return HDR_NOT_RIFF;
  // Returns before the form type is read, so after HDR_EMPTY the reader is not yet at the first
  // chunk.
  if (riff_size == 0) return HDR_EMPTY;
  if (size_out) *size_out = riff_size;
  if (!r.read32(&form)) return HDR_NOT_RIFF;
  return HDR_OK;
}

struct Walk {
  int total_frames = 0;
  // Counts only picture streams whose header states a positive length; `vids` also keeps those
  // with none.
  int video_count = 0;
  VideoStreamEntry video[2];
  int stream = -1;  // number of the last stream header seen
  int audio_stream = -1;
  int text_stream = -1;
  int header_telemetry = 0;
  // Telemetry evidence was found; without it ReadClipHeader does not use the counts.
  bool mark = false;
  int vids[2] = {-1, -1};  // numbers of the first two picture streams, counted or not

  // Fills just what the search for a provable chunk needs. `strd` matters there because it selects
  // which start code a picture must begin with.
  AviStreams Streams() const {
    AviStreams s;
    s.front = vids[0];
    s.rear = vids[1];
    s.audio = audio_stream;
    s.text = text_stream;
    s.strd = header_telemetry != 0;
    return s;
  }
};

// Lists are entered rather than skipped, so nested chunks arrive as one flat sequence. Any early
// return keeps what `w` has gathered so far, and the caller judges by that.
void WalkChunks(WindowReader& r, bool interrupted, Walk& w) {
  int audio_chunks = 0;
  bool in_movi = false;
  for (;;) {
    unsigned char id[4];
    std::uint32_t size = 0;
    if (!r.read(id, 4) || !r.read32(&size)) return;
    std::uint64_t data = r.tell();

    if (FourCc(id, "LIST")) {
      unsigned char type[4];
      if (!r.read(type, 4)) return;
      if (FourCc(type, "movi")) {
        // Without a frame count or any telemetry stream, reading the data could not change the
        // outcome.
        if (w.total_frames <= 1) return;
        if (!w.header_telemetry && w.text_stream < 0) return;
        in_movi = true;
      }
      continue;  // lists are entered
    }
    if (FourCc(id, "avih")) {
      std::uint32_t v[5];
      for (auto& x : v)
        if (!r.read32(&x)) return;
      // The fifth field of "avih" is the total frame count, the same one the repair writes at file
      // offset 48.
      w.total_frames = static_cast<int>(v[4]);
      r.seek(data + size);
      continue;
    }
    if (FourCc(id, "strh")) {
      unsigned char type[4];
      if (!r.read(type, 4)) return;
      // "pads" headers take no stream number, while unknown types below do; data chunk ids are
      // matched against these numbers.
      if (!FourCc(type, "pads")) {
        ++w.stream;
        if (FourCc(type, "vids")) {
          if (w.vids[0] < 0)
            w.vids[0] = w.stream;
          else if (w.vids[1] < 0)
            w.vids[1] = w.stream;
          if (w.video_count < 2) {
            std::uint32_t handler, flags, initial, scale, rate, start, length;
            std::uint16_t priority, language;
            if (!r.read32(&handler) || !r.read32(&flags) || !r.read16(&priority) ||
                !r.read16(&language) || !r.read32(&initial) || !r.read32(&scale) ||
                !r.read32(&rate) || !r.read32(&start) || !r.read32(&length))
              return;
            // A zero length, or one that turns negative as an int, takes no slot, so a later
            // picture stream may fill it.
            if (static_cast<int>(length) > 0) {
              VideoStreamEntry& e = w.video[w.video_count++];
              e.stream_index = w.stream;
              e.frame_count = static_cast<int>(length);
              // Whole frames per second: 30000/1001 becomes 29. A zero scale would divide by zero,
              // so 30 stands in.
              e.frame_rate = scale ? static_cast<int>(rate / scale) : 30;
            }
          }
        } else if (FourCc(type, "auds")) {
          w.audio_stream = w.stream;
        } else if (FourCc(type, "txts")) {
          w.text_stream = w.stream;
        } else {
          LogOutputf("unknow stream type %X \r\n", Le32(type));
        }
      }
      r.seek(data + size);
      continue;
    }
    if (FourCc(id, "strd")) {
      w.header_telemetry = 1;
      // In an interrupted file this header alone is enough; other files must also show a telemetry
      // or "00dc" chunk.
      if (interrupted) w.mark = true;
      r.seek(data + Even(size));
      continue;
    }
    if (FourCc(id, "strf") || FourCc(id, "dmlh")) {
      r.seek(data + Even(size));
      continue;
    }
    if (in_movi) {
      if (IsDataChunk(id, w.text_stream, "tx") || (FourCc(id, "00dc") && w.header_telemetry)) {
        w.mark = true;
        return;
      }
      // A key frame may well be larger than any header chunk: only the file bounds it. A
      // damaged stretch is stepped over to the next chunk that proves itself.
      if (size > r.size() - std::min(r.size(), data) || !IsPrintableChunkId(id)) {
        // `data` is 8 bytes past the chunk's start, so the search begins one byte after the
        // refused header.
        const std::uint64_t next = FindProvableChunk(r.fd(), r.size(), w.Streams(), data - 7);
        if (next == 0) {
          LogOutput(
              "Something went wrong during header parsing, I will ignore it and try to continue "
              "anyway.\n");
          return;
        }
        r.seek(next);
        continue;
      }
      // The sixth audio chunk without a mark ends the search, which keeps the walk from reading
      // through a whole clip.
      if (IsDataChunk(id, w.audio_stream, "wb") && ++audio_chunks > 5) return;
      r.seek(data + Even(size));
      continue;
    }
    if (size > kHugeChunk) {
      LogOutput(
          "Something went wrong during header parsing, I will ignore it and try to continue "
          "anyway.\n");
      return;
    }
    if (IsDataChunk(id, w.audio_stream, "wb")) {
      if (++audio_chunks > 5) return;
    } else if (IsDataChunk(id, w.text_stream, "tx")) {
      w.mark = true;
      return;
    } else if (FourCc(id, "00dc") && w.header_telemetry) {
      w.mark = true;
      return;
    }
    r.seek(data + Even(size));
  }
}

// An interrupted file described by the walk a repair would make.
bool ListUnrepaired(const std::string& path, HeaderInfo* out) {
  std::uint64_t size = 0;
  FileHandle f = OpenRegularFile(path, false, &size);
  InterruptedLayout l;
  if (!f.valid() || !AnalyzeInterruptedAvi(f.get(), size, &l)) return false;
  const AviStreams& s = l.streams;
  out->header_telemetry = s.strd ? 1 : 0;
  out->text_stream_index = s.text;
  out->total_frames = static_cast<int>(l.totals.front);
  // The analysis succeeds only with at least five frames from each camera, so both streams exist.
  out->video_stream_count = 2;
  const int rate = s.front_rate ? static_cast<int>(s.front_rate) : 30;
  out->video_streams[0] = {s.front, -1, rate};
  const int rear = static_cast<int>(l.totals.rear);
  // -1 means "same as total_frames": 900 front and 900 rear give -1, while 898 rear is stored as
  // 898.
  out->video_streams[1] = {s.rear, rear == out->total_frames ? -1 : rear, rate};
  return true;
}

// A file cut short of what its RIFF size announces (copied in part, or cut by a tool) holds
// fewer pictures than its headers say: the counts follow the chunks really there.
void CountWhatTheFileHolds(int fd, std::uint64_t size, HeaderInfo* out) {
  AviStreams s;
  if (!WalkAviHeader(fd, size, s) || s.movi > size) return;
  AviWalkTotals t;
  WalkAviData(fd, size, s, t, {});
  // Saved before total_frames is lowered, because entries holding -1 still refer to the old total.
  const int header_total = out->total_frames;
  const int front = static_cast<int>(std::min<std::uint64_t>(t.front, INT32_MAX));
  const int rear = static_cast<int>(std::min<std::uint64_t>(t.rear, INT32_MAX));
  out->total_frames = std::min(header_total, front);
  for (int i = 0; i < out->video_stream_count; ++i) {
    VideoStreamEntry& e = out->video_streams[i];
    const int held = e.stream_index == s.front ? front : e.stream_index == s.rear ? rear : -1;
    if (held < 0) continue;
    const int said = e.frame_count < 0 ? header_total : e.frame_count;
    const int count = std::min(said, held);
    // With 1800 announced, 1200 front and 1199 rear held, the total becomes 1200, the front entry
    // -1 and the rear 1199.
    e.frame_count = count == out->total_frames ? -1 : count;
  }
}

}  // namespace

// `info` may be null, and is left untouched when the file cannot be opened or its RIFF start is
// refused.
int ReadClipHeader(std::string& path, int container, HeaderInfo* info) {
  HeaderInfo out;
  // Taken from the name before a repair can change it, and still used by the walk afterwards.
  const bool interrupted = IsInterruptedName(path);

  std::uint64_t size = 0;
  FileHandle f = OpenRegularFile(path, false, &size);
  if (!f.valid()) return HDR_OPEN_FAILED;

  if (container == CONTAINER_MOV) {
    out.total_frames = kDefaultClipFrames;
    if (info) *info = out;
    return HDR_NO_COUNT;
  }

  WindowReader r(f.get(), size);
  std::uint32_t riff_size = 0;
  int start = ReadRiffStart(r, &riff_size);
  // A recorder that lost power never wrote the RIFF size: 0 is what the repair mends.
  if (start != HDR_OK && !(interrupted && start == HDR_EMPTY)) return start;
  if (interrupted) {
    // The repair opens the file itself and may rename it; `r` must not be used again until it is
    // rebuilt below.
    f.reset();
    RepairReport repair = RepairInterruptedAviReport(path);
    // A repair refused for the content, such as too few frames, sets neither flag and goes on to
    // the ordinary walk.
    if (repair.status != REPAIR_CONSISTENT && repair.status != REPAIR_DONE &&
        (repair.write_protected || repair.write_failed)) {
      // A card that cannot be written: listed from what its bytes hold, unrepaired.
      out.write_protected = repair.write_protected ? 1 : 2;
      if (ListUnrepaired(path, &out)) {
        if (info) *info = out;
        return HDR_OK;
      }
    }
    f = OpenRegularFile(path, false, &size);
    if (!f.valid()) return HDR_OPEN_FAILED;
    r = WindowReader(f.get(), size);
    start = ReadRiffStart(r, &riff_size);
    // A RIFF size still 0 after the repair attempt now ends in HDR_EMPTY.
    if (start != HDR_OK) return start;
  }

  Walk w;
  WalkChunks(r, interrupted, w);

  out.header_telemetry = w.header_telemetry;
  out.text_stream_index = w.text_stream;
  if (w.mark) {
    out.total_frames = w.total_frames;
    // With "strd" the header counts both cameras together: 3600 becomes 1800, and two streams of
    // 1800 are then stored as -1.
    if (w.video_count > 1 && w.header_telemetry == 1) out.total_frames /= 2;
    out.video_stream_count = w.video_count;
    for (int i = 0; i < w.video_count; ++i) {
      out.video_streams[i] = w.video[i];
      if (w.video[i].frame_count == out.total_frames) out.video_streams[i].frame_count = -1;
    }
    // Walking all the data is slow, so only a file shorter than announced pays for it. The sum is
    // 64-bit so that it cannot wrap.
    if (std::uint64_t(riff_size) + 8 > size) CountWhatTheFileHolds(f.get(), size, &out);
    if (info) *info = out;
    return HDR_OK;
  }
  if (w.total_frames > 1) {
    if (info) *info = out;
    return HDR_UNUSABLE;
  }
  // No count and no mark: front is taken as stream 0, rear as 2 and text as 3, keeping any frame
  // rates the walk did find.
  out.total_frames = kDefaultClipFrames;
  out.video_stream_count = 2;
  out.text_stream_index = 3;
  const int stream_of[2] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    out.video_streams[i].stream_index = stream_of[i];
    out.video_streams[i].frame_count = -1;
    out.video_streams[i].frame_rate = i < w.video_count ? w.video[i].frame_rate : 30;
  }
  if (info) *info = out;
  return HDR_NO_COUNT;
}

}  // namespace kavrin
