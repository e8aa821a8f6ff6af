#pragma once
// The walk over an interrupted AVI that finds what the recorder wrote: the stream headers
// before "movi" and every data chunk inside it that can be proven, stepping over JUNK,
// padding and damaged stretches. Reads only; the repair (avi_repair.h) writes what it found.
#include <cstdint>
#include <functional>

namespace kavrin {

// What the header walk learns about the streams.
struct AviStreams {
  int counter = 0;
  int front = -1, rear = -1, audio = -1, text = -1;
  std::uint64_t front_strh = 0, rear_strh = 0, audio_strh = 0, text_strh = 0;
  std::uint32_t front_rate = 0;
  int channels = 1;
  bool strd = false;
  std::uint64_t movi = 0;  // first byte inside "movi"
};

// One data chunk as the index lists it.
struct AviIndexEntry {
  unsigned char id[4];
  std::uint32_t flags, offset, size;
};

struct AviWalkTotals {
  std::uint64_t entries = 0;
  std::uint32_t front = 0, rear = 0, audio = 0, text = 0;
  std::uint64_t audio_samples = 0;
  std::uint64_t end = 0;      // position after the last accepted chunk and its pad byte, if any
  std::uint64_t resyncs = 0;  // damaged stretches stepped over
};

// Header walk from offset 12 up to the "movi" list; false when the file ends first.
bool WalkAviHeader(int fd, std::uint64_t length, AviStreams& s);

// Data walk from the first byte inside "movi". `on_entry` may be empty.
void WalkAviData(int fd, std::uint64_t length, const AviStreams& s, AviWalkTotals& t,
                 const std::function<void(const AviIndexEntry&)>& on_entry);

// First stream chunk at or after `from` that proves itself (known id, inside the file, a
// start code for pictures, something plausible after it); 0 when there is none.
std::uint64_t FindProvableChunk(int fd, std::uint64_t length, const AviStreams& s,
                                std::uint64_t from);

// Ids of chunks stepped over without indexing: JUNK, LIST, idx1, ix00 and the like.
bool IsPrintableChunkId(const unsigned char* id);

// What a repair of the file would index, without writing: false when the file is no
// recorder AVI or a camera has fewer than five frames.
struct InterruptedLayout {
  AviStreams streams;
  AviWalkTotals totals;
};
bool AnalyzeInterruptedAvi(int fd, std::uint64_t length, InterruptedLayout* out);

}  // namespace kavrin
