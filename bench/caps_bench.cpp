// An application's questions about a printer, asked through the module's entry point as the
// spooler passes them on, side by side with the same question answered from a PPD with libcups.
//
// Every sample printer is set up three times in the spooler: "<MODEL>" on the sample rendering
// driver's compiled database, "<MODEL> ini" on its data file alone, and "<MODEL> copy" on a copy of
// its files in a scratch folder, whose time stamps the changed-files cases move. The printers live
// in a store in memory (`memory`) or in a store file (`file`), as the host keeps them, or, with
// THERMALUI_BENCH_STORE set to a postgresql:// URI (scripts/with-postgres.sh starts a server), in
// that database (`postgresql`; its printers are removed first).
// - WarmPapers: DC_PAPERS while the printer's data is unchanged;
// - ColdPapers: DC_PAPERS with the cached records, and the files the INI reader keeps, dropped
//   before each query; ColdStore/<store>: the same with the spooler store's kept answers dropped
//   too, as after another host changed the store (the printer and its values read from the store);
// - Heard/postgresql: a change committed by another connection to the database, until this
//   process's change stamp (what the warm queries look at) shows it: the time from the commit's
//   answer to the stamp's change;
// - Names: the question an application asks to list the papers: DC_PAPERNAMES without and with
//   its buffer, then DC_PAPERSIZE without and with its buffer (four calls); warm, or `changed`:
//   after every file of the printer got a new time stamp;
// - Papers/ppd: the page sizes of a PPD of the same printer read with libcups (ppdOpenFile, the
//   sizes, ppdClose): bench/ppd/<MODEL>.ppd holds the sizes only, <MODEL>-full.ppd everything the
//   driver tells an application (what `thermalui ppd` makes of the printer, at build time);
// - Threads: the warm names question, and the PPD's, on 1, 2 and 4 threads at once (the rate is
//   in items_per_second, real time);
// - Stocks: printers whose papers file holds 10, 1,000 or 10,000 stocks of the samples' shape: the
//   first query after the cached records were dropped, and adding the printer as `thermalui printer
//   add` does (the spooler's printer, the installation event, one query; removed again);
// - Process: a whole `thermalui caps PRINTER papernames` process on a store file, and a process that
//   reads the full PPD with libcups and lists its page names (thermalui_ppd_names);
// - Lookup: one compiled-table read, and one data-file read that switches sections;
// - Paired: a module question and the libcups question it is compared with, one after the other in
//   each iteration, timed apart (counters module_us, libcups_us and their ratio): on a machine
//   whose speed changes from one second to the next, both sides of the ratio see the same speed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cups/ppd.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "entry/prncache.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
const int kStockCounts[] = {10, 1000, 10000};
constexpr int kPaperSlots = 64;
constexpr int kNameChars = 64;

std::string ZPath(const std::string& posix) {
  CHAR out[1024];
  return PlatformPathFromPosix(posix.c_str(), out, sizeof out) ? out : "";
}

// The PPD a printer's question is compared with: the sizes-only PPDs are kept in bench/ppd, the
// full ones are made at build time from the sample printers (bench/ppd/make_ppds.cmake).
std::string PpdFile(const std::string& model, const std::string& variant) {
  return std::string(variant.empty() ? THERMALUI_SOURCE_DIR "/bench/ppd/" : THERMALUI_BINARY_DIR "/bench/ppd/") +
         model + variant + ".ppd";
}

// The scratch folder of this run: the printers' copies and the store file. Removed at exit.
struct Scratch {
  fs::path root;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "thermalui-caps-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) root = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
};
Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

// The papers file of `count` stocks in the shape of the samples': the papers of LBX203's default
// stocks, over and over, each under its own section, name and id.
std::string StocksText(int count) {
  std::ifstream in(THERMALUI_SOURCE_DIR "/samples/printers/LBX203.PP0", std::ios::binary);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  std::string head;
  std::vector<std::string> papers;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find("\n[", at + 1);
    next = next == std::string::npos ? text.size() : next + 1;
    const std::string section = text.substr(at, next - at);
    if (section.rfind("[PAPER", 0) == 0 && section.rfind("[PaperKinds]", 0) != 0)
      papers.push_back(section.substr(section.find('\n') + 1));
    else
      head += section;
    at = next;
  }
  std::string out = head;
  for (int i = 0; i < count && !papers.empty(); ++i) {
    std::istringstream lines(papers[static_cast<size_t>(i) % papers.size()]);
    out += "[PAPER" + std::to_string(i) + "]\n";
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("Name=", 0) == 0) line += " #" + std::to_string(i);
      if (line.rfind("ID=", 0) == 0) line = "ID=" + std::to_string(i + 1);
      out += line + "\n";
    }
  }
  return out;
}

