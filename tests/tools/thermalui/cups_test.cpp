// thermalui ppd and thermalui cups end to end: the built host on the sample printers and on a
// printer with odd stocks (names beyond ASCII and beyond Latin-1, names that repeat or start with
// "Custom", 10,000 stocks, the smallest and the largest label), checked with cupstestppd and read
// back with libcups; then a real cupsd, started here on a loopback port with a configuration of
// its own in a temporary folder, takes the queue and prints a raw job to a listener.
#include <gtest/gtest.h>

#include <cups/ppd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/setup/listener.h"
#include "host_run.h"
#include "served.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";
const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
constexpr int kOddStocks = 10000;

// The odd stocks that come first, each with the keyword its page size must get (written in the
// printer's 8-bit code page, 1252).
struct OddStock {
  const char* cp1252;
  const char* utf8;
  const char* keyword;
};
const OddStock kOdd[] = {
    {"\xC9tiquette \xF8 30 \xD7 20", "Étiquette ø 30 × 20", "Etiquette_o_30_20"},
    {"Gr\xFC\xDF" "e 40", "Grüße 40", "Gruse_40"},
    {"\x80 Preis 50", "€ Preis 50", "Preis_50"},
    {"\x8Cuvre:<tag>", "Œuvre:<tag>", "uvre_tag"},
    {"Custom label", "Custom label", "Stock_Custom_label"},
    {"custom label", "custom label", "Stock_custom_label_2"},
};

