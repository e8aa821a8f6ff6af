// kavrin-cli repair FILE [--json]: rebuilds an interrupted AVI's index and sizes in place.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_cli.h"
#include "cli/name_text.h"
#include "library/avi_repair.h"

namespace kavrin::cli {
namespace {

int RunRepair(const std::string& arg, bool json) {
  const std::string before = AbsolutePath(arg);
  std::string path = before;
  int r;
  {
    DiagnosticsToStderr quiet;
    r = RepairInterruptedAvi(path);
  }
  if (json) {
    nlohmann::json out = {{"result", r}, {"path", JsonName(path)}, {"renamed", path != before}};
    if (!PrintJson(out)) return kExitUnusable;
  } else if (r) {
    std::printf("%s%s\n", DisplayName(path).c_str(),
                path != before ? "" : " (consistent, name kept)");
  } else {
    std::fprintf(stderr, "kavrin-cli repair: %s left untouched\n", DisplayName(arg).c_str());
  }
  return r ? kExitOk : kExitUnusable;
}

CommandRegistration repair_command(
    "repair", "Repair an interrupted AVI in place and give it its _RCVR.AVI name",
    [](CLI::App& sub) {
      auto file = std::make_shared<std::string>();
      auto json = std::make_shared<bool>(false);
      sub.add_option("FILE", *file, "AVI file")->required();
      sub.add_flag("--json", *json, "print JSON");
      return [file, json]() { return RunRepair(*file, *json); };
    });

}  // namespace
}  // namespace kavrin::cli