// Copies the model's files (data file and companions) into `folder`; with `stocks` above 0, the
// papers file there holds that many stocks. The copy's data file, or empty on failure.
std::string CopyPrinterFiles(const std::string& model, const fs::path& folder, int stocks) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
  for (const auto& entry : fs::directory_iterator(samples, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || (name.rfind(model + ".", 0) != 0 && name.find(".MMF") == std::string::npos))
      continue;
    fs::copy_file(entry.path(), folder / name, fs::copy_options::overwrite_existing, ec);
  }
  if (stocks > 0) {
    std::ofstream out(folder / (model + ".PPR"), std::ios::binary | std::ios::trunc);
    out << StocksText(stocks);
  }
  // Written long ago: a record built from them is kept.
  for (const auto& entry : fs::directory_iterator(folder, ec))
    fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(1), ec);
  return ec ? std::string() : (folder / (model + ".DAT")).string();
}

SpoolerPrinterConfig Printer(const std::string& name, const std::string& model, const std::string& dataFile,
                             bool compiled) {
  SpoolerPrinterConfig p;
  p.name = name;
  p.driverName = "Thermal " + model;
  if (compiled) p.driverPath = ZPath(THERMALUI_BINARY_DIR "/lib/libthermalui-render.so");
  p.dataFile = ZPath(dataFile);
  return p;
}

enum class Store { Memory, File, Server };
const char* StoreName(Store s) { return s == Store::Memory ? "memory" : s == Store::File ? "file" : "postgresql"; }
const char* ServerStore() { return std::getenv("THERMALUI_BENCH_STORE"); }

// Empties the database store of the benchmark's printers.
bool EmptyServerStore(std::string* error) {
  std::vector<std::string> names;
  if (!SpoolerOpenStore(ServerStore(), error) || !SpoolerListPrinters(&names, error)) return false;
  for (const std::string& name : names)
    if (!SpoolerRemovePrinter(name, error)) return false;
  return true;
}

std::string StoreFile() { return (TheScratch().root / "spooler.db").string(); }

// Makes `store` the spooler's store, with every printer of the benchmarks in it.
bool UseStore(Store store) {
  static bool attached = [] {
    static int instance = 0;
    DllInitialize(reinterpret_cast<HINSTANCE>(&instance), DLL_PROCESS_ATTACH, nullptr);
    return true;
  }();
  static int current = -1;
  if (!attached || TheScratch().root.empty()) return false;
  if (current == static_cast<int>(store)) return true;
  std::string error;
  static bool serverFilled = false;
  const bool fresh = store == Store::Memory || (store == Store::File && !fs::exists(StoreFile())) ||
                     (store == Store::Server && !serverFilled);
  if (!(store == Store::Memory   ? SpoolerResetMemoryStore(&error)
        : store == Store::Server ? (serverFilled ? SpoolerOpenStore(ServerStore(), &error) : EmptyServerStore(&error))
                                 : SpoolerOpenStore(StoreFile(), &error)))
    return false;
  serverFilled = serverFilled || store == Store::Server;
  current = static_cast<int>(store);
  if (!fresh) return true;
  const fs::path root = TheScratch().root;
  for (const char* model : kModels) {
    const std::string m = model;
    const std::string data = THERMALUI_SOURCE_DIR "/samples/printers/" + m + ".DAT";
    const std::string copy = CopyPrinterFiles(m, root / "copies" / m, 0);
    if (copy.empty() || !SpoolerAddPrinter(Printer(m, m, data, true), &error) ||
        !SpoolerAddPrinter(Printer(m + " ini", m, data, false), &error) ||
        !SpoolerAddPrinter(Printer(m + " copy", m, copy, false), &error))
      return false;
  }
  for (const int count : kStockCounts) {
    const std::string n = std::to_string(count);
    const std::string data = CopyPrinterFiles("LBX203", root / ("stocks" + n), count);
    if (data.empty() || !SpoolerAddPrinter(Printer("Stocks " + n, "LBX203", data, false), &error)) return false;
  }
  return true;
}

