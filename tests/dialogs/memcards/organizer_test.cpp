// The memory card organiser as a user meets it: installing through the file-open dialog,
// status from the file times, update, removal, and the refusals of bad input, all on a card
// folder of the test's own; and a process killed in the middle of a card copy.
#include <fcntl.h>
#include <sys/time.h>

#include "database/readers/cards.h"
#include "memcards_test_util.h"
#include "support/kill_loop.h"

namespace {

using memcards_test::CardFolder;
using memcards_test::Items;
using memcards_test::ReadFileBytes;
using memcards_test::Selected;
using memcards_test::Snapshot;
using memcards_test::Text;
using memcards_test::View;
using memcards_test::WinOf;
using memcards_test::WriteFileBytes;
using tu::ui::Script;

class Organizer : public CardFolder {
 protected:
  // Sets a file's last-write time to `seconds` after the epoch.
  static void Touch(const std::string& posix, time_t seconds) {
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, posix.c_str(), times, 0), 0) << posix;
  }
  std::string Elsewhere(const std::string& name) const { return root_ + "/elsewhere/" + name; }
};

constexpr char kCard[] = "; made by hand\r\n[CARD]\r\nCARDSIZE=65536\r\nDescription=Big card\r\n\r\n[FONT0]\r\nDownloaded=1\r\n";
// kCard as installed from `source`.
std::string Installed(const std::string& source) {
  std::string card = kCard;
  return card.insert(card.find("\r\n[FONT0]"), "ORGNAME=" + source + "\r\n");
}

// Installing C:\x\BIG.CARD.MMF makes the card BIG.CARD with ORGNAME = the path as chosen; the
// rest of the file is copied as it stands. Installing it again asks first.
TEST_F(Organizer, InstallCopiesTheCardWithItsSourceAndAsksBeforeReplacing) {
  WriteFileBytes(Elsewhere("BIG.CARD.MMF"), kCard);
  const std::string source = WinOf(Elsewhere("BIG.CARD.MMF"));
  Script script;
  script.On(DLG_ORGANIZE)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"LOGIST", "RETAIL"}));
        EXPECT_FALSE(View(d, IDC_ORG_UPDATE).enabled);
      })
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(source)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"BIG.CARD", "LOGIST", "RETAIL"}));
      })
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(source)
      .AnswerMessageBox(IDNO)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  ASSERT_EQ(script.FileOpens().size(), 2u);
  EXPECT_EQ(script.FileOpens()[0].filter, "Memory card files (*.MMF)|*.MMF|All files (*.*)|*.*");
  EXPECT_EQ(script.FileOpens()[0].flags,
            static_cast<DWORD>(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY));
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Card already exists. Overwrite?");
  EXPECT_EQ(script.MessageBoxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(ReadFileBytes(dir_ + "BIG.CARD.MMF"), Installed(source));
}

