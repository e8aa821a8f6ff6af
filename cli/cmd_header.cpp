// kavrin-cli header FILE [--json]: what the header reader makes of one file.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_cli.h"
#include "cli/name_text.h"
#include "library/avi_header.h"
#include "library/clip_name.h"

namespace kavrin::cli {
namespace {

// Reads the header of one recording and prints what was found, as text or JSON. ContainerOf first
// decides from the file name whether to read it as MOV or AVI, and RunHeader passes that to
// ReadClipHeader and reports the filled HeaderInfo. The fields are printed for a failed read too,
// with the result name beside them, and the sign of the result code sets the exit code.
int ContainerOf(const std::string& path) {
  ClipName n;
  if (ParseClipName(path, &n)) return n.container;
  std::string lower = LowerAscii(FileNameOf(path));
  // Only names that ParseClipName does not know get here; ".mov" in any letter case means MOV and
  // everything else is tried as AVI. The size test must come first, since size() - 4 on a shorter
  // name would wrap to a huge position and make compare throw.
  return lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".mov") == 0 ? CONTAINER_MOV
                                                                              : CONTAINER_AVI;
}

int RunHeader(const std::string& arg, bool json) {
  std::string path = AbsolutePath(arg);
  HeaderInfo info;
  int r;
  {
    DiagnosticsToStderr quiet;
    r = ReadClipHeader(path, ContainerOf(path), &info);
  }
  if (json) {
    nlohmann::json streams = nlohmann::json::array();
    for (const VideoStreamEntry& e : info.video_streams)
      streams.push_back({{"stream_index", e.stream_index},
                         {"frame_count", e.frame_count},
                         {"frame_rate", e.frame_rate}});
    nlohmann::json out = {{"result", HeaderResultName(r)},
                          {"code", r},
                          {"path", JsonName(path)},
                          {"total_frames", info.total_frames},
                          {"video_stream_count", info.video_stream_count},
                          {"video_streams", streams},
                          {"text_stream_index", info.text_stream_index},
                          {"header_telemetry", info.header_telemetry}};
    // A report that could not be written counts as a failure, even if the header itself was read
    // well.
    if (!PrintJson(out)) return kExitUnusable;
  } else {
    std::printf("%s\n", HeaderResultName(r));
    std::printf("path: %s\n", DisplayName(path).c_str());
    std::printf("total_frames: %d\n", info.total_frames);
    std::printf("video_stream_count: %d\n", info.video_stream_count);
    // Prints both entries whatever video_stream_count says, so the text output has the same lines
    // for every file.
    for (int i = 0; i < 2; ++i)
      std::printf("video_streams[%d]: stream_index %d, frame_count %d, frame_rate %d\n", i,
                  info.video_streams[i].stream_index, info.video_streams[i].frame_count,
                  info.video_streams[i].frame_rate);
    std::printf("text_stream_index: %d\n", info.text_stream_index);
    std::printf("header_telemetry: %d\n", info.header_telemetry);
  }
  // Zero and positive codes count as success, negative ones as failure.
  return r >= 0 ? kExitOk : kExitUnusable;
}

CommandRegistration header_command(
    "header", "Read the AVI header of a clip (an interrupted file is repaired first)",
    [](CLI::App& sub) {
      // The parser stores into these after this function returns, so the callback shares ownership
      // of them.
      auto file = std::make_shared<std::string>();
      auto json = std::make_shared<bool>(false);
      sub.add_option("FILE", *file, "recording file")->required();
      sub.add_flag("--json", *json, "print JSON");
      return [file, json]() { return RunHeader(*file, *json); };
    });

}  // namespace
}  // namespace kavrin::cli
