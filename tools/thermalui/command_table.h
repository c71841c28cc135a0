// The host's command line as a table: every subcommand of thermalui with its group, its options
// and what runs it. main.cpp builds the parser from it and runs the one command given.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

namespace host {

// The options given before the command.
struct GlobalOptions {
  std::string store;   // --store: the spooler store file (empty: the default one)
  std::string module;  // --module: the driver module (empty: the one beside the host)
};

// A group of commands ("db", "printer", "devmode"): a word that takes a command after it.
struct CommandGroup {
  const char* name;
  const char* help;
};

// One command. `declare` adds the command's options to `cmd` and returns what runs it once the
// command line is parsed (its exit status: 0 done, 1 failed, 2 a usage error).
struct Command {
  const char* group;  // a CommandGroup's name, or "" for a command of its own
  const char* name;
  std::string help;
  bool opensStore;    // the spooler store (--store) is opened before it runs
  std::function<int()> (*declare)(CLI::App* cmd, const GlobalOptions& global);
};

const std::vector<CommandGroup>& CommandGroups();
// In the order --help lists them.
const std::vector<Command>& Commands();

}  // namespace host