// Status from the file times: a card whose source changed shows 227 and Update; after Update it
// is newer than its source again. A card without a source says so.
TEST_F(Organizer, StatusFollowsTheFileTimesAndUpdateCopiesTheSourceAgain) {
  WriteFileBytes(Elsewhere("SHOP.MMF"), kCard);
  Touch(Elsewhere("SHOP.MMF"), 1000000000);
  const std::string source = WinOf(Elsewhere("SHOP.MMF"));
  Script script;
  script.On(DLG_ORGANIZE)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(source)
      .SelectText(IDC_ORG_LIST, "SHOP")
      .Inspect([&](HWND d) {
        EXPECT_EQ(Text(d, IDC_ORG_STATUS), "OK");
        EXPECT_EQ(Text(d, IDC_ORG_LOCATION), source);
        EXPECT_FALSE(View(d, IDC_ORG_UPDATE).enabled);
        // The source changes after the install.
        WriteFileBytes(Elsewhere("SHOP.MMF"), std::string(kCard) + "[FONT1]\r\nDownloaded=1\r\n");
        Touch(dir_ + "SHOP.MMF", 1000000500);
        Touch(Elsewhere("SHOP.MMF"), 1000001000);
      })
      .SelectText(IDC_ORG_LIST, "RETAIL")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, IDC_ORG_STATUS), "Card source missing");
        EXPECT_EQ(Text(d, IDC_ORG_LOCATION), "?");
      })
      .SelectText(IDC_ORG_LIST, "SHOP")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, IDC_ORG_STATUS), "Card source newer than card");
        EXPECT_TRUE(View(d, IDC_ORG_UPDATE).enabled);
      })
      .Click(IDC_ORG_UPDATE)
      .Inspect([&](HWND d) {
        EXPECT_EQ(Text(d, IDC_ORG_STATUS), "Card source newer than card");  // not refreshed until reselected
      })
      .SelectText(IDC_ORG_LIST, "RETAIL")
      .SelectText(IDC_ORG_LIST, "SHOP")
      .Inspect([](HWND d) { EXPECT_EQ(Text(d, IDC_ORG_STATUS), "OK"); })
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  EXPECT_NE(ReadFileBytes(dir_ + "SHOP.MMF").find("[FONT1]"), std::string::npos);
  EXPECT_EQ(GetCardStatus(&data_, " <none>"), CARD_STATUS_NO_CARD);
  EXPECT_EQ(GetCardStatus(&data_, "GONE"), CARD_STATUS_MISSING);
  EXPECT_EQ(GetCardStatus(nullptr, "SHOP"), CARD_STATUS_MISSING);
}

// Update copies over the selected card's own file, whatever its ORGNAME names: another card's
// name, a path out of the card folder, or a source that is itself.
TEST_F(Organizer, UpdateWritesOnlyTheSelectedCard) {
  WriteFileBytes(Elsewhere("OTHER.MMF"), kCard);
  WriteFileBytes(root_ + "/outside.MMF", "untouched");
  const struct {
    std::string orgName;
  } cases[] = {
      {WinOf(Elsewhere("OTHER.MMF"))},          // names another card
      {WinOf(dir_ + "../outside.MMF")},         // leads out of the folder (not a card file there)
      {"Z:" + dir_ + "../elsewhere/OTHER.MMF"},  // forward slashes
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir_ + "MINE.MMF", "[CARD]\r\nCARDSIZE=1\r\nORGNAME=" + c.orgName + "\r\n");
    Touch(dir_ + "MINE.MMF", 1000);
    const auto before = Snapshot(root_);
    Script script;
    script.On(DLG_ORGANIZE).SelectText(IDC_ORG_LIST, "MINE").Click(IDC_ORG_UPDATE);
    if (c.orgName.find("outside") != std::string::npos) script.AnswerMessageBox(IDOK);  // not a card file
    script.Click(IDOK);
    EXPECT_EQ(RunOrganizer(script), IDOK) << c.orgName;
    auto after = Snapshot(root_);
    for (const auto& [path, content] : before) {
      if (path != dir_ + "MINE.MMF") {
        EXPECT_EQ(after[path], content) << path;
      }
    }
    EXPECT_EQ(after.size(), before.size()) << c.orgName;
    if (c.orgName.find("outside") == std::string::npos) {
      EXPECT_EQ(after[dir_ + "MINE.MMF"], Installed(c.orgName));
    }
  }
}

// Installing a card from the card folder itself asks (it is listed), then copies nothing.
TEST_F(Organizer, InstallingACardOverItselfCopiesNothing) {
  Touch(dir_ + "RETAIL.MMF", 1000000000);
  const std::string before = ReadFileBytes(dir_ + "RETAIL.MMF");
  ASSERT_EQ(::symlink((dir_ + "RETAIL.MMF").c_str(), Elsewhere("retail.mmf").c_str()), 0);
  Script script;
  script.On(DLG_ORGANIZE)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(dir_ + "RETAIL.MMF"))
      .AnswerMessageBox(IDYES)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("retail.mmf")))  // the same file under another name and case
      .AnswerMessageBox(IDYES)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  EXPECT_EQ(ReadFileBytes(dir_ + "RETAIL.MMF"), before);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "RETAIL.MMF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

