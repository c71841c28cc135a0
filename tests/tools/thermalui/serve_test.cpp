// thermalui serve as a person's browser and a stranger meet it: the access token, the printers
// pages' interface, data files only from the allowed folders, bad requests answered without
// changing anything, and many clients at once.
#include <arpa/inet.h>
#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <thread>

#include "host_run.h"
#include "served.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sample printer files that each test copies into its own folders; LBX203 is added straight from
// here, outside the allowed folders.
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

// Each test gets a per-process folder holding "allowed", "elsewhere" and "ports". It also gets its
// own store, which already has printer LBX203. TearDown removes the whole folder, so tests share
// nothing on disk.
class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("thermalui-serve-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "allowed");
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directories(dir_ / "ports");
    for (const char* ext : {".DAT", ".PP0", ".BA0"}) {
      fs::copy_file(kSamples / (std::string("TKB300") + ext), dir_ / "allowed" / (std::string("TKB300") + ext));
      fs::copy_file(kSamples / (std::string("TKB300") + ext), dir_ / "elsewhere" / (std::string("TKB300") + ext));
    }
    // LINK.DAT lies inside the allowed folder but points at the copy elsewhere. Later tests expect
    // it to be neither listed nor accepted, so the server must judge where a link leads, not where
    // it sits.
    fs::create_symlink(dir_ / "elsewhere" / "TKB300.DAT", dir_ / "allowed" / "LINK.DAT");
    store_ = (dir_ / "spooler.db").string();
    // LBX203 is added through the command line, not the server, so its data lies outside every
    // allowed folder; the server still lists it and opens its sheets.
    ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add LBX203 --data " +
                         (kSamples / "LBX203.DAT").string())
                  .status,
              0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Port 0 asks the system for any free port; tests learn the one actually used from the Served
  // object. Listen addresses other than the default are passed only by the listening test.
  std::string Args(const std::string& listen = "127.0.0.1:0") const {
    return "--store " + store_ + " serve --listen " + listen + " --allow " + (dir_ / "allowed").string() +
           " --port-folder " + (dir_ / "ports").string();
  }
  fs::path dir_;
  std::string store_;
};

TEST_F(ServeTest, TokenIsRequiredAndTheFirstVisitKeepsItInACookie) {
  Served s(Args());
  ASSERT_GT(s.port(), 0) << s.firstLine();
  // The access token is 32 characters long; the wrong-token cases below use strings of the same
  // length, so only the value differs.
  EXPECT_EQ(s.token().size(), 32u);
  auto c = s.Client();
  // Every path is refused with 403 before any routing, even "/nowhere", which would otherwise be a
  // 404. A request without the token cannot tell an existing page from a missing one, and no body
  // leaks the printer's name.
  for (const char* path : {"/", "/app.js", "/api/printers", "/api/printers/LBX203/caps", "/nowhere"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 403) << path;
    EXPECT_EQ(r->body.find("LBX203"), std::string::npos) << path;
  }
  // A token of the right length but the wrong value is refused, both in the query and as a cookie
  // with the right name.
  auto wrong = c.Get("/?token=" + std::string(32, '0'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_EQ(c.Delete("/api/printers/LBX203")->status, 403);
  EXPECT_EQ(c.Get("/api/printers", {{"Cookie", s.CookieName() + "=" + std::string(32, 'a')}})->status, 403);

  // The first visit passes the token in the query. The answer carries the page and a cookie that
  // is HttpOnly and SameSite=Strict, which s.Cookie() then sends on later requests.
  auto first = c.Get("/?token=" + s.token());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_NE(first->body.find("<title>"), std::string::npos);
  const std::string cookie = first->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find(s.CookieName() + "=" + s.token()), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  auto script = c.Get("/app.js", s.Cookie());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_NE(script->get_header_value("Content-Type").find("javascript"), std::string::npos);
}

TEST_F(ServeTest, PrintersAreListedAddedCheckedAndRemoved) {
  Served s(Args());
  auto c = s.Client();
  auto list = c.Get("/api/printers", s.Cookie());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200);
  // The printer list is a JSON array of objects with a "name" field; the store's only printer
  // comes first.
  EXPECT_EQ(json::parse(list->body)[0]["name"], "LBX203");

  // the page names the store it shows, the one --store opened
  EXPECT_EQ(json::parse(c.Get("/api/info", s.Cookie())->body)["store"], store_);
  // One entry per allowed folder. Only TKB300.DAT is offered: the link is left out, and so are the
  // .PP0 and .BA0 companions, since only data files can be added.
  auto folders = json::parse(c.Get("/api/folders", s.Cookie())->body);
  // only what Add takes (the link leads out of the folder), each with its model's name
  EXPECT_EQ(folders[0]["files"], json::parse(R"([{"file":"TKB300.DAT","name":"TKB300"}])"));

  const std::string data = (dir_ / "allowed" / "TKB300.DAT").string();
  // A file port inside the folder given by --port-folder is accepted; the 201 says the printer was
  // created.
  auto added = c.Post("/api/printers", s.Cookie(),
                      json{{"name", "Labels"}, {"data", data}, {"port", "file:" + (dir_ / "ports" / "l.prn").string()}}.dump(),
                      "application/json");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 201) << added->body;

  // the capability answers are the command line's
  auto caps = json::parse(c.Get("/api/printers/Labels/caps", s.Cookie())->body);
  // The same capability is asked of the command line with --json. The server's "result" and
  // "entries" must equal the command's "result" and "output".
  const HostRun papers = RunCommand(std::string(HOST_BIN) + " --store " + store_ + " caps Labels papernames --json");
  ASSERT_EQ(papers.status, 0) << papers.err;
  const json expected = json::parse(papers.out);
  EXPECT_EQ(caps["papernames"]["result"], expected["result"]);
  EXPECT_EQ(caps["papernames"]["entries"], expected["output"]);
  auto check = json::parse(c.Get("/api/printers/Labels/check", s.Cookie())->body);
  EXPECT_EQ(check["ok"], true) << check.dump();

  auto removed = c.Delete("/api/printers/Labels", s.Cookie());
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200);
  // The removal shows in the command line's list, so the server and the command line share one
  // store.
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "LBX203\n");
}