// A port on 127.0.0.1 that was free a moment ago.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// A cupsd of the test's own: configuration, spool, cache, state and logs in `dir`, listening on
// 127.0.0.1 only, no file: devices; stopped with the object.
class Cupsd {
 public:
  explicit Cupsd(const fs::path& dir) : dir_(dir), port_(FreePort()) {
    for (const char* sub : {"spool", "cache", "state", "log", "ppd"}) fs::create_directories(dir / sub);
    // the backends run as the scheduler's user: it must reach the spooled files
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const bool root = getuid() == 0;
    std::ofstream(dir / "cupsd.conf") << "Listen 127.0.0.1:" << port_ << "\n"
                                      << "LogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                      << "Printcap " << (dir / "printcap").string() << "\n"
                                      << "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                                      << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow 127.0.0.1\n"
                                      << "  </Limit>\n</Policy>\n";
    std::ofstream(dir / "cups-files.conf")
        << "ServerRoot " << dir.string() << "\nRequestRoot " << (dir / "spool").string() << "\nCacheDir "
        << (dir / "cache").string() << "\nStateDir " << (dir / "state").string() << "\nErrorLog "
        << (dir / "log/error_log").string() << "\nAccessLog " << (dir / "log/access_log").string() << "\nPageLog "
        << (dir / "log/page_log").string() << "\nFileDevice No\n"
        // as root the scheduler hands its jobs to lp; otherwise everything runs as the user
        << (root ? "User lp\nGroup lp\nSystemGroup root\n" : "");
    pid_ = fork();
    if (pid_ == 0) {
      const std::string conf = (dir / "cupsd.conf").string(), files = (dir / "cups-files.conf").string();
      execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
      _exit(127);
    }
    // ready when its port accepts connections (or it has ended)
    for (int i = 0; i < 200 && !Accepts(port_) && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~Cupsd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Cupsd(const Cupsd&) = delete;
  Cupsd& operator=(const Cupsd&) = delete;
  bool ready() const { return pid_ > 0 && Accepts(port_); }
  std::string server() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string log() const { return tu::test::ReadFileBytes(dir_ / "log/error_log"); }

 private:
  fs::path dir_;
  int port_;
  pid_t pid_ = -1;
};

struct Paper {
  std::string name;
  long width, height;
};

class HostCupsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("thermalui-host-cups-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "odd");
    // a copy of the samples: a test adds a stock to one
    fs::copy(kSamples, dir_ / "samples", fs::copy_options::recursive);
    listener_ = std::make_unique<setup_test::Listener>();
    for (const char* model : kModels) {
      const HostRun r = Host(std::string("printer add ") + model + " --data " +
                             (dir_ / "samples" / (std::string(model) + ".DAT")).string() + " --port " + listener_->Port());
      ASSERT_EQ(r.status, 0) << model << ": " << r.err;
    }
    // The odd printer: a sample's database with a papers file of its own.
    fs::copy_file(dir_ / "samples/LBX203.DAT", dir_ / "odd/ODD.DAT");
    std::ofstream papers(dir_ / "odd/ODD.PPR", std::ios::binary);
    int n = 0;
    const auto paper = [&](const std::string& name, long width, long height) {
      papers << "[PAPER" << n << "]\nName=" << name << "\nID=" << n + 1 << "\nDarkness=10\nSpeed=3\nWidth=" << width
             << "\nHeight=" << height << "\nPrintWidth=" << width << "\nPrintHeight=" << height << "\n\n";
      ++n;
    };
    paper("Smallest", 100, 50);     // the printer's MinWidth and MinHeight
    paper("Largest", 1040, 20019);  // its MaxWidth and the longest label it takes
    for (const OddStock& s : kOdd) paper(s.cp1252, 500, 300);
    while (n < kOddStocks) paper("Stock " + std::to_string(n), 200 + n % 800, 100 + n % 900);
    papers.close();
    const HostRun r = Host("printer add Odd --data " + (dir_ / "odd/ODD.DAT").string() + " --port " +
                           listener_->Port());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    listener_.reset();
    fs::remove_all(dir_);
  }

  static HostRun Host(const std::string& args) {
    return RunCommand(std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " " + args);
  }
  static std::vector<std::string> Printers() {
    std::vector<std::string> all(std::begin(kModels), std::end(kModels));
    all.push_back("Odd");
    return all;
  }
  // The paper list as `caps papernames` and `caps papersize` give it.
  static std::vector<Paper> CapsPapers(const std::string& printer) {
    const HostRun names = Host("caps " + printer + " papernames --json");
    const HostRun sizes = Host("caps " + printer + " papersize --json");
    EXPECT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(sizes.status, 0) << sizes.err;
    const auto n = nlohmann::json::parse(names.out)["output"], s = nlohmann::json::parse(sizes.out)["output"];
    std::vector<Paper> out;
    for (size_t i = 0; i < n.size() && i < s.size(); ++i) out.push_back({n[i], s[i][0], s[i][1]});
    return out;
  }
  // `thermalui ppd` of a printer, written to a file (once per printer).
  static fs::path Ppd(const std::string& printer) {
    const fs::path file = dir_ / (printer + ".ppd");
    if (!fs::exists(file)) {
      const HostRun r = Host("ppd " + printer + " --out " + file.string());
      EXPECT_EQ(r.status, 0) << printer << ": " << r.err;
    }
    return file;
  }

  static fs::path dir_;
  static std::unique_ptr<setup_test::Listener> listener_;
};
fs::path HostCupsTest::dir_;
std::unique_ptr<setup_test::Listener> HostCupsTest::listener_;

long Tenths(float points) { return std::lround(points * 254.0 / 72.0); }

TEST_F(HostCupsTest, EveryPpdPassesCupstestppd) {
  for (const std::string& printer : Printers()) {
    const HostRun r = RunCommand("cupstestppd -q " + Ppd(printer).string());
    EXPECT_EQ(r.status, 0) << printer << ":\n" << r.out << r.err;
  }
}

// libcups finds every entry of the driver's paper list, in order, with its name and size, and
// the custom size range of the printer's extents; the defaults are the printer's settings.
TEST_F(HostCupsTest, LibcupsReadsBackWhatTheDriverAnswers) {
  for (const std::string& printer : Printers()) {
    SCOPED_TRACE(printer);
    const std::vector<Paper> papers = CapsPapers(printer);
    ppd_file_t* ppd = ppdOpenFile(Ppd(printer).c_str());
    ASSERT_NE(ppd, nullptr);
    ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
    ASSERT_NE(pageSize, nullptr);
    // libcups adds "Custom" to both for the custom sizes
    ASSERT_EQ(static_cast<size_t>(pageSize->num_choices), papers.size() + 1);
    ASSERT_EQ(static_cast<size_t>(ppd->num_sizes), papers.size() + 1);
    EXPECT_STREQ(pageSize->choices[papers.size()].choice, "Custom");
    for (size_t i = 0; i < papers.size(); ++i) {
      const ppd_choice_t& choice = pageSize->choices[i];
      const ppd_size_t* size = ppdPageSize(ppd, choice.choice);
      ASSERT_NE(size, nullptr) << choice.choice;
      EXPECT_EQ(choice.text, papers[i].name);
      EXPECT_EQ(Tenths(size->width), papers[i].width) << papers[i].name;
      EXPECT_EQ(Tenths(size->length), papers[i].height) << papers[i].name;
      EXPECT_EQ(size->left, 0);
      EXPECT_EQ(Tenths(size->top), papers[i].height);
    }
    const auto extent = [&](const char* cap) {
      return nlohmann::json::parse(Host("caps " + printer + " " + cap + " --json").out)["output"][0];
    };
    const auto min = extent("minextent"), max = extent("maxextent");
    EXPECT_EQ(ppd->variable_sizes, 1);
    EXPECT_EQ(Tenths(ppd->custom_min[0]), min[0].get<long>());
    EXPECT_EQ(Tenths(ppd->custom_min[1]), min[1].get<long>());
    EXPECT_EQ(Tenths(ppd->custom_max[0]), max[0].get<long>());
    EXPECT_EQ(Tenths(ppd->custom_max[1]), max[1].get<long>());

    // the defaults: the printer's default device mode
    const fs::path dm = dir_ / (printer + ".dm");
    ASSERT_EQ(Host("devmode default " + printer + " --out " + dm.string()).status, 0);
    const auto shown = nlohmann::json::parse(Host("devmode show " + dm.string() + " --json").out);
    const int stock = shown["public"]["dmPaperSize"].get<int>() - 256;  // codes 256 + i in list order
    ASSERT_TRUE(stock >= 0 && stock < pageSize->num_choices);
    EXPECT_STREQ(pageSize->defchoice, pageSize->choices[stock].choice);
    ppd_option_t* darkness = ppdFindOption(ppd, "Darkness");
    ppd_option_t* speed = ppdFindOption(ppd, "PrintSpeed");
    ASSERT_NE(darkness, nullptr);
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(darkness->defchoice, std::to_string(shown["private"]["Darkness"].get<int>()));
    const auto dpi = extent("enumresolutions");
    EXPECT_EQ(std::string(ppdFindOption(ppd, "Resolution")->defchoice), std::to_string(dpi[0].get<int>()) + "dpi");
    ppdClose(ppd);
  }
}

// Page size keywords come from the stock's name: the same name gives the same keyword in every
// version, whatever the stock's position.
TEST_F(HostCupsTest, OddStockKeywords) {
  ppd_file_t* ppd = ppdOpenFile(Ppd("Odd").c_str());
  ASSERT_NE(ppd, nullptr);
  ppd_option_t* pageSize = ppdFindOption(ppd, "PageSize");
  ASSERT_NE(pageSize, nullptr);
  EXPECT_STREQ(pageSize->choices[1].choice, "Smallest");
  EXPECT_STREQ(pageSize->choices[2].choice, "Largest");
  for (size_t i = 0; i < std::size(kOdd); ++i) {
    EXPECT_STREQ(pageSize->choices[3 + i].choice, kOdd[i].keyword);
    EXPECT_STREQ(pageSize->choices[3 + i].text, kOdd[i].utf8);
  }
  ppdClose(ppd);
  EXPECT_NE(tu::test::ReadFileBytes(Ppd("Odd")).find("*LanguageEncoding: UTF-8\n"), std::string::npos);
  EXPECT_NE(tu::test::ReadFileBytes(Ppd("LBX203")).find("*LanguageEncoding: ISOLatin1\n"), std::string::npos);
}

TEST_F(HostCupsTest, RefusedWithoutAScheduler) {
  const HostRun r = Host("cups LBX203 --server " + setup_test::RefusingPort().substr(9));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no CUPS scheduler answers at 127.0.0.1:"), std::string::npos) << r.err;
  EXPECT_EQ(Host("cups NoSuchPrinter").status, 1);
}

// A real scheduler takes the queue with the PPD and the printer's port; its defaults are the
// printer's; a raw job arrives unchanged at the printer's socket; after a new stock, running the
// command again brings it to the queue.
TEST_F(HostCupsTest, SchedulerTakesTheQueueAndPrints) {
  ASSERT_TRUE(fs::exists("/usr/sbin/cupsd")) << "cupsd is missing (Debian cups-daemon; scripts/bootstrap.sh)";
  Cupsd cupsd(dir_ / "cupsd");
  ASSERT_TRUE(cupsd.ready()) << cupsd.log();
  const std::string at = " -h " + cupsd.server();

  HostRun r = Host("cups LBX203 --queue Labels --server " + cupsd.server());
  ASSERT_EQ(r.status, 0) << r.err << cupsd.log();
  EXPECT_EQ(r.out, "queue Labels at ipp://" + cupsd.server() + "/printers/Labels: 14 page sizes, device " +
                       listener_->Port() + "\n");
  r = RunCommand("lpoptions" + at + " -p Labels -l");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"PageSize/Media Size: *User_defined Shipping_102_x_152 ", "Resolution/Resolution: *203dpi\n",
                           " 14 *15 16 ", "PrintSpeed/Speed: 2 3 *4 5 6\n",
                           "LabelOrientation/Orientation: *Portrait Landscape RotatedPortrait RotatedLandscape\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  r = RunCommand("lpoptions" + at + " -p Labels");
  EXPECT_NE(r.out.find("device-uri=" + listener_->Port()), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("printer-make-and-model='thermalui LBX203 label printer'"), std::string::npos) << r.out;

  std::string job;
  for (int i = 0; i < 3000; ++i) job += static_cast<char>((i * 7 + i / 256) & 0xFF);
  std::ofstream(dir_ / "job.prn", std::ios::binary) << job;
  r = RunCommand("lp" + at + " -d Labels -o raw " + (dir_ / "job.prn").string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> received = listener_->Wait(1);
  ASSERT_EQ(received.size(), 1u) << cupsd.log();
  EXPECT_EQ(received[0], job);

  // A new stock through the stocks dialog; the queue follows on the next run.
  std::ofstream(dir_ / "steps.txt") << "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"Tiny 20 x 10\"\n"
                                       "type 108 \"2\"\ntype 109 \"1\"\nclick 1\non 114\nclick 1\non sheet\nok\n";
  r = Host("ui LBX203 document --script " + (dir_ / "steps.txt").string());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = Host("cups LBX203 --queue Labels --server " + cupsd.server());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(": 15 page sizes"), std::string::npos) << r.out;
  r = RunCommand("lpoptions" + at + " -p Labels -l");
  EXPECT_NE(r.out.find(" Tiny_20_x_10"), std::string::npos) << r.out;
  fs::remove(dir_ / "LBX203.ppd");  // made again from the new stocks when asked

  // A file: port needs the scheduler's FileDevice setting; this one has none.
  ASSERT_EQ(Host("printer add ToFile --data " + (dir_ / "samples/WDL203.DAT").string() + " --port file:" +
                 (dir_ / "out.prn").string()).status, 0);
  r = Host("cups ToFile --server " + cupsd.server());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("FileDevice Yes"), std::string::npos) << r.err;

