#pragma once
// Subcommands of kavrin-cli register themselves from their own file (cmd_*.cpp), so
// each subsystem adds its commands without touching main.cpp.
#include <CLI/CLI.hpp>
#include <functional>

namespace kavrin::cli {

// Exit status conventions shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitUnusable = 1;  // the input cannot be used
constexpr int kExitUsage = 2;     // wrong usage

// Adds the options of one subcommand to `sub` and returns the function that runs it
// (called after parsing, returns the exit status).
using CommandSetup = std::function<std::function<int()>(CLI::App& sub)>;

struct CommandRegistration {
  CommandRegistration(const char* name, const char* description, CommandSetup setup);
};

}  // namespace kavrin::cli