// Removing a card connected to two slots asks 170, then 171 for each; No at the second keeps the
// file and leaves the first slot cleared. Slot names match whatever their case.
TEST_F(Organizer, DeinstallAsksForEachAssignedSlot) {
  SetSlotName(0, "logist");
  SetSlotName(2, "LOGIST");
  SetSlotName(3, "RETAIL");
  Script script;
  script.On(DLG_ORGANIZE)
      .SelectText(IDC_ORG_LIST, "LOGIST")
      .Click(IDC_ORG_DEINSTALL)
      .AnswerMessageBox(IDYES)
      .AnswerMessageBox(IDYES)
      .AnswerMessageBox(IDNO)
      .Inspect([this](HWND d) {
        EXPECT_EQ(SlotName(0), "");
        EXPECT_EQ(SlotName(2), "LOGIST");
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"LOGIST", "RETAIL"}));
      })
      .Click(IDC_ORG_DEINSTALL)
      .AnswerMessageBox(IDYES)
      .AnswerMessageBox(IDYES)
      .Inspect([](HWND d) { EXPECT_EQ(Items(d, IDC_ORG_LIST), std::vector<std::string>{"RETAIL"}); })
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  std::vector<std::string> texts;
  for (const auto& box : script.MessageBoxes()) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Are you sure?", "Card is assigned. Do you still want to delete it?",
                                             "Card is assigned. Do you still want to delete it?", "Are you sure?",
                                             "Card is assigned. Do you still want to delete it?"}));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "LOGIST.MMF"));
  EXPECT_EQ(SlotName(2), "");
  EXPECT_EQ(SlotName(3), "RETAIL");
}

// Card files are found by their extension whatever its case; the one on disk is replaced and
// removed, never a second spelling made beside it.
TEST_F(Organizer, CardExtensionInAnyCase) {
  WriteFileBytes(dir_ + "lower.mmf", "[CARD]\nCARDSIZE=2048\n");
  WriteFileBytes(Elsewhere("LOWER.MMF"), "[CARD]\nCARDSIZE=4096\n");
  Script script;
  script.On(DLG_ORGANIZE)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"LOGIST", "lower", "RETAIL"}));
      })
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("LOWER.MMF")))
      .AnswerMessageBox(IDYES)
      .Inspect([this](HWND) {
        EXPECT_FALSE(std::filesystem::exists(dir_ + "LOWER.MMF"));
        EXPECT_NE(ReadFileBytes(dir_ + "lower.mmf").find("CARDSIZE=4096"), std::string::npos);
        EXPECT_EQ(GetCardStatus(&data_, "lower"), CARD_STATUS_OK);
        // The readers of the printing side find it too.
        SetSlotName(1, "LOWER");
        CHAR path[MAX_PATH];
        const std::string dataFile = WinOf(dir_ + "LBX203.DAT");
        ASSERT_TRUE(datMCPath(&data_.dm, 1, dataFile.c_str(), path, MAX_PATH));
        EXPECT_EQ(std::string(path), WinOf(dir_ + "lower.mmf"));
        SetSlotName(1, "");
      })
      .SelectText(IDC_ORG_LIST, "lower")
      .Click(IDC_ORG_DEINSTALL)
      .AnswerMessageBox(IDYES)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "lower.mmf"));
}

