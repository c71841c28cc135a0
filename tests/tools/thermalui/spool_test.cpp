// The host as the spooler and the application, end to end: the built thermalui binary run as a
// subprocess on every sample printer, loading the driver module and the sample rendering driver,
// against a spooler store file of its own. Expected values are read from the sample databases.
#include <gtest/gtest.h>

#include "host_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";
const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};

// An INI file as section -> key -> value (the first of each).
using Ini = std::map<std::string, std::map<std::string, std::string>>;
// Reads the whole file line by line; a file that cannot be opened gives an empty map, since the
// first getline already fails. A trailing CR is dropped so CRLF databases parse like LF ones. Keys
// and values are not trimmed, so "Width = 5" gives the key "Width " and the value " 5".
Ini ReadIni(const fs::path& file) {
  Ini ini;
  std::ifstream in(file, std::ios::binary);
  std::string line, section;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A header needs at least one character between the brackets: "[]" is neither a header nor a
    // key line. For example, "[PAPER0]\r" becomes the section "PAPER0".
    if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
    } else if (auto eq = line.find('='); eq != std::string::npos && !section.empty() && line[0] != ';') {
      // emplace leaves an existing key alone, so a duplicate key keeps its first value.
      ini[section].emplace(line.substr(0, eq), line.substr(eq + 1));
    }
  }
  return ini;
}

struct Paper {
  std::string name;
  long width, height;
};

// What the sample database says of a model: constants, defaults and papers in order.
struct Model {
  Ini dat;
  std::vector<Paper> papers;
  // at() throws std::out_of_range for a missing section or key, and stol throws
  // std::invalid_argument for a value that is not numeric. Either exception fails the test that
  // asked.
  long Const(const char* key) const { return std::stol(dat.at("ConstParams").at(key)); }
  long Default(const char* key) const { return std::stol(dat.at("Defaults").at(key)); }
};
Model LoadModel(const std::string& name) {
  Model m{ReadIni(kSamples / (name + ".DAT")), {}};
  const Ini papers = ReadIni(kSamples / (name + ".PP0"));
  for (int i = 0;; ++i) {
    auto it = papers.find("PAPER" + std::to_string(i));
    if (it == papers.end()) break;
    m.papers.push_back({it->second.at("Name"), std::stol(it->second.at("Width")), std::stol(it->second.at("Height"))});
  }
  return m;
}

