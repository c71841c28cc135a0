// The host's commands, one entry each: the group it belongs to, its help, its options and the
// function that runs it.
#include "command_table.h"

#include <memory>

#include "commands.h"
#include "cups.h"
#include "platform/spooler_admin.h"
#include "ppd.h"
#include "serve.h"
#include "sheets.h"
#include "spool.h"
#include "ui_command.h"

namespace host {
namespace {

// --file | --model (exactly one) and --driver, for the db commands.
void AddSource(CLI::App* cmd, SourceOptions& opt) {
  // Both sources sit in one option group so CLI11 enforces the choice: require_option(1) refuses a
  // command line that gives neither or both.
  auto* group = cmd->add_option_group("database", "where to read (exactly one)");
  group->add_option("--file", opt.file, "an INI-format printer database (POSIX path)");
  group->add_option("--model", opt.model, "a model of the rendering driver's compiled database");
  group->require_option(1);
  // --driver is optional and outside the group, so it may come with either source.
  cmd->add_option("--driver", opt.driver,
                  "the rendering driver to load (default: ../lib/libthermalui-render.so beside the host)");
}

// The printer a command acts on, by its name in the spooler store.
void AddPrinter(CLI::App* cmd, std::string& name) {
  // A required positional, so every command that calls this fails parsing when no printer name is
  // given.
  cmd->add_option("NAME", name, "the printer's name")->required();
}

// The device mode file a command writes.
void AddOut(CLI::App* cmd, std::string& out) { cmd->add_option("--out", out, "the file to write")->required(); }

// Options that live as long as the command line: made by a command's declaration, read by its run.
template <typename T>
std::shared_ptr<T> Keep() {
  // CLI11 keeps pointers to the variables that options are bound to, so those variables need a
  // fixed address that lasts beyond parsing. A shared_ptr gives that, and each run closure holds a
  // copy, so the values are still there when the command runs.
  return std::make_shared<T>();
}

// Each entry gives its group (empty for a top-level command), its name, its help text, a flag and
// a declaring function. The declaring function registers the command's options on its CLI11
// subcommand and returns the closure that runs it. It must therefore be called before parsing, and
// the closure only after, since the closure reads what parsing filled in.
std::vector<Command> MakeCommands() {
  return {
      {"db", "get", "read one key through ReadDATString into a buffer of --size bytes and print the buffer's text",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // The options of one command live together in a local struct, so a single shared_ptr
         // keeps them all.
         struct Options {
           SourceOptions source;
           std::string section, key;
           // 1000 bytes when --size is not given; capture_default_str shows this default in the
           // help.
           unsigned size = 1000;
           bool json = false;
         };
         auto o = Keep<Options>();
         AddSource(cmd, o->source);
         cmd->add_option("SECTION", o->section, "section name")->required();
         cmd->add_option("KEY", o->key, "key name")->required();
         // Values outside 0..65535 are refused while parsing, before the command runs.
         cmd->add_option("--size", o->size, "buffer size in bytes, 0 to 65535 (0: a presence test without a buffer)")
             ->check(CLI::Range(0u, 65535u))
             ->capture_default_str();
         // The flag only chooses the output form; the value read is the same either way.
         cmd->add_flag("--json", o->json,
                       "print {\"result\": R, \"value\": \"TEXT\"}: the function's result and the buffer up to its first "
                       "NUL (as UTF-8)");
         // global is captured by reference, so the GlobalOptions object must outlive every closure
         // returned here.
         return [o, &global] {
           // The module is copied in when the command runs, not when it is declared, because the
           // global options are filled only by parsing.
           o->source.module = global.module;
           return DbGet(o->source, o->section, o->key, o->size, o->json);
         };
       }},
      {"db", "int", "read one key through ReadDATInt and print the number", false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           SourceOptions source;
           std::string section, key;
           // Stored as a long, but the range check below keeps it within a 32-bit int.
           long fallback = 0;
         };
         auto o = Keep<Options>();
         AddSource(cmd, o->source);
         cmd->add_option("SECTION", o->section, "section name")->required();
         cmd->add_option("KEY", o->key, "key name")->required();
         // Required: the command does not run without an explicit value for a missing key.
         cmd->add_option("--default", o->fallback, "what a missing key gives")
             ->required()
             ->check(CLI::Range(-2147483648L, 2147483647L));
         return [o, &global] {
           o->source.module = global.module;
           return DbInt(o->source, o->section, o->key, o->fallback);
         };
       }},
      {"db", "dump",
       "print every section and key of a model, each value read through ReadDATString (the compiled back end\n"
       "reads the shared record first, so its values override the model's); values holding control bytes\n"
       "are shown as hex:..",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // The command takes nothing but the source, so its options are a SourceOptions of their
         // own.
         auto o = Keep<SourceOptions>();
         AddSource(cmd, *o);
         // The module is copied in late, as in db get.
         return [o, &global] {
           o->module = global.module;
           return DbDump(*o);
         };
       }},
      {"db", "record", "read the whole printer data record of a model through both reading stages and print it", false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           SourceOptions source;
           std::vector<std::string> cards;
           bool json = false;
         };
         auto o = Keep<Options>();
         AddSource(cmd, o->source);
         // A vector option: each --card fills the next slot, in the order given.
         cmd->add_option("--card", o->cards, "a memory card (file NAME.MMF beside the database) for the next slot");
         cmd->add_flag("--json", o->json, "print the record as JSON");
         return [o, &global] {
           o->source.module = global.module;
           return DbRecord(o->source, o->cards, o->json);
         };
       }},
      {"db", "compare",
       "for every model of the rendering driver, a few keys read through the compiled database and the\n"
       "model's INI file, side by side",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // No AddSource here: the command covers every model itself, so --driver and --models are
         // plain optional strings.
         struct Options {
           std::string driver, models;
         };
         auto o = Keep<Options>();
         cmd->add_option("--driver", o->driver,
                         "the rendering driver (default: ../lib/libthermalui-render.so beside the host)");
         cmd->add_option("--models", o->models,
                         "the folder of the models' INI files (default: the folder the driver was built from)");
         // The module goes straight to DbCompare instead of through a SourceOptions.
         return [o, &global] { return DbCompare(global.module, o->driver, o->models); };
       }},
      {"printer", "add",
       "add a printer and run the driver's installation event for it (the printer is kept only when the\n"
       "driver can read its data)",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // PrinterOptions is bound directly, and the whole struct is handed to PrinterAddCommand.
         auto o = Keep<PrinterOptions>();
         cmd->add_option("NAME", o->name, "the printer's name")->required();
         // Required, so printer add never runs without a database file.
         cmd->add_option("--data", o->data,
                         "the printer database (a model's data file; its base name selects\n"
                         "the model of the rendering driver's compiled database)")
             ->required();
         cmd->add_option("--driver", o->driver, "the rendering driver (default: libthermalui-render.so beside the module)");
         cmd->add_option("--help-file", o->helpFile, "the printer's help file");
         cmd->add_option("--port", o->port, "where jobs go: file:/PATH or socket://HOST:PORT");
         return [o, &global] { return PrinterAddCommand(global.module, *o); };
       }},
      {"printer", "list", "the printers' names, one a line", true,
       [](CLI::App*, const GlobalOptions&) -> std::function<int()> { return [] { return PrinterListCommand(); }; }},
      {"printer", "show", "a printer's port, driver files and stored device mode", true,
       [](CLI::App* cmd, const GlobalOptions&) -> std::function<int()> {
         // A single string is all this command binds, so Keep holds just that.
         auto name = Keep<std::string>();
         AddPrinter(cmd, *name);
         // No module is needed, so global is not captured.
         return [name] { return PrinterShowCommand(*name); };
       }},
      {"printer", "forms",
       "the forms database as the printer sees it: every added form, one a line: its name, width x\n"
       "height in thousandths of a millimetre, and \"this printer's stock\" for the forms the printer's\n"
       "stocks made, else \"added\" (by the user or another printer)",
       true,
       [](CLI::App* cmd, const GlobalOptions&) -> std::function<int()> {
         struct Options {
           std::string name;
           bool all = false;
         };
         // The printer name and the --all switch share one struct, since both must outlive the
         // declaration.
         auto o = Keep<Options>();
         AddPrinter(cmd, o->name);
         cmd->add_flag("--all", o->all, "the built-in forms too (\"built in\")");
         // --all defaults to false.
         return [o] { return PrinterFormsCommand(o->name, o->all); };
       }},
      {"printer", "remove", "remove a printer with its per-printer values", true,
       [](CLI::App* cmd, const GlobalOptions&) -> std::function<int()> {
         auto name = Keep<std::string>();
         AddPrinter(cmd, *name);
         return [name] { return PrinterRemoveCommand(*name); };
       }},
      {"", "caps",
       "ask the driver about a printer (DrvDeviceCapabilities): the result on the first line, then each\n"
       "output entry on a line of its own",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, capability, devmode;
           bool json = false;
         };
         // AddPrinter comes first, so NAME is the first positional and CAPABILITY the second: caps
         // NAME papers.
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         // No CLI11 check is attached, so any text passes parsing and reaches CapsCommand
         // unchanged, whether a name in any case or a number.
         cmd->add_option("CAPABILITY", o->capability,
                         "the capability's name without DC_, in any case (papers, papernames, papersize, minextent,\n"
                         "maxextent, enumresolutions, orientation, copies, binadjust, bins, binnames, duplex, size,\n"
                         "extra, version, driver, fields, filedependencies, truetype, emf_compliant) or its number")
             ->required();
         // Optional, and an empty string when not given.
         cmd->add_option("--devmode", o->devmode, "a device mode file the application passes");
         cmd->add_flag("--json", o->json, "print {\"result\": N, \"output\": [...]}");
         return [o, &global] { return CapsCommand(global.module, o->printer, o->capability, o->devmode, o->json); };
       }},
      {"devmode", "default",
       "the printer's default device mode (DrvConvertDevMode, CDM_DRIVER_DEFAULT): the database's\n"
       "defaults folded with the printer's stored device mode",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, out;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         // AddOut makes --out required for this command.
         AddOut(cmd, o->out);
         return [o, &global] { return DevmodeDefaultCommand(global.module, o->printer, o->out); };
       }},
      {"devmode", "show", "every public and private field of a device mode file, named", false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string file;
           bool json = false;
         };
         auto o = Keep<Options>();
         // Unlike most other devmode commands, this one names no printer, only a file.
         cmd->add_option("FILE", o->file, "the device mode file")->required();
         cmd->add_flag("--json", o->json, "print {\"public\": {...}, \"private\": {...}}");
         return [o, &global] { return DevmodeShowCommand(global.module, o->file, o->json); };
       }},
      {"devmode", "convert", "convert a device mode file into the 3.51 layout or the current one (DrvConvertDevMode)",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string file, to, out;
         };
         auto o = Keep<Options>();
         cmd->add_option("FILE", o->file, "the device mode file")->required();
         // IsMember rejects any other value of --to while parsing.
         cmd->add_option("--to", o->to, "351 or current")->required()->check(CLI::IsMember({"351", "current"}));
         AddOut(cmd, o->out);
         return [o, &global] { return DevmodeConvertCommand(global.module, o->file, o->to, o->out); };
       }},
      {"devmode", "edit",
       "set document settings as the printing preferences would: through the driver's document sheet\n"
       "(DrvDocumentPropertySheets) and its own limits, without showing it; a value held to the printer's\n"
       "limits is said on standard output",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, devmode, out;
           // Each --set adds one NAME=VALUE text, kept in command-line order.
           std::vector<std::string> sets;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         cmd->add_option("--devmode", o->devmode,
                         "the device mode to start from (default: the printer's own settings)");
         // The values are passed on as raw NAME=VALUE texts, and at least one --set is required.
         cmd->add_option("--set", o->sets,
                         "NAME=VALUE, repeatable; NAME one of unit (cm or inch), stock (a stock's name or \"User\n"
                         "defined\"), copies, speed and darkness (as the sheet names them, or their number: speed=4,\n"
                         "darkness=12, speed=Fast), orientation (portrait, landscape, rotated-portrait,\n"
                         "rotated-landscape), width, height and gap (in the sheet's unit: cm/100 for cm, inch/100 for\n"
                         "inch). The unit is set first, then the stock, then the rest in the order given")
             ->required();
         AddOut(cmd, o->out);
         return [o, &global] { return DevmodeEditCommand(global.module, o->printer, o->devmode, o->sets, o->out); };
       }},
      {"", "check-job",
       "whether a job with this device mode can print on the printer (DevQueryPrintEx): prints ok\n"
       "(status 0) or the reason of the refusal (status 1)",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, devmode;
           // -1 marks an absent --buffer: CLI11 applies the 0..65535 check only to a value that is
           // given, so this default never goes through it.
           int buffer = -1;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         cmd->add_option("--devmode", o->devmode, "the job's device mode file")->required();
         cmd->add_option("--buffer", o->buffer,
                         "the size in characters of the buffer the reason is written into; the reason is then\n"
                         "printed as the buffer holds it, followed by \"needed N\" (the characters it needs)")
             ->check(CLI::Range(0, 65535));
         return [o, &global] { return CheckJobCommand(global.module, o->printer, o->devmode, o->buffer); };
       }},
      {"", "upgrade",
       "the driver of the printer was upgraded (DrvUpgradePrinter): its papers replace the forms it\n"
       "added to the forms database earlier",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         auto name = Keep<std::string>();
         AddPrinter(cmd, *name);
         // The closure needs both the name and the module, so it captures global as well.
         return [name, &global] { return UpgradeCommand(global.module, *name); };
       }},
      {"", "serve",
       "the printers of the store in a browser: an HTTP server that prints its link with an access\n"
       "token made at start; every request without the token is refused. The page adds and removes\n"
       "printers and opens each one's printing preferences and printer properties: the driver's own\n"
       "sheets and dialogs, in the language chosen there. The store is the one --store names (given\n"
       "before 'serve'), else the default one",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // The ServeOptions defaults come from the struct itself; capture_default_str shows those
         // of --listen and --session-timeout in the help.
         auto o = Keep<ServeOptions>();
         cmd->add_option("--listen", o->listen,
                         "ADDR:PORT to listen on (port 0: any free port); another address than loopback lets anyone\n"
                         "who can reach it and has the link change the printers")
             ->capture_default_str();
         // A vector option, so each --allow adds one folder.
         cmd->add_option("--allow", o->allow,
                         "a folder printer databases and device mode files may be taken from (repeatable; default:\n"
                         "the sample printers)");
         cmd->add_option("--cups-server", o->cupsServer,
                         "HOST:PORT of the CUPS scheduler the page's \"Add to CUPS\" uses (default: libcups' own, as\n"
                         "thermalui cups)");
         // Repeatable like --allow, each use adding one folder to portFolders.
         cmd->add_option("--port-folder", o->portFolders,
                         "a folder the file: port of a printer added on the page may write into (repeatable); without\n"
                         "it only socket:// ports (and none) are taken, as a file port anywhere else could overwrite\n"
                         "any file the server may write");
         // Bound to sessionTimeout, whose default value shows in the help.
         cmd->add_option("--session-timeout", o->sessionTimeout,
                         "seconds an open sheet waits for the browser (a closed tab, a person gone) before it is\n"
                         "cancelled, storing nothing")
             ->capture_default_str();
         return [o, &global] {
           // The store is copied when the command runs, after parsing has set --store.
           o->store = global.store;
           return ServeFromPlugin(global.module, *o);
         };
       }},
      {"", "render",
       "draw one of the module's dialog templates in one language as SVG (controls as laid out,\n"
       "texts of that language; a template the language lacks is an error, not the English one)",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           // The language defaults to en when --lang is not given.
           unsigned id = 0;
           std::string language = "en", out;
         };
         auto o = Keep<Options>();
         // Takes the English id; the language is chosen separately with --lang.
         cmd->add_option("TEMPLATE", o->id, "the template's English id, e.g. 218")->required();
         cmd->add_option("--lang", o->language,
                         "language code (en, sl, hr, de, da, fr, it, fi, pl, sk, lt) or language number (1 = English)");
         cmd->add_option("--out", o->out, "the SVG file to write")->required();
         return [o, &global] { return RenderCommand(global.module, o->id, o->language, o->out); };
       }},
      {"", "command",
       "send one command straight to the printer's port, as the buttons of its advanced set-up dialog\n"
       "do: calibration, status print, test print, pitch, serial settings, configuration; which ones\n"
       "a printer has depends on its family (--list)",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, devmode;
           std::vector<std::string> words;
           bool list = false;
         };
         // The words, the device mode and the --list switch all end up in one ImmediateCommand
         // call.
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         // Collects every remaining positional word; the first is split off as the name when the
         // command runs.
         cmd->add_option("COMMAND", o->words, "the command's name, then its arguments (see --list)");
         cmd->add_flag("--list", o->list, "the printer's commands, one a line: name, arguments, what it does");
         cmd->add_option("--devmode", o->devmode,
                         "a device mode file whose settings (sensor, media, lengths) the command uses instead of the\n"
                         "printer's stored ones");
         return [o, &global] {
           // With no words, for example with only --list, the name is empty and there are no
           // arguments; begin() + 0 keeps the iterator valid on an empty vector.
           const std::string name = o->words.empty() ? "" : o->words.front();
           const std::vector<std::string> arguments(o->words.begin() + (o->words.empty() ? 0 : 1), o->words.end());
           return ImmediateCommand(global.module, o->printer, name, arguments, o->devmode, o->list);
         };
       }},
      {"", "send", "send a file unchanged as one raw job to the printer's port (a command file)", true,
       [](CLI::App* cmd, const GlobalOptions&) -> std::function<int()> {
         struct Options {
           std::string printer, file;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         cmd->add_option("FILE", o->file, "the file to send")->required();
         // A raw send needs no module, so only the printer and the file are captured.
         return [o] { return SendFileCommand(o->printer, o->file); };
       }},
      {"", "ppd",
       "the printer's stocks and settings as a PPD file for CUPS, from the driver's own answers: one page\n"
       "size per stock with its printable area, custom sizes within the printer's smallest and largest\n"
       "label, resolution, darkness and speed lists, orientation (where the printer rotates), the copies\n"
       "limit, and the printer's stored settings as the defaults",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, out;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         // Left empty when not given.
         cmd->add_option("--out", o->out, "the file to write (default: standard output)");
         return [o, &global] { return PpdCommand(global.module, o->printer, o->out); };
       }},
      {"", "cups",
       "make or update a CUPS queue for the printer: its PPD (as thermalui ppd makes it) and its port as\n"
       "the device URI, sent to the CUPS scheduler (IPP CUPS-Add-Modify-Printer); run it again after the\n"
       "stocks or settings changed. A file: port needs \"FileDevice Yes\" in the scheduler's\n"
       "cups-files.conf",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         struct Options {
           std::string printer, queue, server;
         };
         auto o = Keep<Options>();
         AddPrinter(cmd, o->printer);
         cmd->add_option("--queue", o->queue,
                         "the queue's name (default: the printer's name, with characters CUPS\n"
                         "refuses in a name as _)");
         // Empty unless given; --queue and --server both reach CupsCommand as they are.
         cmd->add_option("--server", o->server,
                         "HOST:PORT of the CUPS scheduler (default: libcups' own, as\n"
                         "CUPS_SERVER or client.conf name it, else the local one)");
         return [o, &global] { return CupsCommand(global.module, o->printer, o->queue, o->server); };
       }},
      {"", "ui",
       "open a printer's document or device property sheet through the driver module's exported entry\n"
       "points, as an application or the printers folder opens it, under a scripted user.\n" +
           std::string(kUiScriptHelp) +
           "\nPrints {\"result\", \"dialogs\", \"messages\", \"help\", \"errors\", \"devmode\"} with --json, else a\n"
           "short transcript. Exit status 0 when every step ran and nothing was left open, 1 otherwise.",
       true,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // UiOptions is bound directly and passed whole to UiCommand.
         auto o = Keep<UiOptions>();
         cmd->add_option("PRINTER", o->printer, "the printer's name")->required();
         // Only document or device pass the IsMember check.
         cmd->add_option("SHEET", o->sheet, "document or device")
             ->required()
             ->check(CLI::IsMember({"document", "device"}));
         cmd->add_option("--devmode", o->devmode, "the device mode file the document sheet starts from");
         cmd->add_option("--out", o->out, "where the device mode the document sheet gave back is written (after OK)");
         cmd->add_option("--lang", o->lang,
                         "the language of the texts shown (en, sl, hr, de, da, fr, it, fi, pl, sk, lt)");
         // An empty --script is passed on as it is.
         cmd->add_option("--script", o->script, "the script of steps (- for standard input); none cancels the sheet");
         cmd->add_option("--svg", o->svgDir, "a folder for a picture (SVG) of every dialog and sheet page shown");
         cmd->add_flag("--json", o->json, "print the result as JSON");
         return [o, &global] { return UiCommand(global.module, *o); };
       }},
      {"", "demo",
       "the sample printers in a spooler store of their own: for each, its papers, extents, resolution\n"
       "and a job check, through the driver module",
       false,
       [](CLI::App* cmd, const GlobalOptions& global) -> std::function<int()> {
         // A lone string held in a shared_ptr, like the single-name printer commands.
         auto models = Keep<std::string>();
         cmd->add_option("--models", *models, "the folder of the printer databases (default: the sample printers)");
         return [models, &global] { return SpoolDemo(global.module, *models); };
       }},
  };
}

}  // namespace

// Built once, on the first call. Entries of Commands whose group is empty belong to none of these
// three groups.
const std::vector<CommandGroup>& CommandGroups() {
  static const std::vector<CommandGroup> groups = {
      {"db", "read the printer database as the module reads it"},
      {"printer", "printers of the spooler store"},
      {"devmode", "device mode files"},
  };
  return groups;
}

// MakeCommands runs once, on the first call; the declaring functions inside the entries run only
// when a caller invokes them.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = MakeCommands();
  return commands;
}

}  // namespace host
