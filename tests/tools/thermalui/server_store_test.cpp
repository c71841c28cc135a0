// Hosts and servers sharing one spooler store on a PostgreSQL server, as a fleet does: two
// `thermalui serve` on one database see each other's changes, two saves of one
// printer at once lose nothing, and a database that goes away in the middle of a save leaves
// nothing half-written, says so on one line, and is used again once it is back.
// Run through scripts/with-postgres.sh, which starts the server (the ServerStore entries of ctest).
#include <libpq-fe.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "host_run.h"
#include "served.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";
constexpr const char* kPassword = "not-to-be-shown";

class ServerStore : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* store = std::getenv("THERMALUI_TEST_STORE");
    ASSERT_NE(store, nullptr) << "run through scripts/with-postgres.sh, which starts the database server";
    server_ = store;
    // The same address with a password, which no message or page may show.
    uri_ = server_;
    uri_.insert(uri_.find('@'), std::string(":") + kPassword);
    dir_ = fs::temp_directory_path() / ("thermalui-server-store-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "printers");  // the printer database folder the servers share
    fs::create_directories(dir_ / "ports");
    for (const auto& f : fs::directory_iterator(kSamples))
      if (f.path().stem() == "LBX203") fs::copy_file(f.path(), dir_ / "printers" / f.path().filename());
    ASSERT_EQ(Host("printer list").status, 0);  // creates the tables
    PGconn* c = PQconnectdb(server_.c_str());
    PGresult* r = PQexec(c, "TRUNCATE printer_values, printers, jobs; DELETE FROM forms WHERE flags <> 1");
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    const HostRun added = Host("printer add LBX203 --data " + (dir_ / "printers/LBX203.DAT").string());
    ASSERT_EQ(added.status, 0) << added.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  HostRun Host(const std::string& args) const {
    return RunCommand(std::string(HOST_BIN) + " --store '" + uri_ + "' " + args);
  }
  std::string ServeArgs() const {
    return "--store '" + uri_ + "' serve --listen 127.0.0.1:0 --allow " + (dir_ / "printers").string() +
           " --port-folder " + (dir_ / "ports").string();
  }
  // The stored default settings of LBX203, as the command line shows them.
  std::string Defaults() const {
    const std::string file = (dir_ / "default.dm").string();
    if (Host("devmode default LBX203 --out " + file).status != 0) return "";
    return RunCommand(std::string(HOST_BIN) + " devmode show " + file + " --json").out;
  }
  std::string server_, uri_;
  fs::path dir_;
};

struct Sheet {
  std::string id;
  json state;
};

Sheet OpenSheet(const Served& s) {
  auto r = s.Client().Post("/api/printers/LBX203/sheets", s.Cookie(), R"({"sheet":"document"})", "application/json");
  Sheet sheet;
  if (r && r->status == 201) {
    sheet.state = json::parse(r->body);
    sheet.id = sheet.state["id"];
  }
  return sheet;
}

// Posts an action on the dialog shown (the sheet, or the dialog on top); the reply's status.
int Act(const Served& s, Sheet& sheet, const json& action) {
  const json& view = sheet.state["view"];
  const std::string on = view["kind"] == "sheet" ? view["sheet"]["handle"].get<std::string>()
                                                 : view["dialog"]["handle"].get<std::string>();
  auto r = s.Client().Post("/api/sheets/" + sheet.id + "/actions", s.Cookie(),
                           json{{"serial", sheet.state["serial"]}, {"dialog", on}, {"action", action}}.dump(),
                           "application/json");
  if (!r) return 0;
  if (r->status == 200) sheet.state = json::parse(r->body);
  return r->status;
}

int Selected(const json& state, int id) {
  for (const auto& o : state["view"]["sheet"]["options"])
    if (o["id"] == id) return o.value("sel", -1);
  return -1;
}

// A printing preferences sheet on LBX203 with its first option list (the label count) at `index`.
Sheet ChangedSheet(const Served& s, int index) {
  Sheet sheet = OpenSheet(s);
  if (sheet.id.empty() || Act(s, sheet, {{"kind", "page"}, {"index", 0}}) != 200 ||
      Act(s, sheet, {{"kind", "item"}, {"id", 120}, {"index", index}}) != 200)
    return {};
  return sheet;
}