// A path segment as a page writes it (encodeURIComponent).
std::string Segment(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // These are the characters encodeURIComponent leaves alone. Every other byte, including each
    // byte of a multi-byte UTF-8 character, becomes %XX in upper case. Example: "Shop %41" becomes
    // "Shop%20%2541", and "a/b" becomes "a%2Fb".
    if (std::isalnum(c) || std::strchr("-_.!~*'()", c) != nullptr) out += static_cast<char>(c);
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST_F(ServeTest, AnyNameThePrinterCanHaveIsListedOpenedAndRemovedAsItself) {
  Served s(Args());
  auto c = s.Client();
  const std::string data = (dir_ / "allowed" / "TKB300.DAT").string();
  // "Shop %41" must never be taken for "Shop A", nor "a/b" for a path
  const std::vector<std::string> names = {"Shop A", "Shop %41", "100% off", "a/b", "Étiquettes ü 東京", "x+y?z#1"};
  for (const auto& name : names) {
    auto r = c.Post("/api/printers", s.Cookie(), json{{"name", name}, {"data", data}}.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << name << ": " << r->body;
  }
  std::set<std::string> listed;
  for (const auto& p : json::parse(c.Get("/api/printers", s.Cookie())->body)) listed.insert(p["name"]);
  for (const auto& name : names) {
    EXPECT_TRUE(listed.count(name)) << name;
    // Each printer is reached through its encoded segment. The opened sheet's "printer" field must
    // give back the decoded name unchanged.
    const std::string at = "/api/printers/" + Segment(name);
    EXPECT_EQ(c.Get(at + "/caps", s.Cookie())->status, 200) << name;
    auto opened = c.Post(at + "/sheets", s.Cookie(), R"({"sheet":"device"})", "application/json");
    ASSERT_EQ(opened->status, 201) << name << ": " << opened->body;
    const json sheet = json::parse(opened->body);
    EXPECT_EQ(sheet["printer"], name);
    // Deleting a sheet cancels it, so none of these sheets stays open while the names are removed.
    EXPECT_EQ(c.Delete("/api/sheets/" + sheet["id"].get<std::string>(), s.Cookie())->status, 200);
  }
  // Removing "Shop %41" must leave "Shop A" in place, and "a/b" must be removed as one name, not
  // as a path of two segments.
  ASSERT_EQ(c.Delete("/api/printers/" + Segment("Shop %41"), s.Cookie())->status, 200);
  ASSERT_EQ(c.Delete("/api/printers/" + Segment("a/b"), s.Cookie())->status, 200);
  listed.clear();
  for (const auto& p : json::parse(c.Get("/api/printers", s.Cookie())->body)) listed.insert(p["name"]);
  EXPECT_EQ(listed, (std::set<std::string>{"LBX203", "Shop A", "100% off", "Étiquettes ü 東京", "x+y?z#1"}));
  // a segment that names nothing once decoded is no printer
  EXPECT_EQ(c.Get("/api/printers/Shop%20%2541/caps", s.Cookie())->status, 404);
}

TEST_F(ServeTest, RequestsFromOtherPagesOrForOtherHostsAreRefused) {
  Served s(Args());
  auto c = s.Client();
  const std::string data = (dir_ / "allowed" / "TKB300.DAT").string();
  const std::string own = s.Origin(), port = std::to_string(s.port());
  // Any port other than the server's own serves as "another page"; 18701 is used only when the
  // server happens to be on 18700.
  const std::string other = "http://127.0.0.1:" + std::to_string(s.port() == 18700 ? 18701 : 18700);
  const std::string cookie = s.CookieName() + "=" + s.token();
  // Each case differs in the headers or content type of an otherwise valid add, and states whether
  // the add must be refused (403) or succeed (201).
  const struct {
    const char* what;
    httplib::Headers headers;
    std::string type;
    int status;
  } cases[] = {
      {"another port's page", {{"Cookie", cookie}, {"Origin", other}}, "application/json", 403},
      {"another page by its referer", {{"Cookie", cookie}, {"Referer", other + "/"}}, "application/json", 403},
      {"a referer that only starts like this server", {{"Cookie", cookie}, {"Referer", own + "0/"}}, "application/json", 403},
      {"no origin at all", {{"Cookie", cookie}}, "application/json", 403},
      {"a form's plain text", {{"Cookie", cookie}, {"Origin", own}}, "text/plain", 403},
      {"another host name", {{"Cookie", cookie}, {"Origin", own}, {"Host", "rebound.example:" + port}}, "application/json", 403},
      {"this address on another port", {{"Cookie", cookie}, {"Origin", own}, {"Host", "127.0.0.1:1"}}, "application/json", 403},
      {"another server's cookie", {{"Cookie", "thermalui_token_1=" + s.token()}, {"Origin", own}}, "application/json", 403},
      {"this server's referer", {{"Cookie", cookie}, {"Referer", own + "/"}}, "application/json; charset=utf-8", 201},
      {"localhost", {{"Cookie", cookie}, {"Origin", "http://localhost:" + port}, {"Host", "localhost:" + port}},
       "application/json", 201},
  };
  // Case n tries to add printer P<n>. The caps request that follows, always sent with proper
  // headers, shows whether the add happened (200) or left nothing behind (404).
  int n = 0;
  for (const auto& k : cases) {
    const std::string name = "P" + std::to_string(n++);
    auto r = c.Post("/api/printers", k.headers, json{{"name", name}, {"data", data}}.dump(), k.type.c_str());
    ASSERT_TRUE(r) << k.what;
    EXPECT_EQ(r->status, k.status) << k.what << ": " << r->body;
    auto shown = c.Get("/api/printers/" + name + "/caps", s.Cookie());
    EXPECT_EQ(shown->status, k.status == 201 ? 200 : 404) << k.what;
  }
  // reading needs the right host too; removing and opening need this server's origin
  EXPECT_EQ(c.Get("/api/printers", {{"Cookie", cookie}, {"Host", "rebound.example:" + port}})->status, 403);
  EXPECT_EQ(c.Delete("/api/printers/LBX203", {{"Cookie", cookie}, {"Origin", other}})->status, 403);
  EXPECT_EQ(c.Post("/api/printers/LBX203/sheets", {{"Cookie", cookie}, {"Origin", other}}, "", "text/plain")->status, 403);
  EXPECT_EQ(c.Post("/api/printers/LBX203/sheets", {{"Cookie", cookie}, {"Origin", own}}, "", "text/plain")->status, 403);
  // Only cases 8 and 9 are meant to succeed: a referer of this exact origin with a charset
  // parameter on the content type, and localhost used consistently in Origin and Host. So the
  // store ends with LBX203, P8 and P9.
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "LBX203\nP8\nP9\n");
  // no other page may frame these
  for (const char* path : {"/", "/sheet.html", "/api/printers"}) {
    auto r = c.Get(path, s.Cookie());
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"), std::string::npos) << path;
  }
  // a second server's first visit does not log this one out: each keeps a cookie of its own name
  Served second(Args());
  auto visit = second.Client().Get("/?token=" + second.token());
  EXPECT_EQ(visit->get_header_value("Set-Cookie").rfind(second.CookieName() + "=", 0), 0u);
  EXPECT_NE(second.CookieName(), s.CookieName());
}

TEST_F(ServeTest, TheStatusAndTestPrintsOfAFamilyThatHasThemGoToThePrintersPort) {
  // SGW203 is the family with its own status and test prints; its port is a file outside the ports
  // folder because it is added through the command line, not the server.
  for (const char* ext : {".DAT", ".PP0", ".BA0"})
    fs::copy_file(kSamples / (std::string("SGW203") + ext), dir_ / "allowed" / (std::string("SGW203") + ext));
  const fs::path port = dir_ / "sgw.prn";
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add SGW203 --data " +
                       (dir_ / "allowed" / "SGW203.DAT").string() + " --port file:" + port.string())
                .status,
            0);
  Served s(Args());
  auto c = s.Client();
  const json offered = json::parse(c.Get("/api/printers/SGW203/commands", s.Cookie())->body);
  // This family offers exactly two commands, in this order.
  ASSERT_EQ(offered.size(), 2u) << offered.dump();
  EXPECT_EQ(offered[0]["command"], "status");
  EXPECT_EQ(offered[1]["command"], "test");
  // a family without: the test print of its printer database, as a job (LBX203 has no port)
  EXPECT_EQ(json::parse(c.Get("/api/printers/LBX203/commands", s.Cookie())->body),
            json::parse(R"([{"command":"test","text":"test print","job":true}])"));
  // The statuses follow the shown cases. A command the family does not offer gets 400. LBX203's
  // test gets 502 because it has no port to send to. An unknown printer gets 404.
  const struct {
    std::string printer, command;
    int status;
  } cases[] = {
      {"SGW203", "test", 200},  {"SGW203", "status", 200}, {"SGW203", "pitch", 400},
      {"SGW203", "serial", 400}, {"LBX203", "test", 502},  {"LBX203", "status", 400}, {"NOPE", "test", 404},
  };
  for (const auto& k : cases) {
    auto r = c.Post("/api/printers/" + k.printer + "/commands", s.Cookie(), json{{"command", k.command}}.dump(),
                    "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << k.printer << " " << k.command << ": " << r->body;
    // Each success must have written something to the port file; removing the file afterwards
    // makes the next success prove its own write.
    if (k.status == 200) {
      ASSERT_TRUE(fs::exists(port)) << k.command;
      EXPECT_GT(fs::file_size(port), 0u) << k.command;
      fs::remove(port);
    }
  }
}

