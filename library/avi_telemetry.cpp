// GPS fixes and G-sensor samples of an AVI clip: the "GPSR" and "SENS" atoms of a "strd"
// header chunk, or one text line per frame in the text stream.
#include <algorithm>
#include <cstring>
#include <vector>

#include "library/file_bytes.h"
#include "library/telemetry.h"
#include "library/telemetry_parse.h"
#include "platform/log.h"

namespace kavrin {

namespace {

constexpr std::uint32_t kHugeChunk = 1000000;
constexpr std::uint32_t kLongTextLine = 128;

std::uint64_t Even(std::uint32_t size) { return (std::uint64_t(size) + 1) & ~std::uint64_t(1); }

// Reads `n` bytes at `at`, or as many as the file holds there.
std::vector<std::uint8_t> ReadUpTo(WindowReader& r, std::uint64_t at, std::uint64_t n) {
  std::vector<std::uint8_t> out;
  if (at >= r.size()) return out;
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(n, r.size() - at)));
  if (!out.empty() && !r.peek(at, out.data(), out.size())) out.clear();
  return out;
}

// The atoms at the start of a "strd" chunk: "GPSR", then "SENS". An atom is read only as
// far as the chunk (and the file) holds, whatever its size claims.
void ReadHeaderAtoms(ClipTelemetry& t, WindowReader& r, std::uint64_t at, std::uint64_t end) {
  auto within = [&](std::uint64_t from, std::uint64_t n) {
    return from >= end ? 0 : std::min<std::uint64_t>(n, end - from);
  };
  unsigned char h[8];
  if (within(at, 8) < 8 || !r.peek(at, h, 8)) return;
  std::uint32_t size = Be32(h);
  if (FourCc(h + 4, "GPSR")) {
    const std::uint64_t payload_size = size >= 8 ? size - 8 : 0;
    std::vector<std::uint8_t> payload = ReadUpTo(r, at + 8, within(at + 8, payload_size));
    ParseGpsRecords(t, payload.data(), payload.size(), true);
    at += 8 + payload_size;
    if (within(at, 8) < 8 || !r.peek(at, h, 8)) return;
    size = Be32(h);
  }
  if (FourCc(h + 4, "SENS") && size >= 8) {
    std::uint64_t want = within(at + 8, std::uint64_t(size) - 8) / 12 * 12;
    {
      auto payload = ReadUpTo(r, at + 8, want);
      ParseSensSamples(t, payload.data(), payload.size());
    }
  }
}

}  // namespace

void LoadAviTelemetry(ClipTelemetry& t, const std::string& path) {
  if (t.gps_count > 0 || t.g_count > 0) return;
  t.gps_count = 0;
  t.g_count = 0;
  t.last_second = -1;
  t.gps_fixes.clear();
  t.g_samples.clear();
  std::uint64_t file_size = 0;
  FileHandle f = OpenRegularFile(path, false, &file_size);
  if (!f.valid()) return;
  WindowReader r(f.get(), file_size);
  // Room for the samples the header promises, but never more than the file could hold.
  if (t.total_frames > 0)
    t.g_samples.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(t.total_frames), file_size / 16)));

  const int text = t.text_stream_index;
  const unsigned char text_id[4] = {'0', static_cast<unsigned char>('0' + text), 't', 'x'};
  r.seek(12);
  bool done = false;
  bool in_movi = false;
  while (!done) {
    unsigned char id[4];
    std::uint32_t size = 0;
    if (!r.read(id, 4) || !r.read32(&size)) break;
    const std::uint64_t data = r.tell();
    if (FourCc(id, "avih") || FourCc(id, "dmlh") || FourCc(id, "strh") || FourCc(id, "strf") ||
        FourCc(id, "hdrl")) {
      r.seek(data + Even(size));
    } else if (FourCc(id, "LIST")) {
      unsigned char type[4];
      if (!r.read(type, 4)) break;
      if (FourCc(type, "movi")) in_movi = true;
    } else if (FourCc(id, "strd")) {
      ReadHeaderAtoms(t, r, data, data + size);
      done = true;
    } else if (in_movi ? size > file_size - std::min(file_size, data) : size > kHugeChunk) {
      // Pictures inside "movi" may be larger than any header chunk; only the file bounds them.
      LogOutput(
          "Something went wrong during header parsing, I will ignore it and try to continue "
          "anyway.\n");
      done = true;
    } else if (text >= 0 && text <= 9 && std::memcmp(id, text_id, 4) == 0) {
      if (size >= kLongTextLine) {
        // Stepped over unread: a slot without values.
        if (t.g_count < t.total_frames) {
          t.g_samples.push_back(GSample{});
          ++t.g_count;
        }
        done = t.g_count >= t.total_frames;
      } else {
        char line[kLongTextLine];
        if (!r.read(line, size)) break;
        done = ParseTextLine(t, std::string_view(line, size)) == TEXT_LINE_END_LOAD;
      }
      r.seek(data + size);
      // An odd line followed by RIFF's pad byte (a chunk id never starts with a zero byte).
      unsigned char pad;
      if ((size & 1) && r.peek(data + size, &pad, 1) && pad == 0) r.seek(data + size + 1);
    } else {
      r.seek(data + Even(size));
    }
  }
  // Exactly as long as the data found.
  t.gps_fixes.resize(static_cast<std::size_t>(std::max(0, t.gps_count)));
  t.gps_fixes.shrink_to_fit();
  t.g_samples.resize(static_cast<std::size_t>(std::max(0, t.g_count)));
  t.g_samples.shrink_to_fit();
}

}  // namespace kavrin