// Gives every file of the printer copy's folder a new time stamp, each time another one in the
// past (a record built from files written just before is not kept).
void NewTimeStamps(const std::string& model) {
  static long step = 0;
  ++step;
  std::error_code ec;
  const auto when = fs::file_time_type::clock::now() - std::chrono::hours(2) + std::chrono::milliseconds(step);
  for (const auto& entry : fs::directory_iterator(TheScratch().root / "copies" / model, ec))
    fs::last_write_time(entry.path(), when, ec);
}

enum class Question { Papers, Names };

// One printer's questions through the module: DC_PAPERS, or the four calls of the names question.
class PrinterQuestion {
 public:
  PrinterQuestion(benchmark::State& state, Store store, const std::string& printer, bool compiled)
      : state_(state), name_(printer.begin(), printer.end()), compiled_(compiled) {
    if (!UseStore(store)) {
      state.SkipWithError("the printers cannot be set up");
      return;
    }
    // The rendering driver stays loaded for the life of the process once a printer loads it; the
    // data file back end is measured without it.
    if (!compiled) {
      ModuleLock lock;
      UnloadDATDll(&hDatModule);
    }
    if (!OpenPrinterW(name_.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      state.SkipWithError("the printer does not open");
      return;
    }
    // Room for every code: a printer may carry more stocks than the usual buffer holds.
    codes_.resize(std::max<size_t>(kPaperSlots, static_cast<size_t>(std::max<LONG>(0, Capability(DC_PAPERS, nullptr)))));
  }
  ~PrinterQuestion() {
    if (printer_ == nullptr) return;
    ClosePrinter(printer_);
    if (count_ <= 1 || (compiled_ != (hDatModule != nullptr))) state_.SkipWithError("wrong answer or back end");
    state_.counters["papers"] = static_cast<double>(count_);
  }
  PrinterQuestion(const PrinterQuestion&) = delete;
  PrinterQuestion& operator=(const PrinterQuestion&) = delete;

  bool ok() const { return printer_ != nullptr; }
  void Ask(Question question) {
    if (question == Question::Papers) {
      count_ = Capability(DC_PAPERS, codes_.data());
      benchmark::DoNotOptimize(codes_.data());
      return;
    }
    count_ = Capability(DC_PAPERNAMES, nullptr);
    if (count_ <= 0) return;
    names_.resize(static_cast<size_t>(count_) * kNameChars);
    Capability(DC_PAPERNAMES, names_.data());
    const LONG sizes = Capability(DC_PAPERSIZE, nullptr);
    if (sizes != count_) count_ = 0;
    if (count_ <= 0) return;
    sizes_.resize(static_cast<size_t>(count_));
    Capability(DC_PAPERSIZE, sizes_.data());
    benchmark::DoNotOptimize(names_.data());
    benchmark::DoNotOptimize(sizes_.data());
  }
  // A query of one capability, on its own.
  LONG Capability(WORD capability, void* output) {
    return DrvDeviceCapabilities(printer_, name_.data(), capability, output, nullptr);
  }

 private:
  benchmark::State& state_;
  std::u16string name_;
  bool compiled_;
  HANDLE printer_ = nullptr;
  std::vector<WORD> codes_;
  std::vector<WCHAR> names_;
  std::vector<POINT> sizes_;
  LONG count_ = 0;
};

// What happens before each question: nothing (warm), the cached records and kept INI files
// dropped (cold), or new time stamps on every file of the printer (changed; its copy only).
enum class Before { Nothing, Drop, DropStore, NewStamps };

void Prepare(Before before, const std::string& model) {
  if (before == Before::Drop || before == Before::DropStore) {
    PrnCacheDropRecords();
    DropKeptIniFiles();
    if (before == Before::DropStore) SpoolerDropKeptAnswers();
  } else if (before == Before::NewStamps) {
    NewTimeStamps(model);
  }
}

std::string PrinterName(const std::string& model, bool compiled, Before before) {
  if (before == Before::NewStamps) return model + " copy";
  return compiled ? model : model + " ini";
}

void Ask(benchmark::State& state, Store store, Question question, const std::string& model, bool compiled,
         Before before) {
  PrinterQuestion q(state, store, PrinterName(model, compiled, before), compiled);
  if (!q.ok()) return;
  for (auto _ : state) {
    Prepare(before, model);
    q.Ask(question);
  }
}

// One read of the model's compiled table through the sample rendering driver, alternating
// between two sections and keys.
void CompiledLookup(benchmark::State& state, const std::string& model) {
  if (!UseStore(Store::Memory)) {
    state.SkipWithError("the printers cannot be set up");
    return;
  }
  std::u16string name(model.begin(), model.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    state.SkipWithError("the printer does not open");
    return;
  }
  ModuleLock lock;
  LoadDATDll(h, &hDatModule);
  ClosePrinter(h);
  const std::string dataFile = "Z:\\x\\" + model + ".DAT";
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(dataFile.c_str()));
  CHAR value[64];
  bool odd = false;
  DWORD n = 0;
  for (auto _ : state) {
    n = odd ? ReadDATString("ConstParams", "MaxCopies", value, sizeof value, src)
            : ReadDATString("Defaults", "Speed", value, sizeof value, src);
    odd = !odd;
    benchmark::DoNotOptimize(value);
  }
  if (!IsModelIndex(src) || n == 0) state.SkipWithError("the model is not in the compiled database");
}