// Families without a test print of their own: one raw job on the printer's port, made of the test
// print command of its printer database (control characters and values filled in); a database
// without such a command says so, and one that names a value it does not have sends nothing.
TEST_F(ServeTest, TheTestPrintOfAFamilyWithoutOneIsAJobOfItsDatabasesTestPrintCommand) {
  const std::string dat = [] {
    std::ifstream in(kSamples / "TKB300.DAT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // The sample's TestPrint line is located once. `line` runs through its newline, and substr(10,
  // size - 11) drops the 10 characters of "TestPrint=" and the 1 newline, leaving the command
  // text.
  const size_t at = dat.find("TestPrint=");
  ASSERT_NE(at, std::string::npos);
  const std::string line = dat.substr(at, dat.find('\n', at) - at + 1);
  const struct {
    std::string model, testPrint;  // empty: no TestPrint line
    std::string sent;
    int status;
  } cases[] = {
      {"TKB300", line.substr(10, line.size() - 11), "\x1bSELFTEST;", 200},
      {"ONE", "<STX>TEST $(Quantity),$(Darkness)<CR><LF>", "", 200},  // filled in below
      {"NONE", "", "", 400},
      {"BAD", "<STX>TEST $(Nonsense)<CR>", "", 500},
  };
  for (const auto& k : cases) {
    std::string text = dat;
    // Every model is a copy of the sample, differing only in its TestPrint line, which is replaced
    // or, for an empty testPrint, removed along with its newline.
    text.replace(at, line.size(), k.testPrint.empty() ? "" : "TestPrint=" + k.testPrint + "\n");
    std::ofstream(dir_ / "allowed" / (k.model + ".DAT"), std::ios::binary) << text;
    // Companion files are copied under each model's own name; overwrite_existing keeps the copy
    // from throwing if a file of that name already exists.
    for (const char* ext : {".PP0", ".BA0"})
      fs::copy_file(kSamples / ("TKB300" + std::string(ext)), dir_ / "allowed" / (k.model + ext),
                    fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add " + k.model + " --data " +
                         (dir_ / "allowed" / (k.model + ".DAT")).string() + " --port file:" +
                         (dir_ / "ports" / (k.model + ".prn")).string())
                  .status,
              0);
  }
  // ONE's default Darkness is read from the command line's record, so the expected bytes follow
  // the database rather than a fixed number.
  const HostRun record = RunCommand(std::string(HOST_BIN) + " db record --json --file " + (dir_ / "allowed" / "ONE.DAT").string());
  const std::string darkness = std::to_string(json::parse(record.out)["defaults"]["Darkness"].get<int>());
  Served s(Args());
  auto c = s.Client();
  for (const auto& k : cases) {
    const json offered = json::parse(c.Get("/api/printers/" + k.model + "/commands", s.Cookie())->body);
    // All four families offer exactly one command, the test print, even NONE, which marks it
    // unavailable with a reason instead of leaving it out.
    ASSERT_EQ(offered.size(), 1u) << k.model << ": " << offered.dump();
    EXPECT_EQ(offered[0]["command"], "test");
    if (k.model == "NONE")
      EXPECT_NE(offered[0].value("unavailable", "").find("no test print command (TestPrint)"), std::string::npos) << offered.dump();
    else if (k.model == "TKB300")
      EXPECT_EQ(offered[0]["job"], true) << offered.dump();
    auto r = c.Post("/api/printers/" + k.model + "/commands", s.Cookie(), R"({"command":"test"})", "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << k.model << ": " << r->body;
    const fs::path port = dir_ / "ports" / (k.model + ".prn");
    // A port file that was never written reads as an empty string, which is what NONE and BAD must
    // have produced.
    std::ifstream in(port, std::ios::binary);
    const std::string sent((std::istreambuf_iterator<char>(in)), {});
    // For ONE, the expected job is built from the template: <STX> becomes byte 2, $(Quantity)
    // becomes 1, $(Darkness) becomes the database default, and <CR><LF> becomes "\r\n".
    const std::string expected = k.model == "ONE" ? "\x02TEST 1," + darkness + "\r\n" : k.sent;
    EXPECT_EQ(sent, expected) << k.model;
    // A value the database does not have is named in the error, and nothing reaches the port.
    if (k.model == "BAD") EXPECT_NE(r->body.find("Nonsense"), std::string::npos) << r->body;
  }
}

TEST_F(ServeTest, BadRequestsChangeNothingAndTheServerKeepsServing) {
  Served s(Args());
  auto c = s.Client();
  // Every case is an add of a printer, sent with a valid cookie and the right content type, so
  // only the body decides the answer.
  const auto post = [&](const std::string& body) { return c.Post("/api/printers", s.Cookie(), body, "application/json"); };
  const struct {
    // `says` is searched for in the raw reply. A quote inside the JSON error string appears as \"
    // there, hence the escaped quote in the patterns. An empty `says` matches any body.
    std::string body;
    int status;
    std::string says;
  } cases[] = {
      {"{not json", 400, "not a JSON object"},
      {"[1,2]", 400, "not a JSON object"},
      {json{{"name", "X"}}.dump(), 400, "data\\\" must be a non-empty string"},
      {json{{"name", 5}, {"data", "x"}}.dump(), 400, "name\\\" must be a non-empty string"},
      {json{{"name", "X"}, {"data", (dir_ / "elsewhere" / "TKB300.DAT").string()}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / ".." / "elsewhere" / "TKB300.DAT").string()}}.dump(), 403,
       "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / "LINK.DAT").string()}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", "/etc/passwd"}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / "TKB300.DAT").string()}, {"port", "ftp://x"}}.dump(), 400,
       "ftp://x"},
      {json{{"name", "LBX203"}, {"data", (dir_ / "allowed" / "TKB300.DAT").string()}}.dump(), 400, "LBX203"},
      // a file port writes only into a folder given for ports, never into the databases or anywhere else
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / "TKB300.DAT").string()}, {"port", "file:/etc/x.prn"}}.dump(),
       403, "file ports"},
      {json{{"name", "X"},
            {"data", (dir_ / "allowed" / "TKB300.DAT").string()},
            {"port", "file:" + (dir_ / "allowed" / "TKB300.PP0").string()}}
           .dump(),
       403, "file ports"},
      {json{{"name", "X"},
            {"data", (dir_ / "allowed" / "TKB300.DAT").string()},
            {"port", "file:" + (dir_ / "ports" / ".." / "elsewhere" / "x.prn").string()}}
           .dump(),
       403, "file ports"},
      {std::string(70 * 1024, ' '), 413, ""},
  };
  for (const auto& k : cases) {
    auto r = post(k.body);
    ASSERT_TRUE(r) << k.body.substr(0, 80);
    EXPECT_EQ(r->status, k.status) << k.body.substr(0, 80) << ": " << r->body;
    EXPECT_NE(r->body.find(k.says), std::string::npos) << r->body;
  }
  // Asking about, checking or removing an unknown printer is a 404, not an error of the server.
  EXPECT_EQ(c.Get("/api/printers/NOPE/caps", s.Cookie())->status, 404);
  EXPECT_EQ(c.Get("/api/printers/NOPE/check", s.Cookie())->status, 404);
  EXPECT_EQ(c.Delete("/api/printers/NOPE", s.Cookie())->status, 404);
  // None of the refused adds left a printer behind in the store.
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "LBX203\n");
  // After all the bad requests, the server still answers normally.
  EXPECT_EQ(c.Get("/api/printers", s.Cookie())->status, 200);
}