// Bad input is refused with a message naming the file; nothing in the card folder changes.
TEST_F(Organizer, BadSourcesAreRefusedAndNothingIsWritten) {
  const std::string huge = Elsewhere("HUGE.MMF");
  WriteFileBytes(huge, "[CARD]\nCARDSIZE=1\n");
  ASSERT_EQ(truncate(huge.c_str(), 5L * 1024 * 1024), 0);
  WriteFileBytes(Elsewhere("EMPTY.MMF"), "");
  WriteFileBytes(Elsewhere("BINARY.MMF"), std::string("[CARD]\nCARDSIZE=1\n\0\x01\x02", 21));
  WriteFileBytes(Elsewhere("PROSE.MMF"), "This is a letter, not a card.\n[FONT0]\nDownloaded=1\n");
  WriteFileBytes(Elsewhere("x:y.MMF"), kCard);
  WriteFileBytes(Elsewhere(".MMF"), kCard);
  WriteFileBytes(Elsewhere("...MMF"), kCard);
  WriteFileBytes(Elsewhere(" LEADING.MMF"), kCard);
  WriteFileBytes(Elsewhere(std::string(80, 'N') + ".MMF"), kCard);
  WriteFileBytes(Elsewhere("line\nbreak.MMF"), kCard);
  const struct {
    std::string answer, message;
  } cases[] = {
      {WinOf(huge), WinOf(huge) + " is larger than 4096 KB and is not taken as a memory card file."},
      {WinOf(Elsewhere("EMPTY.MMF")), WinOf(Elsewhere("EMPTY.MMF")) + " is not a memory card file"},
      {WinOf(Elsewhere("BINARY.MMF")), WinOf(Elsewhere("BINARY.MMF")) + " is not a memory card file"},
      {WinOf(Elsewhere("PROSE.MMF")), WinOf(Elsewhere("PROSE.MMF")) + " is not a memory card file"},
      {WinOf(Elsewhere("VANISHED.MMF")), WinOf(Elsewhere("VANISHED.MMF")) + " could not be read (error 2)."},
      {"Q:\\nowhere\\CARD.MMF", "Q:\\nowhere\\CARD.MMF could not be read (error 3)."},
      {WinOf(Elsewhere("x:y.MMF")), "\"x:y\" cannot be used as the name of a memory card"},
      {WinOf(Elsewhere(".MMF")), "\"\" cannot be used as the name of a memory card"},
      {WinOf(Elsewhere("...MMF")), "\"..\" cannot be used as the name of a memory card"},
      {WinOf(Elsewhere(" LEADING.MMF")), "\" LEADING\" cannot be used as the name of a memory card"},
      {WinOf(Elsewhere("line\nbreak.MMF")), "\"line\nbreak\" cannot be used as the name of a memory card"},
      {WinOf(Elsewhere(std::string(80, 'N') + ".MMF")), "The card name \"" + std::string(80, 'N') + "\" is longer"},
  };
  const auto before = Snapshot(dir_);
  for (const auto& c : cases) {
    Script script;
    script.On(DLG_ORGANIZE).Click(IDC_ORG_INSTALL).AnswerFile(c.answer).AnswerMessageBox(IDOK).Click(IDOK);
    EXPECT_EQ(RunOrganizer(script), IDOK) << c.answer;
    ASSERT_EQ(script.MessageBoxes().size(), 1u) << c.answer;
    EXPECT_EQ(script.MessageBoxes()[0].text.rfind(c.message, 0), 0u) << script.MessageBoxes()[0].text;
    EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(script.MessageBoxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_EQ(Snapshot(dir_), before) << c.answer;
  }
}

// Names and files a card cannot have: a card whose name the code page (1252 here) cannot keep is
// not listed (it would show as "?????" and be stored so in a slot), and one chosen for install is
// refused with a message; letters the code page has reach their file ("Größe"). A printer whose
// data file has the name of a card file never lists, installs over or deletes its data file.
TEST_F(Organizer, CardNamesOutsideTheCodePageAndTheDataFileAreRefused) {
  WriteFileBytes(dir_ + "Карта.MMF", kCard);
  WriteFileBytes(Elsewhere("Карта.MMF"), kCard);
  WriteFileBytes(Elsewhere("Größe.MMF"), kCard);
  Script script;
  script.On(DLG_ORGANIZE)
      .Inspect([](HWND d) { EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"LOGIST", "RETAIL"})); })
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("Карта.MMF")))
      .AnswerMessageBox(IDOK)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("Größe.MMF")))
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"Größe", "LOGIST", "RETAIL"}));
      })
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text.rfind("The chosen file's name holds letters", 0), 0u)
      << script.MessageBoxes()[0].text;
  EXPECT_NE(ReadFileBytes(dir_ + "Größe.MMF").find("[CARD]"), std::string::npos);

  // The data file named like a card: never listed, never installed over.
  const std::string dataFile = dir_ + "LOGIST.MMF";
  OpenPrinter(WinOf(dataFile));
  const std::string data = ReadFileBytes(dataFile);
  WriteFileBytes(Elsewhere("LOGIST.MMF"), kCard);
  Script clash;
  clash.On(DLG_ORGANIZE)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"Größe", "RETAIL"}));
      })
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("LOGIST.MMF")))
      .AnswerMessageBox(IDOK)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(clash), IDOK);
  ASSERT_EQ(clash.MessageBoxes().size(), 1u);
  EXPECT_EQ(clash.MessageBoxes()[0].text,
            "\"LOGIST\" cannot be used as the name of a memory card: its file would be the printer's data file.");
  EXPECT_EQ(ReadFileBytes(dataFile), data);
}

