// The host end to end: the built thermalui binary run as a subprocess, reading the fixture models
// through the compiled database of a fixture rendering driver and through their INI files.
#include <gtest/gtest.h>

#include "host_run.h"
#include "support/files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Both fixture models, TL200 and LX4, are read from this one folder: by file through their INI
// data, or by model name through the compiled database that the driver below provides.
const std::string kModels = std::string(THERMALUI_FIXTURES_DIR) + "/datc/models";
const std::string kTL200 = kModels + "/TL200.DAT";
const std::string kLX4 = kModels + "/LX4.DAT";
// The option pair that every --model command appends; the --file commands leave it out because
// they read the data file directly.
const std::string kDriver = std::string("--driver ") + FIXTURE_DRIVER;

// The arguments follow the binary's path after one space and pass through the shell, so an
// argument containing spaces would need quoting by the caller.
HostRun Host(const std::string& args) { return RunCommand(std::string(HOST_BIN) + " " + args); }

// Commands that succeed, with what they print.
struct Expected {
  std::string args;
  std::string out;
};
// Each case's arguments are appended to `command`. Output must match exactly, including the
// trailing newline, and the status must be 0. EXPECT rather than ASSERT lets every case run and
// report, even after an earlier one fails.
void ExpectOutputs(const std::string& command, std::initializer_list<Expected> cases) {
  for (const auto& c : cases) {
    HostRun r = Host(command + " " + c.args);
    EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

}  // namespace

// One key through both back ends: the compiled database reads the shared record first, counts the
// terminator in its result and finds empty values; the file back end does neither.
TEST(HostDbGet, BothBackEnds) {
  // The two back ends differ in three ways here. The compiled one takes Manufacturer and LX4's
  // MaxCopies from the shared record, while the file gives its own or an empty value. The file's
  // --json result is the length of what it returns: 10 for "TL200 Desk", 3 for "TL2", 0 for an
  // empty value. The compiled result is larger for the same value, is 2 for an empty value and 0
  // for a missing key, so only it tells those apart. Model names match regardless of case.
  ExpectOutputs("db get", {
      {"--file " + kTL200 + " Printer Name", "TL200 Desk\n"},
      {"--model TL200 " + kDriver + " Printer Name", "TL200 Desk\n"},
      {"--model tl200 " + kDriver + " Printer Name", "TL200 Desk\n"},
      {"--file " + kTL200 + " Printer Manufacturer", "Fixture Works\n"},
      {"--model TL200 " + kDriver + " Printer Manufacturer", "Shared Label Co\n"},
      {"--model LX4 " + kDriver + " Limits MaxCopies", "9999\n"},
      {"--file " + kLX4 + " Limits MaxCopies", "\n"},
      {"--file " + kTL200 + " Printer Comment", "  padded  \n"},
      {"--model TL200 " + kDriver + " Printer Comment", "  padded  \n"},
      {"--model TL200 " + kDriver + " Printer Name --json", "{\"result\":12,\"value\":\"TL200 Desk\"}\n"},
      {"--file " + kTL200 + " Printer Name --json", "{\"result\":10,\"value\":\"TL200 Desk\"}\n"},
      {"--model TL200 " + kDriver + " Printer Name --size 5 --json", "{\"result\":6,\"value\":\"TL20\"}\n"},
      // The file back end hands its reader size - 1 and keeps one more byte for the terminator.
      {"--file " + kTL200 + " Printer Name --size 5 --json", "{\"result\":3,\"value\":\"TL2\"}\n"},
      {"--model TL200 " + kDriver + " Printer Empty --json", "{\"result\":2,\"value\":\"\"}\n"},
      {"--file " + kTL200 + " Printer Empty --json", "{\"result\":0,\"value\":\"\"}\n"},
      {"--model TL200 " + kDriver + " Printer Name --size 0 --json", "{\"result\":1,\"value\":\"\"}\n"},
      {"--model TL200 " + kDriver + " Printer Missing --json", "{\"result\":0,\"value\":\"\"}\n"},
  });
}

// An empty value is where the back ends part. The compiled database answers 0 and ignores the
// default. The file back end returns the default (7). A key that neither has returns the default
// (-3).
TEST(HostDbInt, DefaultsAndEmptyValues) {
  ExpectOutputs("db int", {
      {"--model TL200 " + kDriver + " Printer MaxWidth --default 7", "1040\n"},
      {"--file " + kTL200 + " Printer MaxWidth --default 7", "1040\n"},
      {"--model TL200 " + kDriver + " Printer Nope --default -3", "-3\n"},
      {"--model TL200 " + kDriver + " Printer Empty --default 7", "0\n"},
      {"--file " + kTL200 + " Printer Empty --default 7", "7\n"},
  });
}

// The dump of a compiled model must show the shared record's values inside TL200's own [Printer]
// section, including the padded Comment and the empty key.
TEST(HostDbDump, CompiledModelShowsSharedValuesAndBinaryTables) {
  HostRun r = Host("db dump --model TL200 " + kDriver);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("[Printer]\nComment=  padded  \nDefaultPaper=2\nEmpty=\nManufacturer=Shared Label Co\n"),
            std::string::npos)
      << r.out;
  // 224 widths of 16 bits: characters 32 and 33 are 8 + 32 % 17 = 23 and 24.
  EXPECT_NE(r.out.find("ProportTable1_bin=hex:17001800"), std::string::npos) << r.out;
  // Length check on the table line: 224 widths of 2 bytes are 448 bytes, written as 2 hex digits
  // each, so 896 characters follow the prefix before the newline.
  size_t at = r.out.find("ProportTable1_bin=hex:");
  EXPECT_EQ(r.out.find('\n', at) - at, std::string("ProportTable1_bin=hex:").size() + 448 * 2);
}