// A printer removed while its job check or sheet is asked for is not found (404), never a failure
// of the server (500).
TEST_F(ServeTest, APrinterRemovedMeanwhileIsNotFound) {
  Served s(Args());
  const std::string add = std::string(HOST_BIN) + " --store " + store_ + " printer add Racy --data " +
                          (dir_ / "allowed" / "TKB300.DAT").string();
  const std::string remove = std::string(HOST_BIN) + " --store " + store_ + " printer remove Racy";
  std::atomic<bool> done{false};
  // A second thread adds and removes "Racy" eight times through the command line. The loop below
  // keeps asking the server about it until that thread is done, so requests land before, during
  // and after each change.
  std::thread changer([&] {
    for (int i = 0; i < 8; ++i) {
      RunCommand(add);
      RunCommand(remove);
    }
    done = true;
  });
  std::set<int> statuses;
  auto c = s.Client();
  while (!done) {
    for (const char* path : {"/api/printers/Racy/check"}) {
      auto r = c.Get(path, s.Cookie());
      ASSERT_TRUE(r);
      statuses.insert(r->status);
      EXPECT_TRUE(r->status == 200 || r->status == 404) << r->status << ": " << r->body;
    }
    auto opened = c.Post("/api/printers/Racy/sheets", s.Cookie(), R"({"sheet":"device"})", "application/json");
    ASSERT_TRUE(opened);
    statuses.insert(opened->status);
    // Opening a sheet on a printer that may just have vanished is only ever 201 or 404; a 500 here
    // fails the test.
    EXPECT_TRUE(opened->status == 201 || opened->status == 404) << opened->status << ": " << opened->body;
    if (opened->status == 201) {
      const std::string id = json::parse(opened->body)["id"];
      // Sheets that did open are cancelled at once, so they do not accumulate across the loop.
      c.Delete(("/api/sheets/" + id).c_str(), s.Cookie());
    }
  }
  changer.join();
  // The race must actually have been hit at least once, or the test would prove nothing about
  // removal.
  EXPECT_TRUE(statuses.count(404)) << "the printer was never seen removed";
}

