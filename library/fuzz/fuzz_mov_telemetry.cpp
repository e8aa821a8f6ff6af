// The MOV telemetry reader on arbitrary files.
#include <unistd.h>

#include "library/telemetry.h"
#include "platform/fuzz/fuzz_support.h"

// Each input becomes a whole clip, and the checks after loading tie the counts to the arrays and
// to the bytes read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kavrin::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string path = fuzz::ScratchFolder() + "/clip.MOV";
  if (!fuzz::WriteWhole(path, data, size)) return 0;
  ClipTelemetry t;
  t.total_frames = 1800;
  LoadMovTelemetry(t, path);
  if (t.gps_fixes.size() != static_cast<std::size_t>(t.gps_count)) __builtin_trap();
  if (t.g_samples.size() != static_cast<std::size_t>(t.g_count)) __builtin_trap();
  // A sample takes 12 bytes and a GPS record header 8, so 24 input bytes allow at most two
  // samples.
  if (std::uint64_t(t.g_count) * 12 > size || std::uint64_t(t.gps_count) * 8 > size)
    __builtin_trap();
  ::unlink(path.c_str());
  return 0;
}
