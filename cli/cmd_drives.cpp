// kavrin-cli drives CARD [--json]: the clips of a card or folder grouped into drives, with the
// figures of each drive.
#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_clips.h"
#include "cli/name_text.h"
#include "library/drives.h"

namespace kavrin::cli {
namespace {

// Prints the drives found among the clips of a card or folder, as text lines or as one JSON
// object. CollectClips fills the library from the argument, BuildDriveBook groups its clips into
// drives, and RunDrives then walks the book in order. Both outputs number the drives from 1.
std::string Clock(double seconds) {
  // Rounded before it is split, so 59.6 gives 0:01:00 and not 0:00:60; 3725.4 gives 1:02:05.
  const long s = std::lround(seconds);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

nlohmann::json DriveJson(const DriveBook& book, int n) {
  const Drive& d = book.drives[n];
  const DriveFigures& f = d.figures;
  nlohmann::json keys = nlohmann::json::array();
  // A drive holds indices into the book's clips, not the clips themselves, so it can be read only
  // together with its book.
  for (int ci : d.clips) keys.push_back(JsonName(book.clips[ci].key));
  // Figures keep their units here, metres and seconds; only the text output turns them into
  // kilometres and clock times.
  return {{"number", n + 1},
          {"parking", d.parking},
          {"start", RecorderTimeText(f.start)},
          {"end", RecorderTimeText(f.end)},
          {"recorded_seconds", f.recorded_seconds},
          {"distance_m", f.distance_m},
          {"moving_seconds", f.moving_seconds},
          {"max_speed_kmh", f.max_speed_kmh},
          {"average_speed_kmh", f.average_speed_kmh},
          {"event_count", f.event_count},
          {"manual_count", f.manual_count},
          {"fix_count", f.fix_count},
          {"clips", keys}};
}

int RunDrives(const std::string& arg, bool json) {
  DataDirStruct lib;
  std::vector<std::string> keys;
  std::string error;
  if (!CollectClips(lib, arg, &keys, &error)) {
    std::fprintf(stderr, "kavrin-cli drives: %s\n", error.c_str());
    return kExitUnusable;
  }
  DriveBook book;
  {
    // The block ends this guard before the report is printed, which is why the book is declared
    // outside it.
    DiagnosticsToStderr quiet;
    // The export command passes false and then computes the one drive it needs; here the figures
    // of every drive are printed.
    book = BuildDriveBook(lib, true);
  }
  if (json) {
    nlohmann::json drives = nlohmann::json::array();
    for (int n = 0; n < static_cast<int>(book.drives.size()); ++n)
      drives.push_back(DriveJson(book, n));
    // With no drives this is an object with an empty array; the text output then prints nothing.
    // Both count as success.
    nlohmann::json out = {{"drives", drives}};
    return PrintJson(out) ? kExitOk : kExitUnusable;
  }
  for (int n = 0; n < static_cast<int>(book.drives.size()); ++n) {
    const Drive& d = book.drives[n];
    const DriveFigures& f = d.figures;
    // The strings behind the c_str() pointers are temporaries, which live until the printf call is
    // complete.
    std::printf(
        "%-7s %3d  %s - %s  recorded %s  %.2f km  moving %s  max %.0f km/h  average %.0f "
        "km/h  events %d  clips %zu\n",
        d.parking ? "parking" : "drive", n + 1, RecorderTimeText(f.start).c_str(),
        RecorderTimeText(f.end).c_str(), Clock(f.recorded_seconds).c_str(), f.distance_m / 1000,
        Clock(f.moving_seconds).c_str(), f.max_speed_kmh, f.average_speed_kmh, f.event_count,
        d.clips.size());
  }
  return kExitOk;
}

CommandRegistration drives_command(
    "drives", "List the drives of a recorder card or a folder, with their figures",
    [](CLI::App& sub) {
      // Shared with the returned function, because parsing fills the values only after this setup
      // has returned.
      auto card = std::make_shared<std::string>();
      auto json = std::make_shared<bool>(false);
      sub.add_option("CARD", *card, "card root, folder or clip")->required();
      sub.add_flag("--json", *json, "print JSON");
      return [card, json]() { return RunDrives(*card, *json); };
    });

}  // namespace
}  // namespace kavrin::cli