TEST_F(ServeTest, FiftyClientsAtOnce) {
  Served s(Args());
  std::atomic<int> ok{0};
  std::mutex failedLock;
  std::vector<std::string> failed;  // what each request that failed got
  std::vector<std::thread> clients;
  // 50 threads each make 4 requests, so 200 answers of 200 are expected. (i + n) % 3 spreads them
  // over the check, the list and the page.
  for (int i = 0; i < 50; ++i) {
    clients.emplace_back([&, i] {
      auto c = s.Client();
      c.set_read_timeout(60, 0);
      c.set_write_timeout(60, 0);
      for (int n = 0; n < 4; ++n) {
        const char* path = (i + n) % 3 == 0 ? "/api/printers/LBX203/check" : (i + n) % 3 == 1 ? "/api/printers" : "/";
        auto r = c.Get(path, s.Cookie());
        if (r && r->status == 200) {
          ++ok;
          continue;
        }
        // The lock guards only the list of failures; the success count is atomic.
        const std::lock_guard<std::mutex> hold(failedLock);
        failed.push_back(std::string(path) + ": " +
                         (r ? std::to_string(r->status) + " " + r->body : httplib::to_string(r.error())));
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok.load(), 200) << testing::PrintToString(failed);
}

// A raw connection to the server from `from` (any 127.0.0.0/8 address).
int Connect(int port, const char* from = "127.0.0.1") {
  // Binding to a chosen 127.x source address before connecting lets the test act as separate
  // clients, which the per-address limit tested below tells apart. The zeroed address leaves the
  // local port for the system to pick.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  inet_pton(AF_INET, from, &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  return fd;
}
// MSG_NOSIGNAL makes a send on a connection the server already closed fail with an error instead
// of stopping the test process with SIGPIPE.
void Send(int fd, const std::string& bytes) { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
// What the server sends until it closes the connection (or `seconds` pass).
std::string Received(int fd, int seconds = 15) {
  std::string got;
  char buffer[4096];
  // Reading stops when the server closes the connection (recv returns 0), on an error, or when no
  // byte arrives for `seconds`. The wait restarts after each chunk, so this is not a limit on the
  // total time.
  for (pollfd p{fd, POLLIN, 0}; ::poll(&p, 1, seconds * 1000) > 0;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// The status line of the answer to come.
std::string Status(int fd) {
  std::string got;
  char byte;
  // Reads one byte at a time and stops at 12 bytes, the length of "HTTP/1.1 503", so nothing past
  // the status code is consumed and the connection stays open.
  for (pollfd p{fd, POLLIN, 0}; got.size() < 12 && ::poll(&p, 1, 5000) > 0 && ::recv(fd, &byte, 1, 0) == 1;) got += byte;
  return got;
}

TEST_F(ServeTest, SlowOrOversizedClientsHoldNothingAndTheOthersAreServed) {
  Served s(Args());
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port()) + "\r\n";
  // Cookie and Origin headers for the raw POSTs below; the origin rules also apply to them.
  const std::string cookie = "Cookie: " + s.CookieName() + "=" + s.token() + "\r\nOrigin: " + s.Origin() + "\r\n";
  // 40 clients that start a request and never finish it, one that sends a byte now and then
  std::vector<int> slow;
  // Each of the 40 requests has a request line and a Host header but never the blank line that
  // ends the head, so the server never sees a complete request on them.
  for (int i = 0; i < 40; ++i) {
    slow.push_back(Connect(s.port()));
    ASSERT_GE(slow.back(), 0);
    Send(slow.back(), "GET /api/printers HTTP/1.1\r\n" + host);
  }
  // a person's request is answered meanwhile (the old server waited for its 32 workers)
  auto c = s.Client();
  // The 3-second read limit makes this request fail if the 40 unfinished connections hold up the
  // server.
  c.set_read_timeout(3, 0);
  auto listed = c.Get("/api/printers", s.Cookie());
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);

  // one address holds at most 64 connections (the next is told so); another address is still served
  const std::string ask = "GET /api/info HTTP/1.1\r\n" + host + "Cookie: " + s.CookieName() + "=" + s.token() + "\r\n\r\n";
  std::vector<int> more;
  std::string status;
  // Connections are opened until one is told 503. With 40 slow ones already held and a limit of
  // 64, the 25th extra one should be refused: 40 + 25 = 65 connections, within the bound of 70
  // checked next.
  while (status != "HTTP/1.1 503" && more.size() < 80) {
    more.push_back(Connect(s.port()));
    Send(more.back(), ask);
    status = Status(more.back());
  }
  EXPECT_EQ(status, "HTTP/1.1 503");
  EXPECT_LE(slow.size() + more.size(), 70u);
  // A different loopback address is not affected by the first address's limit and is answered
  // normally.
  const int other = Connect(s.port(), "127.0.0.2");
  ASSERT_GE(other, 0);
  Send(other, "GET /api/printers HTTP/1.1\r\n" + host + "Cookie: " + s.CookieName() + "=" + s.token() + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(Received(other, 5).substr(0, 12), "HTTP/1.1 200");
  ::close(other);

  // bodies are bounded whatever their encoding, before they are read
  const std::string data = (dir_ / "allowed" / "TKB300.DAT").string();
  const std::string add = json{{"name", "Chunked"}, {"data", data}}.dump();
  std::string bigChunks;
  // 70 chunks of hex 400 (1024) bytes make 70 KiB, the same size that is refused as a plain body
  // above, so chunked encoding must meet the same limit.
  for (int i = 0; i < 70; ++i) bigChunks += "400\r\n" + std::string(1024, ' ') + "\r\n";
  const struct {
    std::string request;
    std::string status;
  } cases[] = {
      {"POST /api/printers HTTP/1.1\r\n" + host + cookie + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
           bigChunks,
       "413"},
      {"POST /api/printers HTTP/1.1\r\n" + host + cookie + "Content-Type: application/json\r\nContent-Length: 200000000\r\n\r\n",
       "413"},
      {"POST /api/printers HTTP/1.1\r\n" + host + cookie +
           "Content-Type: application/json\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       "400"},
      {"GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(20000, 'x') + "\r\n\r\n", "431"},
      {"POST /api/printers HTTP/1.1\r\n" + host + cookie + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
           [&] {
             char size[16];
             // The chunk size is written in hex: the first chunk holds all but the last 5 bytes of
             // the JSON, and the second chunk holds those 5.
             std::snprintf(size, sizeof size, "%zx", add.size() - 5);
             return std::string(size) + "\r\n" + add.substr(0, add.size() - 5) + "\r\n5\r\n" + add.substr(add.size() - 5) +
                    "\r\n0\r\n\r\n";
           }(),
       "201"},
  };
  for (const auto& k : cases) {
    const int fd = Connect(s.port(), "127.0.0.4");
    Send(fd, k.request);
    const std::string answer = Received(fd, 5);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + k.status) << k.request.substr(0, 120) << "\n" << answer;
    ::close(fd);
  }
  // Of these requests only the split chunked add created a printer.
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "Chunked\nLBX203\n");

  // a head that does not arrive whole in time is refused, however the bytes trickle
  const int trickle = Connect(s.port(), "127.0.0.3");
  Send(trickle, "G");
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::send(trickle, "E", 1, MSG_NOSIGNAL);
  }
  EXPECT_EQ(Received(trickle, 10).substr(0, 12), "HTTP/1.1 408");
  // The first slow connection, opened earliest, must have been given 408 as well by now.
  EXPECT_EQ(Received(slow.front(), 10).substr(0, 12), "HTTP/1.1 408");
  for (int fd : slow) ::close(fd);
  for (int fd : more) ::close(fd);
  ::close(trickle);
}

TEST_F(ServeTest, ListeningBeyondLoopbackWarnsAndBadAddressesAreRefused) {
  {
    // Listening on every interface is allowed but warned about on standard error; the block ends
    // the server before the refusal checks.
    Served s(Args("0.0.0.0:0"));
    ASSERT_GT(s.port(), 0) << s.firstLine();
    EXPECT_NE(s.StderrLine().find("anyone who can reach"), std::string::npos);
  }
  // A missing port, a port beyond 65535 and a non-numeric port are each refused with status 1 and
  // a message naming --listen.
  for (const char* listen : {"127.0.0.1", "127.0.0.1:70000", "127.0.0.1:x"}) {
    const HostRun r = RunCommand(std::string(HOST_BIN) + " " + Args(listen));
    EXPECT_EQ(r.status, 1) << listen;
    EXPECT_NE(r.err.find("--listen"), std::string::npos) << r.err;
  }
  // An --allow folder that does not exist is refused at start.
  const HostRun r = RunCommand(std::string(HOST_BIN) + " --store " + store_ + " serve --listen 127.0.0.1:0 --allow " +
                               (dir_ / "missing").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--allow"), std::string::npos) << r.err;
}


// ---- the sheets in the browser: the same requests a page makes ----

// A sheet opened over the server's interface, with the state it shows.
struct Sheet {
  std::string id;
  // The last state the server returned for this sheet; its "serial" and "view" drive the next
  // action.
  json state;
};

// Returns a Sheet with an empty id when the open is refused or unanswered; callers check the id
// before using it.
Sheet OpenSheet(const Served& s, const std::string& body = R"({"sheet":"document"})",
                const std::string& printer = "LBX203") {
  auto c = s.Client();
  auto r = c.Post("/api/printers/" + printer + "/sheets", s.Cookie(), body, "application/json");
  Sheet sheet;
  if (r && r->status == 201) {
    sheet.state = json::parse(r->body);
    sheet.id = sheet.state["id"];
  }
  return sheet;
}

// Posts an action on the dialog shown (the sheet, or the dialog on top); the reply's status and body.
std::pair<int, json> Act(const Served& s, Sheet& sheet, const json& action, const std::string& dialog = "") {
  const json& view = sheet.state["view"];
  // When no dialog is given, the action targets whatever is on top: the sheet's handle if the view
  // is the sheet, otherwise the shown dialog's handle.
  const std::string on = !dialog.empty() ? dialog
                         : view["kind"] == "sheet" ? view["sheet"]["handle"].get<std::string>()
                                                   : view["dialog"]["handle"].get<std::string>();
  // The serial comes from the last state seen; the server refuses a stale one with 409.
  auto r = s.Client().Post("/api/sheets/" + sheet.id + "/actions", s.Cookie(),
                           json{{"serial", sheet.state["serial"]}, {"dialog", on}, {"action", action}}.dump(),
                           "application/json");
  if (!r) return {0, json()};
  // Parsed without exceptions, so an error body that is not JSON gives a discarded value instead
  // of ending the test.
  json body = json::parse(r->body, nullptr, false);
  // The state is replaced only on success, so a refused action leaves the earlier state, and its
  // serial, for the next call.
  if (r->status == 200) sheet.state = body;
  return {r->status, body};
}

const json* Option(const json& state, int id) {
  // Searches only the sheet's own options; it returns nullptr if the id is absent or the view is
  // not the sheet.
  for (const auto& o : state["view"]["sheet"]["options"])
    if (o["id"] == id) return &o;
  return nullptr;
}

std::string StoredDevMode(const std::string& store) {
  // Always asks about LBX203; the tests look for "device mode: (none)" or "device mode: stored" in
  // the text.
  return RunCommand(std::string(HOST_BIN) + " --store " + store + " printer show LBX203").out;
}

TEST_F(ServeTest, ThePreferencesTakeTheBrowsersActionsAndOkStoresThemAsThePrintersDefaults) {
  Served s(Args());
  Sheet sheet = OpenSheet(s);
  ASSERT_FALSE(sheet.id.empty());
  ASSERT_EQ(sheet.state["view"]["kind"], "sheet") << sheet.state.dump();
  // it opens on the About page; the settings are on the first
  ASSERT_EQ(Act(s, sheet, {{"kind", "page"}, {"index", 0}}).first, 200);
  ASSERT_NE(Option(sheet.state, 120), nullptr) << sheet.state.dump();
  // Selection 7 of option 120 is what later comes back as Quantity 7 in the stored default device
  // mode.
  ASSERT_EQ(Act(s, sheet, {{"kind", "item"}, {"id", 120}, {"index", 7}}).first, 200);
  EXPECT_EQ((*Option(sheet.state, 120))["sel"], 7);

  // a button's dialog is shown on top of the sheet, with its controls, and goes away again
  ASSERT_EQ(Act(s, sheet, {{"kind", "push"}, {"id", 111}}).first, 200);
  ASSERT_EQ(sheet.state["view"]["kind"], "dialog") << sheet.state.dump();
  EXPECT_EQ(sheet.state["view"]["dialog"]["english"], 218);
  EXPECT_GT(sheet.state["view"]["dialog"]["controls"].size(), 5u);
  EXPECT_GT(sheet.state["view"]["dialog"]["width"], 100);
  ASSERT_EQ(Act(s, sheet, {{"kind", "click"}, {"id", 2}}).first, 200);
  ASSERT_EQ(sheet.state["view"]["kind"], "sheet");

  // Nothing is stored before OK, even after the option change and the dialog.
  EXPECT_NE(StoredDevMode(store_).find("device mode: (none)"), std::string::npos);
  ASSERT_EQ(Act(s, sheet, {{"kind", "ok"}}).first, 200);
  EXPECT_EQ(sheet.state["state"], "ended");
  EXPECT_EQ(sheet.state["end"], json({{"result", "ok"}, {"stored", true}}));
  EXPECT_EQ(sheet.state["notices"], json::array());  // the help file closing is no news to the person
  // the answer that ended it was its last: the sheet and its memory are gone at once
  EXPECT_EQ(s.Client().Get("/api/sheets/" + sheet.id, s.Cookie())->status, 404);
  EXPECT_NE(StoredDevMode(store_).find("device mode: stored"), std::string::npos);
  const std::string file = (dir_ / "default.dm").string();
  // The stored default is written to a file and shown as JSON, so the check reads what OK actually
  // stored.
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " devmode default LBX203 --out " + file).status, 0);
  const HostRun shown = RunCommand(std::string(HOST_BIN) + " devmode show " + file + " --json");
  EXPECT_EQ(json::parse(shown.out)["private"]["Quantity"], 7) << shown.out;

  // the printer properties: the Device page and the About page, which they open on
  Sheet device = OpenSheet(s, R"({"sheet":"device","lang":"de"})");
  ASSERT_FALSE(device.id.empty());
  const json& frame = device.state["view"]["sheet"];
  EXPECT_EQ(frame["pages"].size(), 2u) << frame.dump();
  EXPECT_EQ(frame["page"], 1);
  EXPECT_EQ(frame["buttons"][1]["text"], "Abbrechen");
  ASSERT_EQ(Act(s, device, {{"kind", "ok"}}).first, 200);
  EXPECT_EQ(device.state["end"]["result"], "ok");
}

TEST_F(ServeTest, SheetRequestsThatDoNotFitAreRefusedAndChangeNothing) {
  Served s(Args());
  auto c = s.Client();
  // Each refused open states whether the cookie is sent and which status is due. The body or
  // printer alone decides the rest: bad JSON, an unknown or non-string sheet, an unknown language,
  // a device mode file outside the allowed folders, or a device mode given to the device sheet.
  const struct {
    std::string path, body;
    bool token;
    int status;
  } opens[] = {
      {"/api/printers/LBX203/sheets", "{}", false, 403},
      {"/api/printers/NOPE/sheets", "{}", true, 404},
      {"/api/printers/LBX203/sheets", "{bad", true, 400},
      {"/api/printers/LBX203/sheets", R"({"sheet":"kitchen"})", true, 400},
      {"/api/printers/LBX203/sheets", R"({"sheet":5})", true, 400},
      {"/api/printers/LBX203/sheets", R"({"lang":"xx"})", true, 400},
      {"/api/printers/LBX203/sheets", R"({"devmode":"/etc/passwd"})", true, 403},
      {"/api/printers/LBX203/sheets", R"({"sheet":"device","devmode":"x"})", true, 400},
  };
  for (const auto& o : opens) {
    auto r = c.Post(o.path, o.token ? s.Cookie() : httplib::Headers{}, o.body, "application/json");
    ASSERT_TRUE(r) << o.body;
    EXPECT_EQ(r->status, o.status) << o.path << " " << o.body << ": " << r->body;
    // Every refusal, whatever its status, is a JSON object with an "error" member.
    EXPECT_TRUE(json::parse(r->body).contains("error")) << r->body;
  }

  // a device mode file from an allowed folder starts the preferences
  const std::string start = (dir_ / "allowed" / "start.dm").string();
  // A device mode file written inside an allowed folder is accepted as the starting point of the
  // document sheet.
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " devmode default LBX203 --out " + start).status, 0);
  Sheet fromFile = OpenSheet(s, json{{"devmode", start}}.dump());
  ASSERT_FALSE(fromFile.id.empty());
  EXPECT_EQ(c.Delete("/api/sheets/" + fromFile.id, s.Cookie())->status, 200);

  Sheet sheet = OpenSheet(s);
  ASSERT_FALSE(sheet.id.empty());
  const std::string handle = sheet.state["view"]["sheet"]["handle"];
  const auto post = [&](const std::string& body) {
    return c.Post("/api/sheets/" + sheet.id + "/actions", s.Cookie(), body, "application/json");
  };
  const json serial = sheet.state["serial"];
  // Every action is posted against one sheet with the same serial. Each is refused, and `says`
  // names the part of the request that caused it.
  const struct {
    std::string body;
    int status;
    std::string says;
  } acts[] = {
      {"{oops", 400, "not JSON"},
      {json{{"dialog", handle}, {"action", {{"kind", "ok"}}}}.dump(), 400, "serial"},
      {json{{"serial", serial.get<int>() + 5}, {"dialog", handle}, {"action", {{"kind", "ok"}}}}.dump(), 409, "stale"},
      {json{{"serial", serial}, {"dialog", "12345"}, {"action", {{"kind", "ok"}}}}.dump(), 409, "not shown"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "click"}, {"id", 9999}}}}.dump(), 409, "no control"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "item"}, {"id", 250}}}}.dump(), 409, "no option item"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "page"}, {"index", 9}}}}.dump(), 409, "no page"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "explode"}}}}.dump(), 400, "unknown action"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "item"}, {"id", "120"}}}}.dump(), 400, "whole number"},
      {json{{"serial", serial}, {"answer", "yes"}}.dump(), 400, "dialog"},
      {json{{"serial", serial}, {"dialog", handle}, {"actions", json::array()}}.dump(), 400, "actions"},
      {json{{"serial", serial}, {"dialog", handle}, {"actions", std::vector<json>(9, {{"kind", "apply"}})}}.dump(), 400,
       "actions"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "item"}, {"id", 115}, {"text", "A\r\n[PAPER1]"}}}}.dump(),
       400, "line breaks"},
      {json{{"serial", serial}, {"dialog", handle}, {"action", {{"kind", "item"}, {"id", 115}, {"text", std::string("A\0B", 3)}}}}.dump(),
       400, "NUL"},
      {std::string(70 * 1024, ' '), 413, ""},
  };
  for (const auto& a : acts) {
    auto r = post(a.body);
    ASSERT_TRUE(r) << a.body.substr(0, 80);
    EXPECT_EQ(r->status, a.status) << a.body.substr(0, 80) << ": " << r->body;
    EXPECT_NE(r->body.find(a.says), std::string::npos) << r->body;
  }
  // A well-formed id that names no sheet is 404; the right id without the cookie is 403.
  EXPECT_EQ(c.Get("/api/sheets/" + std::string(32, 'f'), s.Cookie())->status, 404);
  EXPECT_EQ(c.Get("/api/sheets/" + sheet.id)->status, 403);
  auto still = json::parse(c.Get("/api/sheets/" + sheet.id, s.Cookie())->body);
  // The serial is unchanged, so none of the refused requests counted as an action.
  EXPECT_EQ(still["serial"], serial);  // nothing was done
  auto cancelled = c.Delete("/api/sheets/" + sheet.id, s.Cookie());
  ASSERT_TRUE(cancelled);
  // Deleting an open sheet answers with its ending, cancelled. The sheet is then gone, so a second
  // delete is a 404, and nothing was stored.
  EXPECT_EQ(json::parse(cancelled->body)["end"]["result"], "cancelled");
  EXPECT_EQ(c.Get("/api/sheets/" + sheet.id, s.Cookie())->status, 404);  // gone with its answer
  EXPECT_EQ(c.Delete("/api/sheets/" + sheet.id, s.Cookie())->status, 404);
  EXPECT_NE(StoredDevMode(store_).find("device mode: (none)"), std::string::npos);
}

