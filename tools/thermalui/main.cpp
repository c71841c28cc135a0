// thermalui: the host. Plays the spooler and the application around the driver module. The
// commands are declared in command_table.cpp; this builds the command line from them and runs the
// one given.
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "command_table.h"
#include "driver.h"
#include "platform/spooler_admin.h"

namespace {

// Whether `parent` has a command named `word`.
bool Names(const CLI::App* parent, const std::string& word) {
  return !parent->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; }).empty();
}

// A word where a command is expected that names none ("" when there is none): said as such rather
// than as "a subcommand is required".
std::string UnknownCommand(const CLI::App& app, int argc, char** argv) {
  // The words after the options that come before the command (--store PATH, --module PATH).
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (words.empty() && (arg == "--store" || arg == "--module")) {
      ++i;
      continue;
    }
    if (words.empty() && arg.rfind("--", 0) == 0) continue;
    words.push_back(arg);
  }
  if (words.empty() || words[0][0] == '-') return {};
  if (!Names(&app, words[0])) return words[0];
  const CLI::App* group = app.get_subcommand(words[0]);
  if (words.size() >= 2 && group->get_require_subcommand_min() > 0 && words[1][0] != '-' && !Names(group, words[1]))
    return words[0] + " " + words[1];
  return {};
}

int Run(int argc, char** argv) {
  CLI::App app{"thermalui: the host of the label-printer driver user interface: plays the spooler and the\n"
               "application around the driver module.",
               "thermalui"};
  app.require_subcommand(1);

  // The spooler's and the application's side, through the driver module loaded as the spooler loads it.
  host::GlobalOptions global;
  app.add_option("--store", global.store,
                 "the spooler store: a file (default: " + SpoolerDefaultStorePath() + "), or a PostgreSQL\n"
                 "database shared by many hosts, as postgresql://[user[:password]@]host[:port]/database\n"
                 "(also postgres://; or ~/.pgpass for the password)")
      ->envname("THERMALUI_STORE");
  app.add_option("--module", global.module, "the driver module (default: ../lib/libthermalui.so beside the host)");

  // Every command of the table under its group, in the table's order; a group is added with its
  // first command.
  std::map<std::string, CLI::App*> groups;
  std::vector<std::pair<CLI::App*, std::function<int()>>> runs;
  std::vector<bool> opensStore;
  for (const host::Command& command : host::Commands()) {
    CLI::App* parent = &app;
    if (*command.group != 0) {
      CLI::App*& group = groups[command.group];
      if (group == nullptr) {
        for (const host::CommandGroup& g : host::CommandGroups())
          if (std::string(g.name) == command.group) group = app.add_subcommand(g.name, g.help);
        group->require_subcommand(1);
      }
      parent = group;
    }
    CLI::App* cmd = parent->add_subcommand(command.name, command.help);
    runs.emplace_back(cmd, command.declare(cmd, global));
    opensStore.push_back(command.opensStore);
  }

  if (const std::string unknown = UnknownCommand(app, argc, argv); !unknown.empty()) {
    std::cerr << "thermalui: unknown command " << unknown << " (see thermalui --help)\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {  // --help
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    for (char& c : what)
      if (c == '\n') c = ' ';
    std::cerr << "thermalui: " << what << " (see thermalui --help)\n";
    return 2;
  }

  for (size_t i = 0; i < runs.size(); ++i) {
    if (!runs[i].first->parsed()) continue;
    std::string error;
    if (opensStore[i] && !host::OpenStore(global.store, error)) return host::Fail(error);
    return runs[i].second();
  }
  return 2;  // the parser requires a command
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {  // no command ends in an abort: one line and status 1
    return host::Fail(e.what());
  } catch (...) {
    return host::Fail("unexpected failure");
  }
}
