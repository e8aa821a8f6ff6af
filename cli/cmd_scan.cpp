// kavrin-cli scan FOLDER [--json]: the clip list the viewer builds for a folder.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_cli.h"
#include "cli/library_clips.h"
#include "cli/name_text.h"
#include "cli/progress_output.h"
#include "library/data_dir.h"

namespace kavrin::cli {
namespace {

// Builds the clip list of a folder or recorder card and prints it with a count for each kind.
// RunScan checks the folder, lets a DataDirStruct collect the records, and then reads everything
// it prints from that object. How the folder is read depends on whether it looks like a recorder's
// card. StreamJson and JsonNames shape the nested parts of the JSON, and the text output prints
// one line per clip and a line of totals.
nlohmann::json StreamJson(const VideoStreamEntry& e) {
  return {{"stream_index", e.stream_index},
          {"frame_count", e.frame_count},
          {"frame_rate", e.frame_rate}};
}

// Starts from an explicit array, so an empty list is written as [] and not as null. JsonName is
// applied to each path, as for the other names in the report.
nlohmann::json JsonNames(const std::vector<std::string>& paths) {
  nlohmann::json out = nlohmann::json::array();
  for (const std::string& p : paths) out.push_back(JsonName(p));
  return out;
}

int RunScan(const std::string& arg, bool json, bool quiet) {
  const std::string folder = AbsolutePath(arg);
  struct stat st;
  // The stat call must succeed before st is read; a missing path and a plain file get the same
  // message.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "kavrin-cli scan: %s is not a folder\n", DisplayName(arg).c_str());
    return kExitUnusable;
  }
  DataDirStruct lib;
  {
    // Declared before the callback that refers to it, and so destroyed after it. The block also
    // ends the progress output before the list is printed.
    ProgressOutput progress("scan", quiet);
    ScopedWorkProgress told([&progress](const WorkProgress& p) { progress.Show(p); });
    DiagnosticsToStderr diagnostics;
    // A card is scanned through its recorder folders, any other folder through its own entries.
    // Both ways fill the same lib, so the code below need not know which one ran.
    if (DataDirStruct::IsRecorderRoot(folder)) {
      lib.ScanRecorderFolders(folder);
    } else {
      CountingRows rows;  // rows are not shown; the list is printed from the records
      lib.AddFolderEntries(folder, &rows);
    }
  }
  // Counted only after the scan, since the counts come from the records collected in lib.
  KindCounts counts = lib.CountKinds();

  if (json) {
    nlohmann::json clips = nlohmann::json::array();
    // The flags, the container and the stream fields are given raw next to the readable kind,
    // start and duration, so a script need not parse those texts.
    for (const auto& [key, rec] : lib.clips()) {
      clips.push_back({
          {"key", JsonName(key)},
          {"front_path", JsonName(rec->front_path)},
          {"rear_path", JsonName(rec->rear_path)},
          {"flags", rec->flags},
          {"kind", KindName(rec->flags)},
          {"start",
           StartTimeText(rec->year, rec->month, rec->day, rec->hour, rec->minute, rec->second)},
          {"duration", DurationText(rec->flags, rec->telemetry.total_frames, rec->container,
                                    rec->video_streams[0].frame_rate)},
          {"container", rec->container},
          {"header_telemetry", rec->header_telemetry},
          {"video_stream_count", rec->video_stream_count},
          {"video_streams", {StreamJson(rec->video_streams[0]), StreamJson(rec->video_streams[1])}},
          {"total_frames", rec->telemetry.total_frames},
          {"text_stream_index", rec->telemetry.text_stream_index},
      });
    }
    // The write_protected flag is derived from the list of unrepaired files. It is therefore false
    // for a protected card that had nothing to repair.
    nlohmann::json out = {{"clips", clips},
                          {"counts",
                           {{"normal", counts.normal},
                            {"event", counts.event},
                            {"manual", counts.manual},
                            {"parking", counts.parking}}},
                          // Interrupted recordings left unrepaired on a write-protected card.
                          {"write_protected", !lib.write_protected_unrepaired.empty()},
                          {"unrepaired", JsonNames(lib.write_protected_unrepaired)},
                          // ... and those the card refused to be written for.
                          {"write_failed", JsonNames(lib.write_failed_unrepaired)}};
    return PrintJson(out) ? kExitOk : kExitUnusable;
  }
  // Goes to standard error, so the list on standard output holds clips and totals only.
  if (!lib.write_protected_unrepaired.empty())
    std::fprintf(stderr,
                 "kavrin-cli scan: write-protected; %zu interrupted recordings were not repaired\n",
                 lib.write_protected_unrepaired.size());
  for (const auto& [key, rec] : lib.clips()) {
    // The duration is worked out from the frame total and the first stream's frame rate. The
    // columns have fixed widths so that the names line up, and the gap before the rear name is
    // left out when there is none.
    std::printf(
        "%s  %6s  %-7s  %s%s%s\n",
        StartTimeText(rec->year, rec->month, rec->day, rec->hour, rec->minute, rec->second).c_str(),
        DurationText(rec->flags, rec->telemetry.total_frames, rec->container,
                     rec->video_streams[0].frame_rate)
            .c_str(),
        KindName(rec->flags), DisplayName(rec->front_path).c_str(),
        rec->rear_path.empty() ? "" : "  ", DisplayName(rec->rear_path).c_str());
  }
  std::printf("%s %d  %s %d  %s %d  %s %d\n", KindCountLabel(KIND_NORMAL), counts.normal,
              KindCountLabel(KIND_EVENT), counts.event, KindCountLabel(KIND_MANUAL), counts.manual,
              KindCountLabel(KIND_PARKING), counts.parking);
  // An empty folder or unrepaired recordings still count as a successful scan; the exit code says
  // only that the folder could be listed.
  return kExitOk;
}

CommandRegistration scan_command(
    "scan", "List the clips of a recorder card or a folder (repairs interrupted files)",
    [](CLI::App& sub) {
      // Held by shared pointers because the parser fills them after this function has returned,
      // and the callback reads them later still.
      auto folder = std::make_shared<std::string>();
      auto json = std::make_shared<bool>(false);
      auto quiet = std::make_shared<bool>(false);
      sub.add_option("FOLDER", *folder, "card root or folder")->required();
      sub.add_flag("--json", *json, "print JSON");
      sub.add_flag("--quiet", *quiet, "no progress on standard error");
      return [folder, json, quiet]() { return RunScan(*folder, *json, *quiet); };
    });

}  // namespace
}  // namespace kavrin::cli