// One read of the model's data file that switches sections each time.
void FileLookup(benchmark::State& state, const std::string& model) {
  const std::string file = ZPath(std::string(THERMALUI_SOURCE_DIR "/samples/printers/") + model + ".DAT");
  const auto src = reinterpret_cast<DatSource>(file.c_str());
  CHAR value[64];
  bool odd = false;
  DWORD n = 0;
  ModuleLock lock;
  for (auto _ : state) {
    n = odd ? ReadDATString("ConstParams", "MaxCopies", value, sizeof value, src)
            : ReadDATString("Defaults", "Speed", value, sizeof value, src);
    odd = !odd;
    benchmark::DoNotOptimize(value);
  }
  ClearIniBuffer();
  if (n == 0) state.SkipWithError("the data file does not answer");
}

// The same question answered from a PPD: open the file, collect the page sizes, close it.
// False when the PPD does not open.
bool PpdSizes(const std::string& file, std::vector<std::pair<float, float>>* sizes) {
  ppd_file_t* ppd = ppdOpenFile(file.c_str());
  if (ppd == nullptr) return false;
  sizes->clear();
  for (int i = 0; i < ppd->num_sizes; ++i) sizes->emplace_back(ppd->sizes[i].width, ppd->sizes[i].length);
  benchmark::DoNotOptimize(sizes->data());
  ppdClose(ppd);
  return true;
}