// One store and one temporary folder serve every test in the suite, and the six printers are added
// only once. A test that adds a printer removes it again, because later tests expect the printer
// list to hold exactly the six models.
class HostSpoolTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the folder name keeps test runs that happen at the same time from sharing
    // a store.
    dir_ = fs::temp_directory_path() / ("thermalui-host-spool-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    for (const char* model : kModels) {
      // Each model is added under its own name, with its sample .DAT path. A failed ASSERT returns
      // from this function, so the remaining models are then not added.
      const HostRun r = Host(std::string("printer add ") + model + " --data " + (kSamples / (std::string(model) + ".DAT")).string());
      ASSERT_EQ(r.status, 0) << model << ": " << r.err;
      ASSERT_EQ(r.out, std::string("added ") + model + "\n");
    }
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // Every call passes --store with the suite's spooler.db, so the host never opens another store.
  // The environment text is put in front of the binary; with the empty default the command line
  // starts with a space.
  static HostRun Host(const std::string& args, const std::string& environment = "") {
    return RunCommand(environment + " " + std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " " +
                      args);
  }
  static std::string File(const std::string& name) { return (dir_ / name).string(); }

  // The printer's default device mode file.
  static std::vector<char> DefaultDevMode(const std::string& model) {
    // The file is written to <model>.dm in the suite folder and read back whole. Because this is
    // an EXPECT, a failed run still returns whatever the file holds. Callers therefore check the
    // size, 881 bytes.
    const HostRun r = Host("devmode default " + model + " --out " + File(model + ".dm"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(File(model + ".dm"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // static inline lets the static members share this path without a definition outside the class.
  // It is set once per suite.
  static inline fs::path dir_;
};

// Every line, the last one included, ends in "\n" to match the host's output exactly; an empty
// list gives "".
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}
std::string Pair(long a, long b) { return std::to_string(a) + " " + std::to_string(b); }
template <typename T>
T Field(const std::vector<char>& dm, size_t offset) {
  T v;
  std::memcpy(&v, dm.data() + offset, sizeof v);
  return v;
}

// Every capability on every sample printer, against the sample databases.
TEST_F(HostSpoolTest, EveryCapabilityOfEveryPrinter) {
  for (const char* name : kModels) {
    SCOPED_TRACE(name);
    const Model m = LoadModel(name);
    const std::vector<char> dm = DefaultDevMode(name);
    // 881 is the 220-byte public part plus 661 bytes of driver extra, the same numbers the "size"
    // and "extra" capabilities must report.
    ASSERT_EQ(dm.size(), 881u);
    const auto n = static_cast<long>(m.papers.size());
    ASSERT_GT(n, 0);

    // Code 256 is the user-defined form, and the sample papers follow as 257, 258, and so on. With
    // three sample papers, "papers" prints 4, 256, 257, 258, 259.
    std::vector<std::string> codes{"256"}, names{"User defined"};
    // Entry 0: the user-defined form with the device mode's own paper size.
    std::vector<std::string> sizes{Pair(Field<short>(dm, 82), Field<short>(dm, 80))};
    // Entry 0 pairs the device mode's width at offset 82 with its length at offset 80, in that
    // order, matching the width-then-height order of the sample papers.
    for (long i = 0; i < n; ++i) {
      codes.push_back(std::to_string(257 + i));
      names.push_back(m.papers[i].name);
      sizes.push_back(Pair(m.papers[i].width, m.papers[i].height));
    }
    // Each list capability prints its entry count first, so the count, n + 1 including the
    // user-defined form, goes in front of all three lists.
    const std::string count = std::to_string(n + 1);
    codes.insert(codes.begin(), count);
    names.insert(names.begin(), count);
    sizes.insert(sizes.begin(), count);
    // minextent packs the width into the low 16 bits and the height into the high 16 bits. For
    // example, MinWidth 100 and MinHeight 50 give 100 | (50 << 16) = 3276900, followed by the line
    // "100 50".
    const long minW = m.Const("MinWidth"), minH = m.Const("MinHeight");

    // Orientation is expected as 270 when the database's default Orientation is 2 or more, and 90
    // otherwise. Binadjust is 3 when PageOffset is non-zero, and 2 otherwise. Fields must equal
    // the dmFields word at offset 72, and the numeric capability 18 must answer like copies.
    const struct {
      const char* capability;
      std::string out;
    } cases[] = {
        {"papers", Lines(codes)},
        {"PaperNames", Lines(names)},
        {"DC_PAPERSIZE", Lines(sizes)},
        {"minextent", Lines({std::to_string(minW | (minH << 16)), Pair(minW, minH)})},
        {"enumresolutions", Lines({"1", Pair(m.Default("HDPI"), m.Default("VDPI"))})},
        {"orientation", Lines({m.Default("Orientation") >= 2 ? "270" : "90"})},
        {"copies", Lines({std::to_string(m.Const("MaxCopies"))})},
        {"binadjust", Lines({m.Const("PageOffset") != 0 ? "3" : "2"})},
        {"fields", Lines({std::to_string(Field<unsigned>(dm, 72))})},
        {"bins", Lines({"1", "4"})},
        {"binnames", Lines({"1", "Manual feed"})},
        {"duplex", Lines({"0"})},
        {"size", Lines({"220"})},
        {"extra", Lines({"661"})},
        {"version", Lines({"1025"})},
        {"driver", Lines({"1024"})},
        {"filedependencies", Lines({"0"})},
        {"truetype", Lines({"0"})},
        {"emf_compliant", Lines({"1"})},
        {"18", Lines({std::to_string(m.Const("MaxCopies"))})},
    };
    // Each capability is a separate host process, so every one of them opens the store anew.
    for (const auto& c : cases) {
      const HostRun r = Host(std::string("caps ") + name + " " + c.capability);
      EXPECT_EQ(r.status, 0) << c.capability << ": " << r.err;
      EXPECT_EQ(r.out, c.out) << c.capability;
    }

    // The longest label depends on the memory slots; both halves come back whole here.
    const HostRun max = Host(std::string("caps ") + name + " maxextent --json");
    ASSERT_EQ(max.status, 0) << max.err;
    const std::string prefix = "{\"result\":";
    // rfind with a start position of 0 can only match at the beginning, so this checks that the
    // output starts with the prefix.
    ASSERT_EQ(max.out.rfind(prefix, 0), 0u) << max.out;
    // stol reads the digits and stops at the comma after them.
    const long result = std::stol(max.out.substr(prefix.size()));
    // The height is in the high half and the width in the low half. For example, a result of
    // 32768400 gives 32768400 >> 16 = 500 and 32768400 & 0xFFFF = 400.
    const long height = result >> 16;
    EXPECT_EQ(result & 0xFFFF, m.Const("MaxWidth"));
    EXPECT_GE(height, minH);
    // The whole line is compared, so the output array must repeat exactly the two halves of the
    // result.
    EXPECT_EQ(max.out, prefix + std::to_string(result) + ",\"output\":[[" + std::to_string(m.Const("MaxWidth")) +
                           "," + std::to_string(height) + "]]}\n");
  }
}

// The TKB300 sample must list at least two papers, because papers[1] is read below.
TEST_F(HostSpoolTest, CallersDeviceModeChoosesThePaper) {
  std::vector<char> dm = DefaultDevMode("TKB300");
  const Model m = LoadModel("TKB300");
  const unsigned fields = 0x2;  // DM_PAPERSIZE
  const short second = 258;
  // The whole dmFields word at offset 72 is overwritten, so only the paper size bit stays set.
  std::memcpy(dm.data() + 72, &fields, 4);
  // 258 is the code of the second sample paper (257 + 1), written to dmPaperSize at offset 78.
  std::memcpy(dm.data() + 78, &second, 2);
  std::ofstream(File("choice.dm"), std::ios::binary).write(dm.data(), static_cast<std::streamsize>(dm.size()));
  const HostRun r = Host("caps TKB300 papersize --devmode " + File("choice.dm") + " --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string size = "[" + std::to_string(m.papers[1].width) + "," + std::to_string(m.papers[1].height) + "]";
  const std::string first = "[" + std::to_string(m.papers[0].width) + "," + std::to_string(m.papers[0].height) + "]";
  // Entry 0, the user-defined form, takes the size of the paper chosen (entry 2).
  const std::string start = "{\"result\":" + std::to_string(m.papers.size() + 1) + ",\"output\":[" + size + "," +
                            first + "," + size + ",";
  // Only the start is compared: the count, entry 0, then the first and second papers; the entries
  // after them are not checked.
  EXPECT_EQ(r.out.rfind(start, 0), 0u) << r.out;
}

// Every refusal of the job check, on every printer; the first failing test wins.
TEST_F(HostSpoolTest, JobChecksOnEveryPrinter) {
  for (const char* name : kModels) {
    SCOPED_TRACE(name);
    const Model m = LoadModel(name);
    const std::vector<char> good = DefaultDevMode(name);
    ASSERT_EQ(good.size(), 881u);
    const struct {
      const char* what;
      std::vector<std::pair<size_t, short>> shorts;  // offset, value
      const char* out;
    } cases[] = {
        {"default", {}, "ok\n"},
        {"size 212", {{68, 212}}, "Invalid DEVMODE size.\n"},
        {"orientation 0", {{76, 0}}, "Invalid orientation.\n"},
        {"length 0", {{80, 0}}, "Invalid Paper Size\n"},
        {"copies 0", {{86, 0}}, "Invalid number of copies.\n"},
        {"copies above MaxCopies", {{86, static_cast<short>(m.Const("MaxCopies") + 1)}}, "Invalid number of copies.\n"},
        {"colour", {{92, 2}}, "DEVMODE indicated trying to print color on b/w printer.\n"},
        {"driver extra 100", {{70, 100}}, "Invalid driver extra size.\n"},
        {"double resolution", {{90, static_cast<short>(2 * m.Default("HDPI"))}}, "Invalid resolution.\n"},
        {"vertical resolution", {{96, static_cast<short>(m.Default("VDPI") + 1)}}, "Invalid resolution.\n"},
        {"copies 0 and colour", {{86, 0}, {92, 2}}, "Invalid number of copies.\n"},
    };
    for (const auto& c : cases) {
      std::vector<char> dm = good;
      // Each value is written as 2 bytes in host byte order, over a fresh copy of the good record.
      for (const auto& [offset, value] : c.shorts) std::memcpy(dm.data() + offset, &value, 2);
      // The file holds as many bytes as the record claims.
      const size_t claimed = Field<unsigned short>(dm, 68) + Field<unsigned short>(dm, 70);
      std::ofstream(File("job.dm"), std::ios::binary).write(dm.data(), static_cast<std::streamsize>(claimed));
      const HostRun r = Host(std::string("check-job ") + name + " --devmode " + File("job.dm"));
      // Only the unchanged default record passes, with status 0; every refusal must give status 1.
      EXPECT_EQ(r.status, std::string(c.out) == "ok\n" ? 0 : 1) << c.what << ": " << r.err;
      EXPECT_EQ(r.out, c.out) << c.what;
    }

    // The reason cut to a short buffer still tells the characters it needs.
    std::vector<char> dm = good;
    const short colour = 2;
    std::memcpy(dm.data() + 92, &colour, 2);
    // Here the record keeps its own sizes, so all 881 bytes are written.
    std::ofstream(File("job.dm"), std::ios::binary).write(dm.data(), static_cast<std::streamsize>(dm.size()));
    const std::string reason = "DEVMODE indicated trying to print color on b/w printer.";
    for (int buffer : {10, 0}) {
      const HostRun r = Host(std::string("check-job ") + name + " --devmode " + File("job.dm") + " --buffer " +
                         std::to_string(buffer));
      EXPECT_EQ(r.status, 1);
      // One character of the buffer is kept for the terminator: buffer 10 shows "DEVMODE i".
      // Buffer 0 shows an empty line. Both report that 56 are needed, the 55-character reason plus
      // one.
      EXPECT_EQ(r.out, reason.substr(0, buffer > 0 ? buffer - 1 : 0) + "\nneeded " +
                           std::to_string(reason.size() + 1) + "\n");
    }
  }
}

TEST_F(HostSpoolTest, PrintersUpgradeAndDeviceModeFiles) {
  // The list is compared as a literal, in name order, not built from kModels.
  EXPECT_EQ(Host("printer list").out, Lines({"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"}));
  const HostRun show = Host("printer show SGW203");
  // The data file path is reported exactly as it was given when the printer was added.
  EXPECT_NE(show.out.find("data file: " + (kSamples / "SGW203.DAT").string() + "\n"), std::string::npos) << show.out;
  for (const char* name : kModels) {
    const HostRun r = Host(std::string("upgrade ") + name);
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  }

  // The default device mode, shown by name and converted to the 3.51 layout and back.
  DefaultDevMode("UVM300");
  const HostRun fields = Host("devmode show " + File("UVM300.dm"));
  ASSERT_EQ(fields.status, 0) << fields.err;
  for (const char* line : {"dmSize: 220\n", "dmDriverExtra: 661\n", "dmFormName: User defined\n", "HDPI: 300\n",
                           "dmModelName: UVM300\n", "dmProductSignature: QUORGlyph\n"})
    EXPECT_NE(fields.out.find(line), std::string::npos) << line;
  ASSERT_EQ(Host("devmode convert " + File("UVM300.dm") + " --to 351 --out " + File("old.dm")).status, 0);
  // 188 + 661 = 849: the 3.51 public part is shorter, and the driver extra part keeps its 661
  // bytes.
  EXPECT_EQ(fs::file_size(File("old.dm")), 188u + 661u);
  EXPECT_NE(Host("devmode show " + File("old.dm") + " --json").out.find("\"dmSize\":188"), std::string::npos);
  ASSERT_EQ(Host("devmode convert " + File("old.dm") + " --to current --out " + File("back.dm")).status, 0);
  std::ifstream a(File("UVM300.dm"), std::ios::binary), b(File("back.dm"), std::ios::binary);
  // Converting back must give the original file byte for byte.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}));

  // 8-bit names are in the code page (1252 here): shown as UTF-8, in text and in JSON alike
  {
    std::ifstream in(File("UVM300.dm"), std::ios::binary);
    std::string dm(std::istreambuf_iterator<char>(in), {});
    const std::string name = "\xC9tiquette 203";
    // Exactly 14 bytes at offset 828, inside the driver extra part, are overwritten: the 13-byte
    // name and its terminating NUL. The file therefore stays 881 bytes long.
    dm.replace(828, name.size() + 1, name + '\0');
    std::ofstream(File("accent.dm"), std::ios::binary).write(dm.data(), static_cast<std::streamsize>(dm.size()));
    for (const char* json : {"", " --json"}) {
      const HostRun r = Host("devmode show " + File("accent.dm") + json);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.out.find("\u00c9tiquette 203"), std::string::npos) << r.out;
    }
  }

  // The printer is given a file: port in the suite folder, and it is removed again so the list
  // stays at the six models.
  const HostRun added = Host("printer add Spare --data " + (kSamples / "WDL203.DAT").string() + " --port file:" + File("spare.prn"));
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(Host("printer remove Spare").status, 0);
  // After removal the printer is unknown, and the host exits with status 1.
  EXPECT_EQ(Host("caps Spare papers").status, 1);
}

// A data file with a width table that cannot be read (a part of it emptied) is still added, and
// answers: the printer's add and capabilities take only the counts of the large tables.
TEST_F(HostSpoolTest, AWidthTableThatCannotBeReadDoesNotStopThePrinter) {
  std::ifstream in(kSamples / "LBX203.DAT", std::ios::binary);
  std::string data(std::istreambuf_iterator<char>(in), {});
  const size_t at = data.find("\nProportTable2_1=");
  ASSERT_NE(at, std::string::npos);
  const size_t start = at + std::strlen("\nProportTable2_1=");
  // Only the value is erased, up to the line end, and the key is kept. If that key were on the
  // last line with no newline, npos would make the erase run to the end of the file.
  data.erase(start, data.find_first_of("\r\n", start) - start);
  std::ofstream(File("DAMAGED.DAT"), std::ios::binary) << data;
  // The papers file is placed next to the data file under the matching base name, so Damaged can
  // be compared with LBX203 below.
  fs::copy_file(kSamples / "LBX203.PP0", File("DAMAGED.PP0"), fs::copy_options::overwrite_existing);

  const HostRun added = Host("printer add Damaged --data " + File("DAMAGED.DAT"));
  ASSERT_EQ(added.status, 0) << added.err;
  const HostRun papers = Host("caps Damaged papers");
  EXPECT_EQ(papers.status, 0) << papers.err;
  // The papers answer must equal the intact printer's answer.
  EXPECT_EQ(papers.out, Host("caps LBX203 papers").out);
  EXPECT_EQ(Host("upgrade Damaged").status, 0);
  // Removal keeps the shared store at the six models.
  EXPECT_EQ(Host("printer remove Damaged").status, 0);
}

// Bad use: one line on standard error naming what was wrong, a non-zero status, nothing printed.
TEST_F(HostSpoolTest, ErrorsAreOneLine) {
  const std::string missing = File("missing.dm");
  // Five text bytes, far fewer than any device mode holds.
  std::ofstream(File("tiny.dm")) << "short";
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"caps NOPE papers", "printer NOPE: no such printer"},
      {"caps LBX203 bogus", "unknown capability 'bogus'"},
      {"caps LBX203 21", "capability 21 is not answered"},
      {"caps LBX203 0", "capability 0 is not answered"},
      {"caps LBX203 papers --devmode " + missing, missing + ": cannot read"},
      {"caps LBX203 papers --devmode " + File("tiny.dm"), "not a device mode"},
      {"check-job NOPE --devmode " + File("LBX203.dm"), "printer NOPE"},
      {"upgrade NOPE", "printer NOPE"},
      {"printer show NOPE", "NOPE"},
      {"printer remove NOPE", "NOPE"},
      {"printer add LBX203 --data " + (kSamples / "LBX203.DAT").string(), "LBX203"},
      {"printer add X --data /nonexistent/X.DAT", "data file not found: /nonexistent/X.DAT"},
      {"printer add X --data " + (kSamples / "LBX203.DAT").string() + " --driver /nonexistent/r.so",
       "rendering driver not found"},
      {"devmode show " + missing, "cannot read"},
      {"devmode convert " + File("LBX203.dm") + " --to 400 --out " + File("x.dm"), "--to"},
      {"devmode default NOPE --out " + File("x.dm"), "printer NOPE"},
      {"printer bogus", "unknown command printer bogus"},
  };
  // The cases refer to LBX203.dm only as a path, so the file has to be written before the loop
  // runs them.
  DefaultDevMode("LBX203");
  for (const auto& c : cases) {
    const HostRun r = Host(c.args);
    EXPECT_NE(r.status, 0) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    // Exactly one newline on standard error means the message is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
  // Each subcommand's --help has to succeed, unlike the bad uses above.
  for (const char* command : {"printer add", "caps", "devmode show", "check-job", "upgrade", "demo"})
    EXPECT_EQ(Host(std::string(command) + " --help").status, 0) << command;
}

// Malformed inputs of every kind: one line naming the input, status 1, and nothing written: no
// output file, no printer added, the store file untouched.
TEST_F(HostSpoolTest, MalformedInputsAreNamedAndNothingIsWritten) {
  const std::vector<char> good = DefaultDevMode("LBX203");
  auto put = [](const std::string& name, std::string bytes) {
    std::ofstream(File(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return File(name);
  };
  std::string lying(good.begin(), good.end());
  // In little-endian order these bytes are 0xEA60 = 60000, so the record claims 220 + 60000 bytes
  // while the file holds 881.
  lying[70] = '\x60', lying[71] = '\xEA';  // dmDriverExtra far beyond the file
  std::string noise;
  // The 3000 bytes are fixed, so every run feeds the host the same noise.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) % 256);
  const std::string dir = File("folder.dm");
  // A folder with a .dm name, to be given where a file is expected.
  fs::create_directories(dir);
  // 500 bytes, which cuts off the 881-byte record in its driver extra part.
  const std::string truncated = put("truncated.dm", std::string(good.begin(), good.begin() + 500));
  const std::string empty = put("empty.dm", "");
  const std::string lyingFile = put("lying.dm", lying);
  const std::string noiseData = put("noise.DAT", noise), emptyData = put("empty.DAT", "");
  // The noise doubles as a store file, used after the loop.
  const std::string store = put("noise.db", noise);
  const std::string out = File("never.dm");
  const std::string sample = (kSamples / "LBX203.DAT").string();
  const struct {
    std::string args, named;
  } cases[] = {
      {"devmode show " + dir, dir},
      {"devmode show /dev/zero", "/dev/zero"},
      {"devmode show " + empty + " --json", empty},
      {"devmode convert " + lyingFile + " --to 351 --out " + out, lyingFile},
      {"devmode convert " + truncated + " --to current --out " + out, truncated},
      {"check-job LBX203 --devmode " + truncated, truncated},
      {"caps LBX203 papers --devmode " + lyingFile, lyingFile},
      {"devmode default LBX203 --out " + File("no/such/folder/x.dm"), File("no/such/folder/x.dm")},
      {"printer add Noise --data " + noiseData, noiseData},
      {"printer add Empty --data " + emptyData, emptyData},
      {"printer add Ftp --data " + sample + " --port ftp://printer", "ftp://printer"},
      {"printer add NoPort --data " + sample + " --port socket://127.0.0.1", "socket://127.0.0.1"},
  };
  for (const auto& c : cases) {
    const HostRun r = Host(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
  // No output file may have been made, and no part of the missing folder either.
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(File("no")));
  // None of the rejected printer adds reached the suite's store.
  EXPECT_EQ(Host("printer list").out, Lines({"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"}));
  // a store file that is no store is named and left as it was
  const HostRun r = RunCommand(std::string(HOST_BIN) + " --store " + store + " printer list");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(store), std::string::npos) << r.err;
  std::ifstream in(store, std::ios::binary);
  // The rejected store must still hold exactly the bytes it was written with.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), noise);
}

// The main command: every sample printer in a store of its own, the user's store untouched.
TEST_F(HostSpoolTest, DemoShowsEverySamplePrinter) {
  // XDG_DATA_HOME points at a folder that does not exist yet; the last check shows the demo did
  // not create it.
  const HostRun r = Host("demo", "XDG_DATA_HOME=" + (dir_ / "xdg").string());
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : kModels) {
    const Model m = LoadModel(name);
    // Each printer's heading starts on its own line, with the name followed by two spaces and an
    // opening bracket.
    EXPECT_NE(r.out.find(std::string("\n") + name + "  ("), std::string::npos) << name;
    // The count printed includes the user-defined form, hence papers plus one.
    EXPECT_NE(r.out.find(std::to_string(m.papers.size() + 1) + " papers ("), std::string::npos) << name;
    EXPECT_NE(r.out.find(m.papers.back().name), std::string::npos) << name;
  }
  EXPECT_NE(r.out.find("job check, default device mode: ok"), std::string::npos);
  EXPECT_NE(r.out.find("Invalid resolution."), std::string::npos);
  // No store of the user's was opened or made.
  EXPECT_FALSE(fs::exists(dir_ / "xdg"));
}

}  // namespace
