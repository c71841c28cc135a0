// thermalui: the host. Plays the spooler and the application around the driver module.
#include <CLI/CLI.hpp>

#include <iostream>

#include "commands.h"
#include "cups.h"
#include "ppd.h"
#include "serve.h"
#include "sheets.h"
#include "ui_command.h"
#include "spool.h"
#include "platform/spooler_admin.h"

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

namespace {

int Run(int argc, char** argv) {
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

  std::string compareDriver, compareModels;
  host::SourceOptions recordSource;
  std::vector<std::string> recordCards;
  bool recordJson = false;
  auto* record = db->add_subcommand(
      "record", "read the whole printer data record of a model through both reading stages and print it");
  AddSource(record, recordSource);
  record->add_option("--card", recordCards, "a memory card (file NAME.MMF beside the database) for the next slot");
  record->add_flag("--json", recordJson, "print the record as JSON");

  auto* compare = db->add_subcommand(
      "compare", "for every model of the rendering driver, a few keys read through the compiled database and the\n"
                 "model's INI file, side by side");
  compare->add_option("--driver", compareDriver,
                      "the rendering driver (default: ../lib/libthermalui-render.so beside the host)");
  compare->add_option("--models", compareModels,
                      "the folder of the models' INI files (default: the folder the driver was built from)");

  // The spooler's and the application's side, through the driver module loaded as the spooler loads it.
  std::string store, module;
  app.add_option("--store", store,
                 "the spooler store: a file (default: " + SpoolerDefaultStorePath() + "), or a PostgreSQL\n"
                 "database shared by many hosts, as postgresql://[user[:password]@]host[:port]/database\n"
                 "(also postgres://; or ~/.pgpass for the password)")
      ->envname("THERMALUI_STORE");
  app.add_option("--module", module, "the driver module (default: ../lib/libthermalui.so beside the host)");

  auto* printer = app.add_subcommand("printer", "printers of the spooler store");
  printer->require_subcommand(1);
  host::PrinterOptions add;
  auto* printerAdd = printer->add_subcommand(
      "add", "add a printer and run the driver's installation event for it (the printer is kept only when the\n"
             "driver can read its data)");
  printerAdd->add_option("NAME", add.name, "the printer's name")->required();
  printerAdd->add_option("--data", add.data, "the printer database (a model's data file; its base name selects\n"
                                             "the model of the rendering driver's compiled database)")
      ->required();
  printerAdd->add_option("--driver", add.driver, "the rendering driver (default: libthermalui-render.so beside the module)");
  printerAdd->add_option("--help-file", add.helpFile, "the printer's help file");
  printerAdd->add_option("--port", add.port, "where jobs go: file:/PATH or socket://HOST:PORT");
  auto* printerList = printer->add_subcommand("list", "the printers' names, one a line");
  std::string showName, removeName;
  auto* printerShow = printer->add_subcommand("show", "a printer's port, driver files and stored device mode");
  printerShow->add_option("NAME", showName, "the printer's name")->required();
  std::string formsName;
  bool formsAll = false;
  auto* printerForms = printer->add_subcommand(
      "forms", "the forms database as the printer sees it: every added form, one a line: its name, width x\n"
               "height in thousandths of a millimetre, and \"this printer's stock\" for the forms the printer's\n"
               "stocks made, else \"added\" (by the user or another printer)");
  printerForms->add_option("NAME", formsName, "the printer's name")->required();
  printerForms->add_flag("--all", formsAll, "the built-in forms too (\"built in\")");
  auto* printerRemove = printer->add_subcommand("remove", "remove a printer with its per-printer values");
  printerRemove->add_option("NAME", removeName, "the printer's name")->required();

  std::string capsPrinter, capsWord, capsDevmode;
  bool capsJson = false;
  auto* caps = app.add_subcommand(
      "caps", "ask the driver about a printer (DrvDeviceCapabilities): the result on the first line, then each\n"
              "output entry on a line of its own");
  caps->add_option("NAME", capsPrinter, "the printer's name")->required();
  caps->add_option("CAPABILITY", capsWord,
                   "the capability's name without DC_, in any case (papers, papernames, papersize, minextent,\n"
                   "maxextent, enumresolutions, orientation, copies, binadjust, bins, binnames, duplex, size,\n"
                   "extra, version, driver, fields, filedependencies, truetype, emf_compliant) or its number")
      ->required();
  caps->add_option("--devmode", capsDevmode, "a device mode file the application passes");
  caps->add_flag("--json", capsJson, "print {\"result\": N, \"output\": [...]}");

  auto* devmode = app.add_subcommand("devmode", "device mode files");
  devmode->require_subcommand(1);
  std::string defaultPrinter, defaultOut, showFile, convertFile, convertTo, convertOut;
  bool showJson = false;
  auto* devDefault = devmode->add_subcommand(
      "default", "the printer's default device mode (DrvConvertDevMode, CDM_DRIVER_DEFAULT): the database's\n"
                 "defaults folded with the printer's stored device mode");
  devDefault->add_option("NAME", defaultPrinter, "the printer's name")->required();
  devDefault->add_option("--out", defaultOut, "the file to write")->required();
  auto* devShow = devmode->add_subcommand("show", "every public and private field of a device mode file, named");
  devShow->add_option("FILE", showFile, "the device mode file")->required();
  devShow->add_flag("--json", showJson, "print {\"public\": {...}, \"private\": {...}}");
  auto* devConvert = devmode->add_subcommand(
      "convert", "convert a device mode file into the 3.51 layout or the current one (DrvConvertDevMode)");
  devConvert->add_option("FILE", convertFile, "the device mode file")->required();
  devConvert->add_option("--to", convertTo, "351 or current")->required()->check(CLI::IsMember({"351", "current"}));
  devConvert->add_option("--out", convertOut, "the file to write")->required();

  std::string editPrinter, editDevmode, editOut;
  std::vector<std::string> editSets;
  auto* devEdit = devmode->add_subcommand(
      "edit", "set document settings as the printing preferences would: through the driver's document sheet\n"
              "(DrvDocumentPropertySheets) and its own limits, without showing it; a value held to the printer's\n"
              "limits is said on standard output");
  devEdit->add_option("NAME", editPrinter, "the printer's name")->required();
  devEdit->add_option("--devmode", editDevmode, "the device mode to start from (default: the printer's own settings)");
  devEdit->add_option("--set", editSets,
                      "NAME=VALUE, repeatable; NAME one of unit (cm or inch), stock (a stock's name or \"User\n"
                      "defined\"), copies, speed and darkness (as the sheet names them, or their number: speed=4,\n"
                      "darkness=12, speed=Fast), orientation (portrait, landscape, rotated-portrait,\n"
                      "rotated-landscape), width, height and gap (in the sheet's unit: cm/100 for cm, inch/100 for\n"
                      "inch). The unit is set first, then the stock, then the rest in the order given")
      ->required();
  devEdit->add_option("--out", editOut, "the file to write")->required();

  std::string checkPrinter, checkDevmode;
  auto* checkJob = app.add_subcommand(
      "check-job", "whether a job with this device mode can print on the printer (DevQueryPrintEx): prints ok\n"
                   "(status 0) or the reason of the refusal (status 1)");
  checkJob->add_option("NAME", checkPrinter, "the printer's name")->required();
  checkJob->add_option("--devmode", checkDevmode, "the job's device mode file")->required();
  int checkBuffer = -1;
  checkJob->add_option("--buffer", checkBuffer,
                       "the size in characters of the buffer the reason is written into; the reason is then\n"
                       "printed as the buffer holds it, followed by \"needed N\" (the characters it needs)")
      ->check(CLI::Range(0, 65535));

  std::string upgradePrinter;
  auto* upgrade = app.add_subcommand(
      "upgrade", "the driver of the printer was upgraded (DrvUpgradePrinter): its papers replace the forms it\n"
                 "added to the forms database earlier");
  upgrade->add_option("NAME", upgradePrinter, "the printer's name")->required();

  host::ServeOptions serveOptions;
  auto* serve = app.add_subcommand(
      "serve", "the printers of the store in a browser: an HTTP server that prints its link with an access\n"
               "token made at start; every request without the token is refused. The page adds and removes\n"
               "printers and opens each one's printing preferences and printer properties: the driver's own\n"
               "sheets and dialogs, in the language chosen there. The store is the one --store names (given\n"
               "before 'serve'), else the default one");
  serve->add_option("--listen", serveOptions.listen,
                    "ADDR:PORT to listen on (port 0: any free port); another address than loopback lets anyone\n"
                    "who can reach it and has the link change the printers")
      ->capture_default_str();
  serve->add_option("--allow", serveOptions.allow,
                    "a folder printer databases and device mode files may be taken from (repeatable; default:\n"
                    "the sample printers)");
  serve->add_option("--cups-server", serveOptions.cupsServer,
                    "HOST:PORT of the CUPS scheduler the page's \"Add to CUPS\" uses (default: libcups' own, as\n"
                    "thermalui cups)");
  serve->add_option("--port-folder", serveOptions.portFolders,
                    "a folder the file: port of a printer added on the page may write into (repeatable); without\n"
                    "it only socket:// ports (and none) are taken, as a file port anywhere else could overwrite\n"
                    "any file the server may write");
  serve->add_option("--session-timeout", serveOptions.sessionTimeout,
                    "seconds an open sheet waits for the browser (a closed tab, a person gone) before it is\n"
                    "cancelled, storing nothing")
      ->capture_default_str();

  unsigned renderId = 0;
  std::string renderLanguage = "en", renderOut;
  auto* render = app.add_subcommand(
      "render", "draw one of the module's dialog templates in one language as SVG (controls as laid out,\n"
                "texts of that language; a template the language lacks is an error, not the English one)");
  render->add_option("TEMPLATE", renderId, "the template's English id, e.g. 218")->required();
  render->add_option("--lang", renderLanguage,
                     "language code (en, sl, hr, de, da, fr, it, fi, pl, sk, lt) or language number (1 = English)");
  render->add_option("--out", renderOut, "the SVG file to write")->required();

  std::string commandPrinter, commandDevmode;
  std::vector<std::string> commandWords;
  bool commandList = false;
  auto* command = app.add_subcommand(
      "command", "send one command straight to the printer's port, as the buttons of its advanced set-up dialog\n"
                 "do: calibration, status print, test print, pitch, serial settings, configuration; which ones\n"
                 "a printer has depends on its family (--list)");
  command->add_option("NAME", commandPrinter, "the printer's name")->required();
  command->add_option("COMMAND", commandWords, "the command's name, then its arguments (see --list)");
  command->add_flag("--list", commandList, "the printer's commands, one a line: name, arguments, what it does");
  command->add_option("--devmode", commandDevmode,
                      "a device mode file whose settings (sensor, media, lengths) the command uses instead of the\n"
                      "printer's stored ones");
  std::string sendPrinter, sendFile;
  auto* send = app.add_subcommand("send", "send a file unchanged as one raw job to the printer's port (a command file)");
  send->add_option("NAME", sendPrinter, "the printer's name")->required();
  send->add_option("FILE", sendFile, "the file to send")->required();
  std::string ppdPrinter, ppdOut;
  auto* ppd = app.add_subcommand(
      "ppd", "the printer's stocks and settings as a PPD file for CUPS, from the driver's own answers: one page\n"
             "size per stock with its printable area, custom sizes within the printer's smallest and largest\n"
             "label, resolution, darkness and speed lists, orientation (where the printer rotates), the copies\n"
             "limit, and the printer's stored settings as the defaults");
  ppd->add_option("NAME", ppdPrinter, "the printer's name")->required();
  ppd->add_option("--out", ppdOut, "the file to write (default: standard output)");
  std::string cupsPrinter, cupsQueue, cupsServer;
  auto* cups = app.add_subcommand(
      "cups", "make or update a CUPS queue for the printer: its PPD (as thermalui ppd makes it) and its port as\n"
              "the device URI, sent to the CUPS scheduler (IPP CUPS-Add-Modify-Printer); run it again after the\n"
              "stocks or settings changed. A file: port needs \"FileDevice Yes\" in the scheduler's\n"
              "cups-files.conf");
  cups->add_option("NAME", cupsPrinter, "the printer's name")->required();
  cups->add_option("--queue", cupsQueue, "the queue's name (default: the printer's name, with characters CUPS\n"
                                         "refuses in a name as _)");
  cups->add_option("--server", cupsServer, "HOST:PORT of the CUPS scheduler (default: libcups' own, as\n"
                                           "CUPS_SERVER or client.conf name it, else the local one)");
  host::UiOptions uiOptions;
  auto* ui = app.add_subcommand(
      "ui", "open a printer's document or device property sheet through the driver module's exported entry\n"
            "points, as an application or the printers folder opens it, under a scripted user.\n" +
                std::string(host::kUiScriptHelp) +
                "\nPrints {\"result\", \"dialogs\", \"messages\", \"help\", \"errors\", \"devmode\"} with --json, else a\n"
                "short transcript. Exit status 0 when every step ran and nothing was left open, 1 otherwise.");
  ui->add_option("PRINTER", uiOptions.printer, "the printer's name")->required();
  ui->add_option("SHEET", uiOptions.sheet, "document or device")->required()->check(CLI::IsMember({"document", "device"}));
  ui->add_option("--devmode", uiOptions.devmode, "the device mode file the document sheet starts from");
  ui->add_option("--out", uiOptions.out, "where the device mode the document sheet gave back is written (after OK)");
  ui->add_option("--lang", uiOptions.lang, "the language of the texts shown (en, sl, hr, de, da, fr, it, fi, pl, sk, lt)");
  ui->add_option("--script", uiOptions.script, "the script of steps (- for standard input); none cancels the sheet");
  ui->add_option("--svg", uiOptions.svgDir, "a folder for a picture (SVG) of every dialog and sheet page shown");
  ui->add_flag("--json", uiOptions.json, "print the result as JSON");

  std::string demoModels;
  auto* demo = app.add_subcommand(
      "demo", "the sample printers in a spooler store of their own: for each, its papers, extents, resolution\n"
              "and a job check, through the driver module");
  demo->add_option("--models", demoModels, "the folder of the printer databases (default: the sample printers)");

  // A word where a command is expected that names none: say so rather than "a subcommand is required".
  auto names = [](const CLI::App* parent, const char* word) {
    return !parent->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; }).empty();
  };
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
  std::string unknown;
  if (!words.empty() && words[0][0] != '-' && !names(&app, words[0].c_str())) unknown = words[0];
  for (auto* group : {db, printer, devmode})
    if (words.size() >= 2 && words[0] == group->get_name() && words[1][0] != '-' && !names(group, words[1].c_str()))
      unknown = group->get_name() + " " + words[1];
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

  // The database commands read through the driver module's reader.
  for (host::SourceOptions* source : {&getSource, &intSource, &dumpSource, &recordSource}) source->module = module;
  int status = 0;
  std::string storeError;
  const auto Refuse = [](const std::string& message) {
    std::cerr << "thermalui: " << message << "\n";
    return 1;
  };
  if (get->parsed()) status = host::DbGet(getSource, getSection, getKey, getSize, getJson);
  else if (geti->parsed()) status = host::DbInt(intSource, intSection, intKey, intDefault);
  else if (dump->parsed()) status = host::DbDump(dumpSource);
  else if (record->parsed()) status = host::DbRecord(recordSource, recordCards, recordJson);
  else if (compare->parsed()) status = host::DbCompare(module, compareDriver, compareModels);
  else if (render->parsed()) status = host::RenderCommand(module, renderId, renderLanguage, renderOut);
  else if (!demo->parsed() && !devShow->parsed() && !devConvert->parsed() && !host::OpenStore(store, storeError))
    status = Refuse(storeError);
  else if (printerAdd->parsed()) status = host::PrinterAddCommand(module, add);
  else if (printerList->parsed()) status = host::PrinterListCommand();
  else if (printerShow->parsed()) status = host::PrinterShowCommand(showName);
  else if (printerForms->parsed()) status = host::PrinterFormsCommand(formsName, formsAll);
  else if (printerRemove->parsed()) status = host::PrinterRemoveCommand(removeName);
  else if (caps->parsed()) status = host::CapsCommand(module, capsPrinter, capsWord, capsDevmode, capsJson);
  else if (devDefault->parsed()) status = host::DevmodeDefaultCommand(module, defaultPrinter, defaultOut);
  else if (devShow->parsed()) status = host::DevmodeShowCommand(module, showFile, showJson);
  else if (devConvert->parsed()) status = host::DevmodeConvertCommand(module, convertFile, convertTo, convertOut);
  else if (devEdit->parsed()) status = host::DevmodeEditCommand(module, editPrinter, editDevmode, editSets, editOut);
  else if (checkJob->parsed()) status = host::CheckJobCommand(module, checkPrinter, checkDevmode, checkBuffer);
  else if (upgrade->parsed()) status = host::UpgradeCommand(module, upgradePrinter);
  else if (serve->parsed()) {
    serveOptions.store = store;
    status = host::ServeFromPlugin(module, serveOptions);
  }
  else if (demo->parsed()) status = host::SpoolDemo(module, demoModels);
  else if (command->parsed()) {
    const std::string name = commandWords.empty() ? "" : commandWords.front();
    const std::vector<std::string> arguments(commandWords.begin() + (commandWords.empty() ? 0 : 1), commandWords.end());
    status = host::ImmediateCommand(module, commandPrinter, name, arguments, commandDevmode, commandList);
  } else if (send->parsed()) status = host::SendFileCommand(sendPrinter, sendFile);
  else if (ppd->parsed()) status = host::PpdCommand(module, ppdPrinter, ppdOut);
  else if (cups->parsed()) status = host::CupsCommand(module, cupsPrinter, cupsQueue, cupsServer);
  else if (ui->parsed()) status = host::UiCommand(module, uiOptions);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {  // no command ends in an abort: one line and status 1
    std::cerr << "thermalui: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "thermalui: unexpected failure\n";
  }
  return 1;
}