void PpdPapers(benchmark::State& state, const std::string& model, const std::string& variant) {
  const std::string file = PpdFile(model, variant);
  std::vector<std::pair<float, float>> sizes;
  for (auto _ : state) {
    if (!PpdSizes(file, &sizes)) {
      state.SkipWithError("the PPD does not open");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  // The driver's list carries the user-defined form first; the full PPD has its custom size.
  state.counters["papers"] = static_cast<double>(sizes.size() + (variant.empty() ? 1 : 0));
}

using Clock = std::chrono::steady_clock;
double Micro(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// A module question and its libcups counterpart in turn: warm against the sizes-only PPD, after a
// change against the full one.
void Paired(benchmark::State& state, Store store, Question question, const std::string& model, bool compiled,
            Before before) {
  PrinterQuestion q(state, store, PrinterName(model, compiled, before), compiled);
  if (!q.ok()) return;
  const std::string file = PpdFile(model, before == Before::Nothing ? "" : "-full");
  std::vector<std::pair<float, float>> sizes;
  Clock::duration module{}, libcups{};
  for (auto _ : state) {
    Prepare(before, model);
    const Clock::time_point start = Clock::now();
    q.Ask(question);
    const Clock::time_point middle = Clock::now();
    if (!PpdSizes(file, &sizes)) {
      state.SkipWithError("the PPD does not open");
      return;
    }
    const Clock::time_point end = Clock::now();
    module += middle - start;
    libcups += end - middle;
  }
  state.counters["module_us"] = benchmark::Counter(Micro(module), benchmark::Counter::kAvgIterations);
  state.counters["libcups_us"] = benchmark::Counter(Micro(libcups), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = libcups.count() > 0 ? Micro(module) / Micro(libcups) : 0.0;
}

// The warm names question on each of the benchmark's threads, each with its own printer handle.
void ThreadNames(benchmark::State& state, Store store) {
  static bool ready = false;
  if (state.thread_index() == 0) ready = UseStore(store);
  // The threads start together once the first one has set the store up.
  PrinterQuestion* q = nullptr;
  for (auto _ : state) {
    if (q == nullptr) {
      state.PauseTiming();
      if (!ready) {
        state.SkipWithError("the printers cannot be set up");
        break;
      }
      q = new PrinterQuestion(state, store, "LBX203", true);
      state.ResumeTiming();
    }
    q->Ask(Question::Names);
  }
  delete q;
  state.SetItemsProcessed(state.iterations());
}

// The first query of a printer with many stocks, after the cached records were dropped.
void StocksCold(benchmark::State& state, int count) {
  PrinterQuestion q(state, Store::File, "Stocks " + std::to_string(count), false);
  if (!q.ok()) return;
  for (auto _ : state) {
    Prepare(Before::Drop, "");
    q.Ask(Question::Papers);
  }
}

// Adding a printer with many stocks as the host's `printer add` does it; removed again untimed.
void StocksAdd(benchmark::State& state, int count) {
  if (!UseStore(Store::File)) {
    state.SkipWithError("the printers cannot be set up");
    return;
  }
  {
    ModuleLock lock;
    UnloadDATDll(&hDatModule);
  }
  const std::string name = "Added " + std::to_string(count);
  const std::string data = (TheScratch().root / ("stocks" + std::to_string(count)) / "LBX203.DAT").string();
  std::u16string wide(name.begin(), name.end());
  std::string error;
  LONG copies = 0;
  for (auto _ : state) {
    PrnCacheDropRecords();
    DropKeptIniFiles();
    if (!SpoolerAddPrinter(Printer(name, "LBX203", data, false), &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    DrvPrinterEvent(wide.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    HANDLE h = nullptr;
    if (OpenPrinterW(wide.data(), &h, nullptr)) {
      copies = DrvDeviceCapabilities(h, wide.data(), DC_COPIES, nullptr, nullptr);
      ClosePrinter(h);
    }
    state.PauseTiming();
    SpoolerRemovePrinter(name, &error);
    state.ResumeTiming();
  }
  if (copies <= 0) state.SkipWithError("the added printer does not answer");
}

// Runs a program to its end; false when it cannot be started or does not succeed.
bool RunProcess(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A whole host process answering the names question of a printer on the store file, against a
// whole libcups process reading the full PPD, in turn.
void Process(benchmark::State& state, const std::string& model) {
  if (!UseStore(Store::File)) {
    state.SkipWithError("the printers cannot be set up");
    return;
  }
  const std::vector<std::string> host = {THERMALUI_BINARY_DIR "/bin/thermalui", "--store", StoreFile(), "caps",
                                         model, "papernames"};
  const std::vector<std::string> cups = {THERMALUI_BINARY_DIR "/bin/thermalui_ppd_names", PpdFile(model, "-full")};
  Clock::duration module{}, libcups{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool a = RunProcess(host);
    const Clock::time_point middle = Clock::now();
    const bool b = RunProcess(cups);
    const Clock::time_point end = Clock::now();
    if (!a || !b) {
      state.SkipWithError(a ? "the libcups process failed" : "the host process failed");
      return;
    }
    module += middle - start;
    libcups += end - middle;
  }
  state.counters["module_us"] = benchmark::Counter(Micro(module), benchmark::Counter::kAvgIterations);
  state.counters["libcups_us"] = benchmark::Counter(Micro(libcups), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = libcups.count() > 0 ? Micro(module) / Micro(libcups) : 0.0;
}

// Changes the printer from a connection of its own and waits until the spooler's stamp moves.
void Heard(benchmark::State& state) {
  if (!UseStore(Store::Server)) return state.SkipWithError("the printers cannot be set up");
  PGconn* other = PQconnectdb(ServerStore());
  if (PQstatus(other) != CONNECTION_OK) return state.SkipWithError(PQerrorMessage(other));
  double worst = 0;
  for (auto _ : state) {
    const ULONGLONG before = SpoolerChangeStamp();
    PGresult* r = PQexec(other, "UPDATE printers SET port = port WHERE name = 'LBX203'");
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) return state.SkipWithError("the change was refused");
    const auto committed = std::chrono::steady_clock::now();
    while (SpoolerChangeStamp() == before) {
      if (std::chrono::steady_clock::now() - committed > std::chrono::seconds(5))
        return state.SkipWithError("the change was not heard");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - committed).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
  PQfinish(other);
}

const bool registered = [] {
  for (const char* model : kModels) {
    const std::string m = model;
    for (const Store store : {Store::Memory, Store::File}) {
      const std::string s = StoreName(store);
      for (const bool compiled : {true, false}) {
        const std::string b = compiled ? "compiled/" : "ini/";
        benchmark::RegisterBenchmark(("WarmPapers/" + s + "/" + b + m).c_str(), Ask, store, Question::Papers, m,
                                     compiled, Before::Nothing);
        benchmark::RegisterBenchmark(("Names/" + s + "/" + b + m).c_str(), Ask, store, Question::Names, m, compiled,
                                     Before::Nothing);
        benchmark::RegisterBenchmark(("Paired/warm-names/" + s + "/" + b + m).c_str(), Paired, store,
                                     Question::Names, m, compiled, Before::Nothing);
      }
      benchmark::RegisterBenchmark(("Names/" + s + "/changed/" + m).c_str(), Ask, store, Question::Names, m, false,
                                   Before::NewStamps);
      benchmark::RegisterBenchmark(("Paired/changed-names/" + s + "/" + m).c_str(), Paired, store,
                                   Question::Names, m, false, Before::NewStamps);
    }
    for (const bool compiled : {true, false}) {
      const std::string b = compiled ? "compiled/" : "ini/";
      benchmark::RegisterBenchmark(("ColdPapers/" + b + m).c_str(), Ask, Store::Memory, Question::Papers, m, compiled,
                                   Before::Drop);
      benchmark::RegisterBenchmark(("Paired/cold-" + b + m).c_str(), Paired, Store::Memory, Question::Papers, m,
                                   compiled, Before::Drop);
    }
    benchmark::RegisterBenchmark(("Papers/ppd/" + m).c_str(), PpdPapers, m, std::string());
    benchmark::RegisterBenchmark(("Papers/ppd-full/" + m).c_str(), PpdPapers, m, std::string("-full"));
    benchmark::RegisterBenchmark(("Lookup/compiled/" + m).c_str(), CompiledLookup, m);
    benchmark::RegisterBenchmark(("Lookup/file-switching/" + m).c_str(), FileLookup, m);
  }
  // The stores compared on one printer: a file, and a database server when one is given.
  std::vector<Store> stores = {Store::File};
  if (ServerStore() != nullptr) stores.push_back(Store::Server);
  if (ServerStore() != nullptr)
    benchmark::RegisterBenchmark("Heard/postgresql", Heard)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
  for (const Store store : stores) {
    const std::string s = StoreName(store);
    if (store == Store::Server) {
      benchmark::RegisterBenchmark(("WarmPapers/" + s + "/compiled/LBX203").c_str(), Ask, store, Question::Papers,
                                   std::string("LBX203"), true, Before::Nothing);
      benchmark::RegisterBenchmark(("Names/" + s + "/compiled/LBX203").c_str(), Ask, store, Question::Names,
                                   std::string("LBX203"), true, Before::Nothing);
    }
    benchmark::RegisterBenchmark(("ColdStore/" + s + "/compiled/LBX203").c_str(), Ask, store, Question::Papers,
                                 std::string("LBX203"), true, Before::DropStore);
  }
  for (const Store store : {Store::Memory, Store::File}) {
    benchmark::RegisterBenchmark((std::string("Threads/names/") + StoreName(store) + "/LBX203").c_str(), ThreadNames,
                                 store)
        ->ThreadRange(1, 4)
        ->UseRealTime();
  }
  benchmark::RegisterBenchmark("Threads/ppd/LBX203", PpdPapers, std::string("LBX203"), std::string())
      ->ThreadRange(1, 4)
      ->UseRealTime();
  for (const int count : kStockCounts) {
    benchmark::RegisterBenchmark(("Stocks/cold/" + std::to_string(count)).c_str(), StocksCold, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Stocks/add/" + std::to_string(count)).c_str(), StocksAdd, count)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Process/LBX203", Process, std::string("LBX203"))->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
