// kavrin-cli telemetry FILE [--json]: the GPS fixes and G-sensor samples of one clip.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_clips.h"
#include "cli/name_text.h"

namespace kavrin::cli {
namespace {

// The recorder's status byte: a letter as text, anything else only as its number.
unsigned StatusByte(char status) { return static_cast<unsigned char>(status); }
// Compares the unsigned byte, so the answer does not depend on whether char is signed. The range
// runs from the space, 0x20, to 0x7E; DEL at 0x7F falls outside.
bool PrintableStatus(char status) {
  return StatusByte(status) >= 0x20 && StatusByte(status) < 0x7F;
}
// Zero gives an empty string, 'A' gives "A" and 0xFF gives null. A lone byte from 0x80 up is not
// valid UTF-8, and nlohmann::json would throw on it when the document is dumped.
nlohmann::json StatusJson(char status) {
  if (!status) return "";
  return PrintableStatus(status) ? nlohmann::json(std::string(1, status)) : nlohmann::json(nullptr);
}
// Zero is taken out first, since DisplayName would turn it into the four characters \x00. A byte
// such as 0xFF does come out escaped, as \xFF.
std::string StatusText(char status) { return status ? DisplayName(std::string(1, status)) : ""; }

// Loads one clip through a library that lives only for this call, then prints it as JSON or text.
// Each refusal writes to standard error and returns kExitUnusable before anything reaches standard
// output.
int RunTelemetry(const std::string& arg, bool json) {
  DataDirStruct lib;
  std::vector<std::string> keys;
  std::string error;
  struct stat st;
  // CollectClips accepts folders and would scan one, so a folder is turned away before it gets
  // there.
  if (::stat(AbsolutePath(arg).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "kavrin-cli telemetry: %s is a folder; give one clip\n",
                 DisplayName(arg).c_str());
    return kExitUnusable;
  }
  if (!CollectClips(lib, arg, &keys, &error) || keys.size() != 1) {
    std::fprintf(stderr, "kavrin-cli telemetry: %s\n", error.c_str());
    return kExitUnusable;
  }
  // From here on there is exactly one key.
  const std::string& key = keys[0];
  ClipRecord* rec;
  {
    // The inner block ends the redirection right after loading. If it lasted longer, the command's
    // own result would go to standard error as well.
    DiagnosticsToStderr quiet;
    rec = lib.LoadClip(key);
  }
  if (!rec) {
    std::fprintf(stderr, "kavrin-cli telemetry: %s carries no telemetry\n",
                 DisplayName(arg).c_str());
    return kExitUnusable;
  }
  int fix_count = 0, sample_count = 0;
  // The counts start at zero and bound the loops below, so a clip with no fixes or no samples
  // gives empty lists.
  const GpsFix* fixes = lib.GetGpsFixes(key, &fix_count);
  const GSample* samples = lib.GetGSamples(key, &sample_count);

  if (json) {
    nlohmann::json jf = nlohmann::json::array(), js = nlohmann::json::array();
    for (int i = 0; i < fix_count; ++i) {
      const GpsFix& f = fixes[i];
      // The status goes out twice: as text where it has a printable form, and as a number, so that
      // a reader can still tell apart the bytes whose text is null.
      jf.push_back({{"status", StatusJson(f.status)},
                    {"status_byte", StatusByte(f.status)},
                    {"is_rmc", f.is_rmc},
                    {"filled", f.filled},
                    {"latitude", f.latitude},
                    {"longitude", f.longitude},
                    {"speed", f.speed},
                    {"year", f.year},
                    {"month", f.month},
                    {"day", f.day},
                    {"hour", f.hour},
                    {"minute", f.minute},
                    {"second", f.second}});
    }
    for (int i = 0; i < sample_count; ++i)
      js.push_back({{"x", samples[i].x}, {"y", samples[i].y}, {"z", samples[i].z}});
    // Key and path are file names, thus arbitrary bytes; JsonName makes them valid UTF-8, without
    // which the dump would fail.
    nlohmann::json out = {{"key", JsonName(key)},
                          {"front_path", JsonName(rec->front_path)},
                          {"total_frames", rec->telemetry.total_frames},
                          {"frame_rate", rec->telemetry.frame_rate},
                          {"header_telemetry", rec->header_telemetry},
                          {"fixes", jf},
                          {"samples", js}};
    // PrintJson has already told the reason on standard error when it returns false.
    return PrintJson(out) ? kExitOk : kExitUnusable;
  }
  std::printf("%s\nfixes: %d\n", DisplayName(rec->front_path).c_str(), fix_count);
  for (int i = 0; i < fix_count; ++i) {
    const GpsFix& f = fixes[i];
    // The status column is at least one character wide, so a zero status still leaves a blank
    // there; an escaped byte takes four and shifts the rest of its line.
    std::printf("%5d %-1s rmc=%d filled=%d %.6f %.6f speed %.1f %04d-%02d-%02d %02d:%02d:%02d\n", i,
                StatusText(f.status).c_str(), f.is_rmc, f.filled, f.latitude, f.longitude, f.speed,
                f.year, f.month, f.day, f.hour, f.minute, f.second);
  }
  std::printf("samples: %d\n", sample_count);
  for (int i = 0; i < sample_count; ++i)
    std::printf("%5d %.4f %.4f %.4f\n", i, samples[i].x, samples[i].y, samples[i].z);
  return kExitOk;
}

// Constructing this object at program start enters the command in the table that main reads;
// nothing else refers to it.
CommandRegistration telemetry_command("telemetry",
                                      "Print the GPS fixes and G-sensor samples of a clip",
                                      [](CLI::App& sub) {
                                        // CLI11 keeps references to these variables and fills them
                                        // while parsing, after this lambda has returned. Shared
                                        // ownership by the runner keeps them alive until then.
                                        auto file = std::make_shared<std::string>();
                                        auto json = std::make_shared<bool>(false);
                                        sub.add_option("FILE", *file, "recording file")->required();
                                        sub.add_flag("--json", *json, "print JSON");
                                        // Dereferenced only when the runner is called, so it sees
                                        // the parsed values and not the defaults.
                                        return
                                            [file, json]() { return RunTelemetry(*file, *json); };
                                      });

}  // namespace
}  // namespace kavrin::cli
