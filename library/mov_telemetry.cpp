// GPS fixes, G-sensor samples and the frame count of a MOV clip, from its atom tree.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/file_bytes.h"
#include "library/telemetry.h"
#include "library/telemetry_parse.h"
#include "platform/log.h"

namespace kavrin {

namespace {

// Walks the atom tree in one forward loop without recursion: a container is entered at its first
// child, any other atom is stepped over by its size, so the walk leaves a container by running off
// its last child. A "hdlr" must mark the track as video before its "stsz" gives the frame count,
// while GPS and sensor payloads go to the shared parsers. The first unknown or malformed atom ends
// the walk, and what was gathered stays.
constexpr const char* kKnownAtoms[] = {
    "free", "junk", "mdat", "moov", "pnot", "wide", "PICT", "uuid", "udta", "TIME",
    "ENCY", "GPSI", "GPSR", "SENS", "mvhd", "iods", "trak", "tkhd", "mdia", "mdhd",
    "hdlr", "minf", "vmhd", "dinf", "smhd", "stbl", "stsd", "stts", "stsz", "stsc",
    "stco", "stss", "ftyp", "udat", "edts", "FWVR", "EmtO", "CARN", "ctts", "MD5J"};
constexpr const char* kContainers[] = {"moov", "trak", "mdia", "minf", "stbl", "udta", "udat"};

bool OneOf(const unsigned char* type, const char* const* list, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (FourCc(type, list[i])) return true;
  return false;
}

std::vector<std::uint8_t> ReadUpTo(int fd, std::uint64_t file_size, std::uint64_t at,
                                   std::uint64_t n) {
  std::vector<std::uint8_t> out;
  if (at >= file_size) return out;
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, file_size - at)));
  if (!out.empty() && !ReadAt(fd, at, out.data(), out.size())) out.clear();
  return out;
}

}  // namespace

void LoadMovTelemetry(ClipTelemetry& t, const std::string& path) {
  if (t.gps_count > 0 || t.g_count > 0) return;
  std::uint64_t file_size = 0;
  FileHandle f = OpenRegularFile(path, false, &file_size);
  if (!f.valid()) return;
  const int fd = f.get();
  bool video_track = false;
  std::uint64_t pos = 0;
  for (;;) {
    unsigned char h[16];
    // Testing pos first keeps the unsigned subtraction from wrapping, since a container header can
    // put pos past the end.
    if (pos > file_size || file_size - pos < 8 || !ReadAt(fd, pos, h, 8)) break;
    std::uint64_t size = Be32(h);
    std::uint64_t header = 8;
    if (size == 1) {
      if (file_size - pos < 16 || !ReadAt(fd, pos + 8, h + 8, 8)) break;
      size = Be64(h + 8);
      header = 16;
    }
    const unsigned char* type = h + 4;
    if (!OneOf(type, kKnownAtoms, std::size(kKnownAtoms))) break;
    // Otherwise size - header would wrap below, and a size of 0 would never advance the walk.
    if (size < header) break;  // size 0, or pointing back into its own header
    const std::uint64_t body = pos + header;

    if (OneOf(type, kContainers, std::size(kContainers))) {
      // Cleared per track, so the sample count of a later sound track cannot replace the video
      // frame count.
      if (FourCc(type, "trak")) video_track = false;
      pos = body;  // the first child
      continue;
    }
    if (FourCc(type, "hdlr")) {
      unsigned char c[4];
      if (ReadAt(fd, body + 4, c, 4)) {
        // A zero or "mhlr" first field means the handler type is in the next four bytes.
        if (c[0] == 0 || FourCc(c, "mhlr")) {
          if (!ReadAt(fd, body + 8, c, 4)) std::memset(c, 0, 4);
        }
        if (FourCc(c, "vide")) video_track = true;
      }
    } else if (FourCc(type, "stsz") && video_track) {
      unsigned char n[4];
      if (ReadAt(fd, body + 8, n, 4)) {
        t.total_frames = static_cast<int>(Be32(n));
        LogOutputf("frame_count = %d\n", t.total_frames);
      }
    } else if (FourCc(type, "GPSR")) {
      LogOutput("= GPSR_ATOM =\n");
      std::vector<std::uint8_t> payload = ReadUpTo(fd, file_size, body, size - header);
      ParseGpsRecords(t, payload.data(), payload.size(), false);
    } else if (FourCc(type, "SENS")) {
      // Rounded down to whole 12-byte samples: 30 payload bytes read as 24.
      std::vector<std::uint8_t> payload = ReadUpTo(fd, file_size, body, (size - header) / 12 * 12);
      ParseSensSamples(t, payload.data(), payload.size());
    }
    // Tested only after the payload is handled, so a cut-off last atom still yields its data.
    if (size > file_size - pos) break;  // reaches past the end of the file
    pos += size;
  }
}

}  // namespace kavrin