// The texts of the page a sheet shows (the module's own dialog texts).
std::vector<std::string> OptionNames(const Sheet& sheet) {
  // Texts are kept in control order with empty ones skipped; the languages are compared position
  // by position, so the order matters.
  std::vector<std::string> names;
  for (const auto& c : sheet.state["view"]["sheet"]["pageDialog"]["controls"])
    if (!c["text"].get<std::string>().empty()) names.push_back(c["text"]);
  return names;
}

// The page's language is what its sheets show: Slovak and Lithuanian too, two languages at once,
// and whatever language the printer's Language dialog chose for the driver.
TEST_F(ServeTest, TheSheetSpeaksThePagesLanguageWhateverThePrintersLanguageFileSays) {
  // A second printer, Shop, from the TKB300 data in the allowed folder; the language file written
  // later sits beside its data.
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add Shop --data " +
                       (dir_ / "allowed" / "TKB300.DAT").string())
                .status,
            0);
  Served s(Args());
  auto c = s.Client();
  std::map<std::string, std::vector<std::string>> shown;
  std::map<std::string, Sheet> open;
  // All four sheets stay open at the same time, each in its own language, before any of them is
  // closed.
  for (const char* lang : {"en", "de", "sk", "lt"}) {  // open side by side
    open[lang] = OpenSheet(s, json{{"sheet", "device"}, {"lang", lang}}.dump(), "Shop");
    ASSERT_FALSE(open[lang].id.empty()) << lang;
    ASSERT_EQ(Act(s, open[lang], {{"kind", "page"}, {"index", 0}}).first, 200);
    shown[lang] = OptionNames(open[lang]);
    ASSERT_GT(shown[lang].size(), 2u) << open[lang].state.dump();
  }
  for (const char* lang : {"de", "sk", "lt"}) {  // a set may leave a text or two to English
    size_t translated = 0;
    // A position counts as translated when its text differs from the English one at the same
    // index; more than half must differ.
    for (size_t i = 0; i < shown[lang].size(); ++i) translated += shown[lang][i] != shown["en"][i];
    EXPECT_GT(translated, shown[lang].size() / 2) << lang << " shows English settings";
  }
  EXPECT_NE(shown["sk"], shown["lt"]);
  // every letter survives, the device page's tip too (filled in through the 8-bit calls)
  for (const char* lang : {"sk", "lt"})
    for (const std::string& text : shown[lang]) EXPECT_EQ(text.find('?'), std::string::npos) << lang << ": " << text;
  // Each of the four sheets opened side by side is cancelled.
  for (auto& [lang, sheet] : open) EXPECT_EQ(c.Delete("/api/sheets/" + sheet.id, s.Cookie())->status, 200);

  // German chosen for the printer in its Language dialog: the pages still speak their own language
  std::ofstream(dir_ / "allowed" / "QXLANG.DAT", std::ios::binary).write("\1\0\4\0", 4);
  for (const char* lang : {"en", "sk", "lt"}) {
    Sheet again = OpenSheet(s, json{{"sheet", "device"}, {"lang", lang}}.dump(), "Shop");
    ASSERT_FALSE(again.id.empty()) << lang;
    ASSERT_EQ(Act(s, again, {{"kind", "page"}, {"index", 0}}).first, 200);
    EXPECT_EQ(OptionNames(again), shown[lang]) << lang;
    EXPECT_EQ(c.Delete("/api/sheets/" + again.id, s.Cookie())->status, 200);
  }
}

