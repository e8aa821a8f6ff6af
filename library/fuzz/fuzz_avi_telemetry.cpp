// The AVI telemetry reader on arbitrary files. The first 5 bytes give the clip's frame
// count and text stream number as the header reader would have found them.
#include <unistd.h>

#include "library/file_bytes.h"
#include "library/telemetry.h"
#include "platform/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kavrin::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  if (size < 5) return 0;
  const std::string path = fuzz::ScratchFolder() + "/clip.AVI";
  if (!fuzz::WriteWhole(path, data + 5, size - 5)) return 0;
  ClipTelemetry t;
  t.total_frames = static_cast<int>(Le32(data));
  t.text_stream_index = data[4] % 12 - 1;
  LoadAviTelemetry(t, path);
  if (t.gps_fixes.size() != static_cast<std::size_t>(t.gps_count)) __builtin_trap();
  if (t.g_samples.size() != static_cast<std::size_t>(t.g_count)) __builtin_trap();
  // Every sample and fix stands for bytes of the file.
  if (std::uint64_t(t.g_count) * 8 > size || std::uint64_t(t.gps_count) * 8 > size)
    __builtin_trap();
  ::unlink(path.c_str());
  return 0;
}
