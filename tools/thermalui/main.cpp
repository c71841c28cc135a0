// thermalui: the host. Plays the spooler and the application around the driver module.
#include <CLI/CLI.hpp>

#include <iostream>

#include "commands.h"
#include "database/store/ini.h"

namespace {

// --file | --model (exactly one) and --driver, for the db commands.
void AddSource(CLI::App* cmd, host::SourceOptions& opt) {
  auto* group = cmd->add_option_group("database", "where to read (exactly one)");
  group->add_option("--file", opt.file, "an INI-format printer database (POSIX path)");
  group->add_option("--model", opt.model, "a model of the rendering driver's compiled database");
  group->require_option(1);
  cmd->add_option("--driver", opt.driver,
                  "the rendering driver to load (default: ../lib/libthermalui-render.so beside the host)");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"thermalui: the host of the label-printer driver user interface: plays the spooler and the\n"
               "application around the driver module.",
               "thermalui"};
  app.require_subcommand(1);

  auto* db = app.add_subcommand("db", "read the printer database as the module reads it");
  db->require_subcommand(1);

  host::SourceOptions getSource;
  std::string getSection, getKey;
  unsigned getSize = 1000;
  bool getJson = false;
  auto* get = db->add_subcommand(
      "get", "read one key through ReadDATString into a buffer of --size bytes and print the buffer's text");
  AddSource(get, getSource);
  get->add_option("SECTION", getSection, "section name")->required();
  get->add_option("KEY", getKey, "key name")->required();
  get->add_option("--size", getSize, "buffer size in bytes, 0 to 65535 (0: a presence test without a buffer)")
      ->check(CLI::Range(0u, 65535u))
      ->capture_default_str();
  get->add_flag("--json", getJson, "print {\"result\": R, \"value\": \"TEXT\"}: the function's result and the buffer up to its first NUL (as UTF-8)");

  host::SourceOptions intSource;
  std::string intSection, intKey;
  long intDefault = 0;
  auto* geti = db->add_subcommand("int", "read one key through ReadDATInt and print the number");
  AddSource(geti, intSource);
  geti->add_option("SECTION", intSection, "section name")->required();
  geti->add_option("KEY", intKey, "key name")->required();
  geti->add_option("--default", intDefault, "what a missing key gives")
      ->required()
      ->check(CLI::Range(-2147483648L, 2147483647L));

  host::SourceOptions dumpSource;
  auto* dump = db->add_subcommand(
      "dump",
      "print every section and key of a model, each value read through ReadDATString (the compiled back end\n"
      "reads the shared record first, so its values override the model's); values holding control bytes\n"
      "are shown as hex:..");
  AddSource(dump, dumpSource);

  std::string demoDriver, demoModels;
  auto* demo = app.add_subcommand(
      "demo", "for every model of the rendering driver, a few keys read through the compiled database and the\n"
              "model's INI file, side by side");
  demo->add_option("--driver", demoDriver, "the rendering driver (default: ../lib/libthermalui-render.so beside the host)");
  demo->add_option("--models", demoModels, "the folder of the models' INI files (default: the folder the driver was built from)");

  // A word where a command is expected that names none: say so rather than "a subcommand is required".
  auto names = [](const CLI::App* parent, const char* word) {
    return !parent->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; }).empty();
  };
  std::string unknown;
  if (argc >= 2 && argv[1][0] != '-' && !names(&app, argv[1])) unknown = argv[1];
  if (argc >= 3 && std::string(argv[1]) == "db" && argv[2][0] != '-' && !names(db, argv[2]))
    unknown = std::string("db ") + argv[2];
  if (!unknown.empty()) {
    std::cerr << "thermalui: unknown command " << unknown << " (see thermalui --help)\n";
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    for (char& c : what)
      if (c == '\n') c = ' ';
    std::cerr << "thermalui: " << what << " (see thermalui --help)\n";
    return 2;
  }

  int status = 0;
  if (get->parsed()) status = host::DbGet(getSource, getSection, getKey, getSize, getJson);
  else if (geti->parsed()) status = host::DbInt(intSource, intSection, intKey, intDefault);
  else if (dump->parsed()) status = host::DbDump(dumpSource);
  else if (demo->parsed()) status = host::Demo(demoDriver, demoModels);
  ClearIniBuffer();
  return status;
}