TEST_F(ServeTest, AnIdleSheetIsCancelledAndTwoSheetsDoNotSeeEachOther) {
  // A one-second session timeout. The 2.5-second sleep below is well past it for both sheets.
  Served s(Args() + " --session-timeout 1");
  Sheet first = OpenSheet(s), second = OpenSheet(s);
  ASSERT_FALSE(first.id.empty());
  ASSERT_FALSE(second.id.empty());
  EXPECT_NE(first.id, second.id);
  // the other sheet's window is not one this sheet shows
  const std::string theirs = first.state["view"]["sheet"]["handle"];
  EXPECT_NE(theirs, second.state["view"]["sheet"]["handle"].get<std::string>());
  // A handle that belongs to the other sheet is "not shown" on this one: 409, and the first sheet
  // is unaffected.
  EXPECT_EQ(Act(s, second, {{"kind", "ok"}}, theirs).first, 409);
  ASSERT_EQ(Act(s, first, {{"kind", "page"}, {"index", 0}}).first, 200);
  // A change is made on the first sheet, yet the timeout still stores nothing.
  ASSERT_EQ(Act(s, first, {{"kind", "item"}, {"id", 120}, {"index", 9}}).first, 200);
  // left alone past the timeout, both end cancelled, store nothing and are gone
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  for (const Sheet* sheet : {&first, &second}) {
    auto r = s.Client().Get("/api/sheets/" + sheet->id, s.Cookie());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404) << r->body;
    // The 404 for a timed-out sheet carries the reason it ended.
    EXPECT_NE(r->body.find("cancelled after waiting too long"), std::string::npos) << r->body;
  }
  EXPECT_NE(StoredDevMode(store_).find("device mode: (none)"), std::string::npos);
}

// Answers a message box or the file dialog shown over the sheet.
std::pair<int, json> Answer(const Served& s, Sheet& sheet, json answer) {
  // Takes the serial from the sheet's current state; success replaces the state, just as in Act,
  // but no dialog handle is sent.
  answer["serial"] = sheet.state["serial"];
  auto r = s.Client().Post("/api/sheets/" + sheet.id + "/actions", s.Cookie(), answer.dump(), "application/json");
  if (!r) return {0, json()};
  json body = json::parse(r->body, nullptr, false);
  if (r->status == 200) sheet.state = body;
  return {r->status, body};
}