// A card folder that cannot be written: the install says so and keeps nothing half-written.
TEST_F(Organizer, UnwritableFolderIsReported) {
  WriteFileBytes(Elsewhere("PROC.MMF"), kCard);
  OpenPrinter("Z:\\proc\\LBX203.DAT");
  Script script;
  script.On(DLG_ORGANIZE)
      .Click(IDC_ORG_INSTALL)
      .AnswerFile(WinOf(Elsewhere("PROC.MMF")))
      .AnswerMessageBox(IDOK)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text.rfind("The card could not be written to Z:\\proc\\PROC.MMF (error ", 0), 0u)
      << script.MessageBoxes()[0].text;
  EXPECT_FALSE(std::filesystem::exists("/proc/PROC.MMF"));
}

// ---- A copy killed at any moment leaves the old card or the new one, whole ----

std::string KillCard(char fill) { return "[CARD]\r\nCARDSIZE=4096\r\n[FONT0]\r\nName=" + std::string(150000, fill) + "\r\n"; }

TU_KILL_CHILD(CardCopyKill, Child) {
  const std::string& root = argument;
  std::string error;
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  SpoolerPrinterConfig p;
  p.name = "Kill printer";
  p.driverName = "Thermal test";
  p.dataFile = WinOf(root + "/cards/LBX203.DAT");
  ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
  std::u16string name = u"Kill printer";
  DlgData data{};
  data.signature = DLGDATA_SIGNATURE;
  ASSERT_TRUE(OpenPrinterW(name.data(), &data.hPrinter, nullptr));
  const std::string sources[2] = {WinOf(root + "/a/KILL.MMF"), WinOf(root + "/b/KILL.MMF")};
  ASSERT_TRUE(CopyCard(nullptr, sources[0].c_str(), &data, FALSE));
  tu::test::KillChildReady();
  for (unsigned n = 1;; ++n) CopyCard(nullptr, sources[n % 2].c_str(), &data, FALSE);
}

TEST_F(Organizer, CopyKilledAnywhereLeavesAWholeCard) {
  std::filesystem::create_directories(root_ + "/a");
  std::filesystem::create_directories(root_ + "/b");
  WriteFileBytes(root_ + "/a/KILL.MMF", KillCard('a'));
  WriteFileBytes(root_ + "/b/KILL.MMF", KillCard('b'));
  const std::string old = KillCard('o');
  WriteFileBytes(dir_ + "KILL.MMF", old);
  auto installed = [](char fill, const std::string& source) {
    std::string card = KillCard(fill);
    return card.insert(card.find("[FONT0]"), "ORGNAME=" + source + "\r\n");
  };
  const std::string fromA = installed('a', WinOf(root_ + "/a/KILL.MMF"));
  const std::string fromB = installed('b', WinOf(root_ + "/b/KILL.MMF"));
  int copies = 0;
  const int killed = tu::test::KillDuringWrites("CardCopyKill.Child", root_, 30, [&](int round) {
    const std::string now = ReadFileBytes(dir_ + "KILL.MMF");
    copies += now != old;
    EXPECT_TRUE(now == old || now == fromA || now == fromB) << "round " << round << ": " << now.size() << " bytes";
  });
  EXPECT_EQ(killed, 30);
  EXPECT_GT(copies, 0);
  // Whatever the kills left behind, the list shows the card once.
  Script script;
  script.On(DLG_ORGANIZE)
      .Inspect([](HWND d) { EXPECT_EQ(Items(d, IDC_ORG_LIST), (std::vector<std::string>{"KILL", "LOGIST", "RETAIL"})); })
      .Click(IDOK);
  RunOrganizer(script);
}

}  // namespace