json Get(const Served& s, const std::string& path) {
  auto r = s.Client().Get(path, s.Cookie());
  return r && r->status == 200 ? json::parse(r->body) : json();
}

// Asks until `seen` holds: another server hears of a change when the database's notification
// reaches it, which may be just after the change's own answer (a second at most here; the
// benchmark measures how long it takes).
template <typename Seen>
bool Eventually(Seen seen) {
  for (int i = 0; i < 100; ++i) {
    if (seen()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

bool Lists(const json& printers, const std::string& name) {
  for (const auto& p : printers)
    if (p["name"] == name) return true;
  return false;
}

TEST_F(ServerStore, TwoServersOnOneDatabaseSeeEachOthersChangesAtTheNextRequest) {
  Served a(ServeArgs()), b(ServeArgs());
  ASSERT_GT(a.port(), 0) << a.firstLine() << a.StderrLine();
  ASSERT_GT(b.port(), 0) << b.firstLine() << b.StderrLine();
  // the page shows the server, never the password
  EXPECT_EQ(Get(b, "/api/info")["store"], "thermalui@" + server_.substr(server_.find('@') + 1));
  // b has answered about the printer before: what it keeps must follow a's changes
  const json papers = Get(b, "/api/printers/LBX203/caps")["papernames"]["entries"];
  ASSERT_FALSE(papers.empty());
  ASSERT_FALSE(Lists(Get(b, "/api/printers"), "Labels"));

  // a printer added through a
  auto added = a.Client().Post(
      "/api/printers", a.Cookie(),
      json{{"name", "Labels"}, {"data", (dir_ / "printers/LBX203.DAT").string()}}.dump(), "application/json");
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 201) << added->body;
  EXPECT_TRUE(Lists(Get(b, "/api/printers"), "Labels"));

  // the printer's defaults changed through a
  Sheet first = ChangedSheet(b, 0);
  ASSERT_FALSE(first.id.empty());
  const int before = Selected(first.state, 120);
  ASSERT_EQ(Act(b, first, {{"kind", "cancel"}}), 200);
  Sheet sheet = ChangedSheet(a, before == 7 ? 6 : 7);
  ASSERT_FALSE(sheet.id.empty());
  ASSERT_EQ(Act(a, sheet, {{"kind", "ok"}}), 200);
  ASSERT_EQ(sheet.state["end"], json({{"result", "ok"}, {"stored", true}})) << sheet.state.dump();
  EXPECT_TRUE(Eventually([&] {
    Sheet seen = OpenSheet(b);
    const bool changed = Act(b, seen, {{"kind", "page"}, {"index", 0}}) == 200 &&
                         Selected(seen.state, 120) == (before == 7 ? 6 : 7);
    Act(b, seen, {{"kind", "cancel"}});
    return changed;
  }));

  // a stock added through a's stocks dialog (its forms in the database, its list in the shared folder)
  Sheet stocks = OpenSheet(a);
  for (const json& step : {json{{"kind", "page"}, {"index", 0}}, json{{"kind", "push"}, {"id", 114}}, json{{"kind", "click"}, {"id", 101}},
                           json{{"kind", "type"}, {"id", 1101}, {"text", "Tiny 20 x 10"}},
                           json{{"kind", "type"}, {"id", 108}, {"text", "2"}},
                           json{{"kind", "type"}, {"id", 109}, {"text", "1"}}, json{{"kind", "click"}, {"id", 1}},
                           json{{"kind", "click"}, {"id", 1}}, json{{"kind", "ok"}}})
    ASSERT_EQ(Act(a, stocks, step), 200) << step.dump() << stocks.state.dump();
  ASSERT_EQ(stocks.state["end"]["stored"], true) << stocks.state.dump();
  EXPECT_TRUE(Eventually([&] {
    return Get(b, "/api/printers/LBX203/caps")["papernames"]["entries"].dump().find("Tiny 20 x 10") !=
           std::string::npos;
  }));
}

// Both read the printer's defaults before either stores them; both store at once: one is stored,
// the other is told that someone else changed the settings, and stores nothing.
TEST_F(ServerStore, TwoHostsSavingOnePrinterAtOnceLoseNothing) {
  Served a(ServeArgs()), b(ServeArgs());
  Sheet mine = ChangedSheet(a, 5), theirs = ChangedSheet(b, 6);
  ASSERT_FALSE(mine.id.empty());
  ASSERT_FALSE(theirs.id.empty());
  std::thread other([&] { Act(b, theirs, {{"kind", "ok"}}); });
  Act(a, mine, {{"kind", "ok"}});
  other.join();
  const json& x = mine.state["end"];
  const json& y = theirs.state["end"];
  ASSERT_TRUE(x.contains("stored") && y.contains("stored")) << x.dump() << y.dump();
  ASSERT_NE(x["stored"], y["stored"]) << x.dump() << y.dump();
  const json& refused = x["stored"] == true ? y : x;
  EXPECT_EQ(refused["changedMeanwhile"], true);
  EXPECT_NE(refused["error"].get<std::string>().find("because someone else changed the printer's settings"),
            std::string::npos)
      << refused.dump();
  // the stored defaults are the winner's, whole (seen by a once the notification of b's save has
  // reached it, when b won)
  const int winner = x["stored"] == true ? 5 : 6;
  int shown = -1;
  EXPECT_TRUE(Eventually([&] {
    Sheet after = OpenSheet(a);
    shown = Act(a, after, {{"kind", "page"}, {"index", 0}}) == 200 ? Selected(after.state, 120) : -1;
    Act(a, after, {{"kind", "cancel"}});
    return shown == winner;
  })) << "shown " << shown << ", stored " << winner;
}

// The save waits for a row another session holds when the database server stops: the save fails
// with one line naming the server, nothing of it is stored, and once the server is back the same
// serve answers again (it connects anew) without being restarted.
TEST_F(ServerStore, ADatabaseStoppedMidSaveLeavesNothingHalfWritten) {
  const char* pgctl = std::getenv("THERMALUI_TEST_PGCTL");
  ASSERT_NE(pgctl, nullptr);
  Served a(ServeArgs());
  ASSERT_GT(a.port(), 0) << a.StderrLine();
  const std::string stored = Defaults();
  Sheet sheet = ChangedSheet(a, 5);
  ASSERT_FALSE(sheet.id.empty());

  PGconn* holder = PQconnectdb(server_.c_str());
  PQclear(PQexec(holder, "BEGIN"));
  PGresult* locked = PQexec(holder, "SELECT 1 FROM printers FOR UPDATE");
  ASSERT_EQ(PQresultStatus(locked), PGRES_TUPLES_OK) << PQerrorMessage(holder);
  PQclear(locked);
  std::thread save([&] { Act(a, sheet, {{"kind", "ok"}}); });
  // until the save waits for the row
  bool waiting = false;
  for (int i = 0; i < 200 && !waiting; ++i) {
    PGresult* r = PQexec(holder,
                         "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND "
                         "application_name = 'thermalui'");
    waiting = PQresultStatus(r) == PGRES_TUPLES_OK && std::string(PQgetvalue(r, 0, 0)) != "0";
    PQclear(r);
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(waiting);
  ASSERT_EQ(std::system((std::string(pgctl) + " stop >/dev/null").c_str()), 0);
  save.join();
  PQfinish(holder);
  const json& end = sheet.state["end"];
  EXPECT_EQ(end["stored"], false) << sheet.state.dump();
  const std::string error = end.value("error", "");
  const std::string where = server_.substr(server_.find('@') + 1);
  EXPECT_NE(error.find(where), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(error.find(kPassword), std::string::npos) << error;

  // while it is gone: one clear line, and no password
  const HostRun gone = Host("printer list");
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("thermalui: spooler store thermalui@" + where + ": cannot connect: "), std::string::npos)
      << gone.err;
  EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;
  EXPECT_EQ(gone.err.find(kPassword), std::string::npos) << gone.err;

  ASSERT_EQ(std::system((std::string(pgctl) + " start >/dev/null").c_str()), 0);
  EXPECT_EQ(Defaults(), stored);  // nothing of the save
  EXPECT_TRUE(Lists(Get(a, "/api/printers"), "LBX203"));
  Sheet again = ChangedSheet(a, 4);
  ASSERT_FALSE(again.id.empty());
  ASSERT_EQ(Act(a, again, {{"kind", "ok"}}), 200);
  EXPECT_EQ(again.state["end"]["stored"], true) << again.state.dump();
}

}  // namespace