TEST(HostDbDump, FileShowsWhatTheReaderReaches) {
  // The whole dump is compared exactly, so any extra key, section or lost blank line that the
  // reader picks up from ODD.DAT fails the test.
  HostRun r = Host("db dump --file " + std::string(THERMALUI_FIXTURES_DIR) + "/datc/odd/ODD.DAT");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[Printer]\nName=First\nIndented=kept\n\n[Paper]\nWidth=100\n");
}

TEST(HostDemo, BothBackEndsSideBySide) {
  // db compare runs both back ends over every model in the folder; the assertions look only for
  // fragments of its report, not its full layout.
  HostRun r = Host("db compare " + kDriver + " --models " + kModels);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("2 model(s) and the shared record \"SHARED\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("100=\"THERMAL\" 101=\"-1\" 102=(none)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Shared Label Co"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Fixture Works   <- differs"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("width of 'W', table 1"), std::string::npos) << r.out;
  // The computed width for 'W' (code 87) is 8 + 87 % 17 = 8 + 2 = 10. Both the binary table and
  // its hex form must report it.
  EXPECT_NE(r.out.find("10 (binary)"), std::string::npos) << r.out;  // 8 + 87 % 17
  EXPECT_NE(r.out.find("10 (hex part)"), std::string::npos) << r.out;
}

// Bad use: one line on standard error, a non-zero status and nothing on standard output.
TEST(HostBadUse, OneLineAndNonZeroStatus) {
  // The status separates two kinds of error. It is 2 when the command line itself is wrong
  // (missing or conflicting options, a missing key, an out-of-range size). It is 1 when the line
  // is well formed but names a model, driver or file that cannot be used.
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"db get Printer Name", 2, "[--file,--model] is required"},
      {"db get --file " + kTL200 + " --model TL200 Printer Name", 2, "2 were given"},
      {"db get --file " + kTL200 + " Printer", 2, "KEY"},
      {"db get --file " + kTL200 + " Printer Name --size 70000", 2, "size"},
      {"db int --file " + kTL200 + " Printer Name", 2, "--default"},
      {"db", 2, "subcommand"},
      {"bogus", 2, "unknown command bogus"},
      {"db bogus", 2, "unknown command db bogus"},
      {"db get --model NOPE " + kDriver + " Printer Name", 1, "unknown model NOPE (the compiled database has: LX4, TL200)"},
      {"db get --model TL2.00 " + kDriver + " Printer Name", 1, "not a model name: TL2.00"},
      {"db get --model TL200 --driver /nonexistent/x.so Printer Name", 1, "rendering driver not found: /nonexistent/x.so"},
      {"db get --model TL200 --driver " + std::string(NOT_A_DRIVER) + " Printer Name", 1, "is not a rendering driver"},
      {"db get --file /nonexistent/X.DAT Printer Name", 1, "database file not found: /nonexistent/X.DAT"},
      {"db dump --file /nonexistent/X.DAT", 1, "database file not found"},
  };
  for (const auto& c : cases) {
    HostRun r = Host(c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    // rfind with position 0 tests only for the prefix: every error line must start with the
    // program's name.
    EXPECT_EQ(r.err.rfind("thermalui: ", 0), 0u) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    // Exactly one newline in standard error means the whole complaint is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
  // Asking for help is not bad use: status 0, and the text goes to standard output.
  HostRun help = Host("db get --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--json"), std::string::npos);
}

namespace {

// Templates drawn from the module's own resources: the language's texts, no English fall-back,
// and one-line errors for what cannot be drawn.
TEST(HostRender, DrawsTemplatesInTheirLanguageAndRefusesWhatIsMissing) {
  // The file name includes the process id, so parallel test runs do not overwrite each other's
  // output.
  const std::string out = "/tmp/host_render_test_" + std::to_string(getpid()) + ".svg";
  HostRun en = Host("render 218 --out " + out);
  ASSERT_EQ(en.status, 0) << en.err;
  const std::string english = tu::test::ReadFileBytes(out);
  EXPECT_NE(english.find("<svg"), std::string::npos);
  EXPECT_NE(english.find("Advanced"), std::string::npos);

  HostRun de = Host("render 218 --lang de --out " + out);
  ASSERT_EQ(de.status, 0) << de.err;
  const std::string german = tu::test::ReadFileBytes(out);
  EXPECT_NE(german.find("Erweiterte"), std::string::npos);
  // The German drawing must not contain the English word at all, which shows that no control fell
  // back to the English texts.
  EXPECT_EQ(german.find("Advanced"), std::string::npos);
  unlink(out.c_str());

  // An unknown language code is bad use (2). A known language without the template, or a numeric
  // language without any template, gives 1, as does an output path that cannot be written.
  struct Case {
    const char* args;
    int status;
    const char* message;
  } cases[] = {
      {"render 300 --lang de --out /tmp/never.svg", 1, "no template 300 in language 'de'"},
      {"render 218 --lang xx --out /tmp/never.svg", 2, "unknown language 'xx'"},
      {"render 218 --lang 7 --out /tmp/never.svg", 1, "no template 218"},
      {"render 218 --out /nonexistent-dir/x.svg", 1, "cannot write /nonexistent-dir/x.svg"},
  };
  for (const Case& c : cases) {
    HostRun r = Host(c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    // Each refusal, whatever its status, is still exactly one line on standard error.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args;
  }
}

}  // namespace
