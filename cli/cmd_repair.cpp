// kavrin-cli repair FILE [--json]: rebuilds an interrupted AVI's index and sizes in place.
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/cli_command.h"
#include "cli/library_cli.h"
#include "cli/name_text.h"
#include "cli/progress_output.h"
#include "library/avi_repair.h"

namespace kavrin::cli {
namespace {

// Repairs an interrupted AVI file in place and reports the outcome. RunRepair calls the repair
// with progress and diagnostics routed away from the report, then sorts the status: consistent and
// repaired files count as usable, while partial and untouched ones give a failing exit code.
// OutcomeName puts the status into a word for the JSON output.
const char* OutcomeName(int status) {
  switch (status) {
    case REPAIR_CONSISTENT:
      return "consistent";
    case REPAIR_DONE:
      return "repaired";
    case REPAIR_PARTIAL:
      return "partial";
  }
  // Every status without a case of its own lands here, so a new one would be reported as
  // "untouched" until it gets a case.
  return "untouched";
}

int RunRepair(const std::string& arg, bool json, bool quiet) {
  const std::string before = AbsolutePath(arg);
  std::string path = before;
  RepairReport r;
  {
    // The order matters: the callback of the next object refers to progress, and since objects are
    // destroyed in reverse order, it is gone before progress is. The block ends all three before
    // the report is printed.
    ProgressOutput progress("repair", quiet);
    ScopedWorkProgress told([&progress](const WorkProgress& p) { progress.Show(p); });
    DiagnosticsToStderr diagnostics;
    r = RepairInterruptedAviReport(path);
  }
  // A partial repair is not usable: it gives result 0 in the JSON and a failing exit code,
  // although the outcome still tells it apart from an untouched file.
  const bool usable = r.status == REPAIR_CONSISTENT || r.status == REPAIR_DONE;
  if (json) {
    nlohmann::json out = {
        {"result", usable ? 1 : 0},
        {"path", JsonName(path)},
        {"renamed", r.renamed},
        {"outcome", OutcomeName(r.status)},
        {"reason", r.reason},
        {"write_protected", r.write_protected},
        {"chunks", {{"front", r.front}, {"rear", r.rear}, {"audio", r.audio}, {"text", r.text}}}};
    if (!PrintJson(out)) return kExitUnusable;
  } else if (usable) {
    std::string what = r.status == REPAIR_DONE ? "repaired" : "consistent already";
    if (r.status == REPAIR_DONE)
      what += " (" + std::to_string(r.front) + " front and " + std::to_string(r.rear) +
              " rear pictures)";
    if (r.renamed) what += ", renamed";
    // A reason can come with a usable file too, so it is added as a remark and not treated as an
    // error.
    if (!r.reason.empty()) what += ", " + r.reason;
    std::printf("%s: %s\n", what.c_str(), DisplayName(path).c_str());
  } else if (r.status == REPAIR_PARTIAL) {
    // Failures go to standard error under the name the user typed, while a usable file is listed
    // on standard output under path.
    std::fprintf(stderr, "kavrin-cli repair: %s: %s\n", DisplayName(arg).c_str(), r.reason.c_str());
  } else {
    std::fprintf(stderr, "kavrin-cli repair: %s left untouched because %s\n",
                 DisplayName(arg).c_str(), r.reason.c_str());
  }
  // With --json the exit code still follows the state of the file, not just whether the report was
  // printed.
  return usable ? kExitOk : kExitUnusable;
}

CommandRegistration repair_command(
    "repair", "Repair an interrupted AVI in place and give it its _RCVR.AVI name",
    [](CLI::App& sub) {
      auto file = std::make_shared<std::string>();
      auto json = std::make_shared<bool>(false);
      auto quiet = std::make_shared<bool>(false);
      sub.add_option("FILE", *file, "AVI file")->required();
      sub.add_flag("--json", *json, "print JSON");
      sub.add_flag("--quiet", *quiet, "no progress on standard error");
      return [file, json, quiet]() { return RunRepair(*file, *json, *quiet); };
    });

}  // namespace
}  // namespace kavrin::cli