TEST_F(ServeTest, TheFileDialogOffersOnlyThePrintersFolderAndMessageBoxesAreAnsweredInThePage) {
  // a printer of its own folder, with the sample memory cards beside its data
  const fs::path folder = dir_ / "allowed" / "cards";
  fs::create_directories(folder);
  // Every LBX203 file, whatever its extension, and every .MMF card from the samples go into the
  // printer's new folder.
  for (const auto& e : fs::directory_iterator(kSamples))
    if (e.path().stem() == "LBX203" || e.path().extension() == ".MMF") fs::copy_file(e.path(), folder / e.path().filename());
  // A card-named link that points out of the folder; it must be neither offered nor accepted.
  fs::create_symlink("/etc/passwd", folder / "PASSWD.MMF");
  // LBX203 is re-added from the new folder, so its dialogs look for files there.
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer remove LBX203").status, 0);
  ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add LBX203 --data " +
                       (folder / "LBX203.DAT").string())
                .status,
            0);
  Served s(Args());
  Sheet sheet = OpenSheet(s);
  ASSERT_FALSE(sheet.id.empty());
  ASSERT_EQ(Act(s, sheet, {{"kind", "page"}, {"index", 0}}).first, 200);
  ASSERT_EQ(Act(s, sheet, {{"kind", "push"}, {"id", 110}}).first, 200);  // the printer memory
  ASSERT_EQ(sheet.state["view"]["dialog"]["english"], 107) << sheet.state.dump();
  ASSERT_EQ(Act(s, sheet, {{"kind", "click"}, {"id", 200}}).first, 200);  // "Memory cards..."
  ASSERT_EQ(Act(s, sheet, {{"kind", "click"}, {"id", 107}}).first, 200);  // install a card
  const json& file = sheet.state["modal"];
  ASSERT_EQ(file["kind"], "file") << sheet.state.dump();
  // Only the two real cards are offered, sorted; the link and the printer's other files are not.
  EXPECT_EQ(file["files"], json::array({"LOGIST.MMF", "RETAIL.MMF"}));  // no link out of the folder
  EXPECT_EQ(file["folder"], folder.string());
  const json serial = sheet.state["serial"];
  // Each choice is refused with 403: a parent path, an absolute path, the link, a file of the
  // wrong kind, and the empty name.
  for (const char* outside : {"../TKB300.DAT", "/etc/passwd", "PASSWD.MMF", "LBX203.DAT", ""})
    EXPECT_EQ(Answer(s, sheet, {{"file", outside}}).first, 403) << outside;
  // An answer for a message box while the file dialog is the open modal is 409, and none of the
  // refused answers moved the serial.
  EXPECT_EQ(Answer(s, sheet, {{"answer", "ok"}}).first, 409);  // no message box is open
  EXPECT_EQ(sheet.state["serial"], serial);

  ASSERT_EQ(Answer(s, sheet, {{"file", "RETAIL.MMF"}}).first, 200);
  // the card is the one already installed there: the organiser asks before it copies it over itself
  json shown = sheet.state;
  ASSERT_EQ(shown["modal"]["kind"], "message") << shown.dump();
  EXPECT_EQ(shown["modal"]["buttons"], json::array({"yes", "no"}));
  // Every message box is answered with its last button, after first checking that "maybe", which
  // no box offers, is refused. The loop ends when no message box is on top.
  while (shown["modal"].is_object() && shown["modal"]["kind"] == "message") {
    EXPECT_FALSE(shown["modal"]["text"].get<std::string>().empty());
    EXPECT_EQ(Answer(s, sheet, {{"answer", "maybe"}}).first, 400);
    const std::string last = shown["modal"]["buttons"].back();  // no, cancel or ok
    ASSERT_EQ(Answer(s, sheet, {{"answer", last}}).first, 200);
    shown = sheet.state;
  }
  EXPECT_EQ(shown["view"]["kind"], "dialog") << shown.dump();
  EXPECT_TRUE(shown["modal"].is_null());

  // help asked for a control comes to the page
  ASSERT_EQ(Act(s, sheet, {{"kind", "help"}, {"id", 105}}).first, 200);
  ASSERT_FALSE(sheet.state["notices"].empty()) << sheet.state.dump();
  EXPECT_EQ(sheet.state["notices"].back()["kind"], "help");
  // Help asked for a control is reported to the page as a notice, marked unavailable because no
  // help file is installed.
  EXPECT_EQ(sheet.state["notices"].back()["available"], false);  // the printer's help file is not installed

  auto cancelled = s.Client().Delete("/api/sheets/" + sheet.id, s.Cookie());
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(json::parse(cancelled->body)["end"]["result"], "cancelled");
  EXPECT_NE(StoredDevMode(store_).find("device mode: (none)"), std::string::npos);
  // what was in the folder is still there, and nothing new
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  EXPECT_EQ(names.count("PASSWD.MMF"), 1u);
  // The card's size equals the sample's, so refusing the overwrite kept the file as it was.
  EXPECT_EQ(fs::file_size(folder / "RETAIL.MMF"), fs::file_size(kSamples / "RETAIL.MMF"));
}

TEST_F(ServeTest, FiftyClientsOnSheetsAtOnce) {
  Served s(Args());
  std::atomic<int> answered{0}, unexpected{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 50; ++i) {
    clients.emplace_back([&, i] {
      auto c = s.Client();
      c.set_read_timeout(60, 0);
      // Clients with i % 7 == 0 (0, 7, ..., 49, eight of them) send bad JSON and must get 400. The
      // others may also be turned away with 503 when too many sheets are open.
      auto opened = c.Post("/api/printers/LBX203/sheets", s.Cookie(), i % 7 == 0 ? "{bad" : "{}", "application/json");
      if (!opened) {
        ADD_FAILURE() << "no answer to opening a sheet: " << httplib::to_string(opened.error());
        return;
      }
      ++answered;
      if (opened->status != 201) {
        // refused: malformed, or too many sheets open at once
        if (opened->status != 400 && opened->status != 503) ++unexpected;
        return;
      }
      const std::string id = json::parse(opened->body)["id"];
      const auto expect = [&](const httplib::Result& r, int status, const char* what) {
        if (r && r->status == status) return;
        ++unexpected;
        ADD_FAILURE() << what << ": " << (r ? std::to_string(r->status) + " " + r->body : "no answer");
      };
      // Serial 0 with dialog "1" cannot match the sheet's state, so it must be refused with 409
      // and not applied.
      expect(c.Post("/api/sheets/" + id + "/actions", s.Cookie(), R"({"serial":0,"dialog":"1","action":{"kind":"ok"}})",
                    "application/json"),
             409, "stale action");
      expect(c.Get("/api/sheets/" + id, s.Cookie()), 200, "state");
      expect(c.Delete("/api/sheets/" + id, s.Cookie()), 200, "cancel");
    });
  }
  for (auto& t : clients) t.join();
  // Every one of the 50 clients got some answer to its open; none was dropped.
  EXPECT_EQ(answered.load(), 50);
  EXPECT_EQ(unexpected.load(), 0);
  auto after = s.Client().Get("/api/printers", s.Cookie());
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  // No sheet was completed with OK, so nothing was stored for LBX203.
  EXPECT_NE(StoredDevMode(store_).find("device mode: (none)"), std::string::npos);
}

}  // namespace