  // The page's "Add to CUPS": offered while the scheduler answers, with the queue made or the refusal.
  const std::string serve = "--store " + (dir_ / "spooler.db").string() + " serve --listen 127.0.0.1:0 --cups-server ";
  Served web(serve + cupsd.server());
  ASSERT_GT(web.port(), 0) << web.firstLine();
  auto client = web.Client();
  auto offered = client.Get("/api/cups", web.Cookie());
  ASSERT_TRUE(offered);
  EXPECT_EQ(nlohmann::json::parse(offered->body)["answers"], true) << offered->body;
  auto made = client.Post("/api/printers/PMX600/cups", web.Cookie(), "{}", "application/json");
  ASSERT_TRUE(made);
  ASSERT_EQ(made->status, 200) << made->body;
  const auto queue = nlohmann::json::parse(made->body);
  EXPECT_EQ(queue["queue"], "PMX600");
  EXPECT_EQ(queue["uri"], "ipp://" + cupsd.server() + "/printers/PMX600");
  EXPECT_EQ(queue["device"], listener_->Port());
  EXPECT_EQ(queue["stocks"], CapsPapers("PMX600").size());
  EXPECT_NE(RunCommand("lpstat" + at + " -v PMX600").out.find(listener_->Port()), std::string::npos);
  auto refused = client.Post("/api/printers/ToFile/cups", web.Cookie(), "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_NE(refused->body.find("FileDevice Yes"), std::string::npos) << refused->body;

  Served nowhere(serve + setup_test::RefusingPort().substr(9));
  auto absent = nowhere.Client().Get("/api/cups", nowhere.Cookie());
  ASSERT_TRUE(absent);
  EXPECT_EQ(nlohmann::json::parse(absent->body)["answers"], false) << absent->body;
}

}  // namespace
