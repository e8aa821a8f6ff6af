// Clip names: any path either is no clip or gives fields in their ranges, and the texts made
// from a clip keep their fixed shapes.
#include <string>

#include "library/clip_name.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kavrin;
  const std::string path(reinterpret_cast<const char*>(data), size);
  ClipName n;
  if (ParseClipName(path, &n)) {
    if (n.container != CONTAINER_AVI && n.container != CONTAINER_MOV) __builtin_trap();
    if (n.month > 12 || n.day > 31 || n.hour > 23 || n.minute > 59 || n.second > 59)
      __builtin_trap();
    if (n.year < 0 || n.year > 9999 || n.month < 0 || n.day < 0) __builtin_trap();
    if (StartTimeText(n.year, n.month, n.day, n.hour, n.minute, n.second).size() != 19)
      __builtin_trap();
    if (FirstKindBit(n.kind) != n.kind) __builtin_trap();
  }
  const std::string partner = MovPartnerPath(path);
  if (!partner.empty() && partner.size() != path.size()) __builtin_trap();
  const std::string repaired = RepairedName(path);
  if (!repaired.empty() &&
      (repaired.size() < 9 || repaired.compare(repaired.size() - 9, 9, "_RCVR.AVI") != 0))
    __builtin_trap();
  // Durations from any counts and rates: "--:--" or minutes and two-digit seconds.
  if (size >= 8) {
    int frames, rate;
    __builtin_memcpy(&frames, data, 4);
    __builtin_memcpy(&rate, data + 4, 4);
    const std::string d = DurationText(data[0] & NO_DURATION, frames, CONTAINER_AVI, rate);
    if (d != "--:--") {
      const std::size_t colon = d.find(':');
      if (colon == std::string::npos || d.size() - colon != 3 || d.find('-') != std::string::npos)
        __builtin_trap();
    }
  }
  return 0;
}
