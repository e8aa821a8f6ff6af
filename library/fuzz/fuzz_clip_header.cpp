// The header reader on arbitrary bytes, under a plain and an interrupted ("_EXIT") name,
// as AVI and as MOV. The first byte picks the variant.
#include <unistd.h>

#include "library/avi_header.h"
#include "library/clip_name.h"
#include "platform/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kavrin::fuzz::SilenceStdout();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  if (size < 1) return 0;
  const bool interrupted = data[0] & 1;
  const int container = (data[0] & 2) ? CONTAINER_MOV : CONTAINER_AVI;
  const std::string dir = fuzz::ScratchFolder();
  const std::string original =
      dir + (interrupted ? "/2017_0125_103000_NOR_EXIT.AVI" : "/2017_0125_103000_NOR_0001.AVI");
  if (!fuzz::WriteWhole(original, data + 1, size - 1)) return 0;

  std::string path = original;
  HeaderInfo info;
  int r = ReadClipHeader(path, container, &info);
  if (r < HDR_UNUSABLE || r > HDR_NO_COUNT) __builtin_trap();
  if (info.video_stream_count < 0 || info.video_stream_count > 2) __builtin_trap();
  if (r == HDR_NO_COUNT && info.total_frames != kDefaultClipFrames) __builtin_trap();
  if (path != original && path != RepairedName(original)) __builtin_trap();
  ::unlink(path.c_str());
  ::unlink(original.c_str());
  return 0;
}
