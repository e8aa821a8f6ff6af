/*
 * Collects the subcommands that register themselves during static initialisation, and runs the one
 * named on the command line. Each setup adds its options to a CLI11 subcommand and returns a
 * runner, which may be called only after parsing has filled those options.
 */
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "kavrin_version.h"

namespace kavrin::cli {
namespace {
struct Command {
  const char* name;
  const char* description;
  CommandSetup setup;
};
// A function-local static is built on first use, so registrations from other source files work
// whatever order their static objects are constructed in.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* description,
                                         CommandSetup setup) {
  Commands().push_back({name, description, std::move(setup)});
}

}  // namespace kavrin::cli

int main(int argc, char** argv) {
  using namespace kavrin::cli;
  CLI::App app{
      "Kavrin command line: the recording library and the playback engine without a window"};
  app.set_version_flag("--version", std::string("kavrin-cli ") + KAVRIN_VERSION);
  app.require_subcommand(0, 1);

  std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
  for (auto& c : Commands()) {
    CLI::App* sub = app.add_subcommand(c.name, c.description);
    runners.emplace_back(sub, c.setup(*sub));
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help, version or error text; help and version give 0, real errors become
    // kExitUsage.
    int rc = app.exit(e);
    return rc == 0 ? kExitOk : kExitUsage;
  }
  for (auto& [sub, run] : runners)
    if (sub->parsed()) return run();
  std::fputs(app.help().c_str(), stdout);
  return kExitOk;
}
