// Edit sessions: a whole-file save is checked against the version of the file the session read, and
// of several saves at once over the same version exactly one is stored.
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "platform/edits.h"
#include "temp_dir.h"

namespace {

class EditSessions : public TempDirTest {
 protected:
  // Reads the file as the module reads a papers file: opened for reading, then closed.
  void Read(const std::string& name) const {
    HANDLE h = CreateFileA(Win(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool Save(const std::string& name, const std::string& text) const {
    return PlatformWriteFileWholeA(Win(name).c_str(), text.data(), static_cast<DWORD>(text.size())) != FALSE;
  }
  // Someone else's save, on a thread of its own outside any session.
  void SaveElsewhere(const std::string& name, const std::string& text) const {
    std::thread([&] { EXPECT_TRUE(Save(name, text)); }).join();
  }
  void TearDown() override {
    while (PlatformInEditSession()) PlatformEndEditSession();
    PlatformTakeNotStored();
    TempDirTest::TearDown();
  }
};

TEST_F(EditSessions, ASaveOverAFileChangedSinceItWasReadIsRefused) {
  struct Case {
    const char* name;
    bool existsAtRead;     // the file is there when the session reads it
    bool ownSaveFirst;     // the session saves once before the other writer acts
    bool otherSaves;       // someone else saves between the read and the session's save
    bool stored;
  } cases[] = {
      {"unchanged", true, false, false, true},
      {"changed by someone else", true, false, true, false},
      {"made by someone else after it was found missing", false, false, true, false},
      {"changed by someone else after the session's own save", true, true, true, false},
      {"saved twice by the session alone", true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = std::string("papers-") + std::to_string(&c - cases) + ".PPR";
    if (c.existsAtRead) WriteText(file, "[PAPER0]\nName=first\n");
    PlatformBeginEditSession();
    Read(file);
    if (c.ownSaveFirst) {
      ASSERT_TRUE(Save(file, "[PAPER0]\nName=mine, once\n"));
    }
    if (c.otherSaves) SaveElsewhere(file, "[PAPER0]\nName=theirs\n");
    const bool stored = Save(file, "[PAPER0]\nName=mine\n");
    const DWORD error = GetLastError();
    PlatformEndEditSession();
    EXPECT_EQ(stored, c.stored);
    const std::vector<PlatformNotStored> notes = PlatformTakeNotStored();
    if (c.stored) {
      EXPECT_EQ(ReadText(file), "[PAPER0]\nName=mine\n");
      EXPECT_TRUE(notes.empty());
    } else {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_CHANGED_SINCE_READ));
      EXPECT_EQ(ReadText(file), "[PAPER0]\nName=theirs\n");  // the other save is kept whole
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_TRUE(notes[0].changedMeanwhile);
      EXPECT_NE(notes[0].message.find(Posix(file) + ": not stored, because someone else changed"), std::string::npos)
          << notes[0].message;
    }
  }
}

TEST_F(EditSessions, OutsideASessionSavesAreNotChecked) {
  WriteText("fonts.BAR", "one\n");
  Read("fonts.BAR");
  SaveElsewhere("fonts.BAR", "two\n");
  EXPECT_TRUE(Save("fonts.BAR", "three\n"));
  EXPECT_EQ(ReadText("fonts.BAR"), "three\n");
  // a new session forgets what an earlier one read
  PlatformBeginEditSession();
  Read("fonts.BAR");
  PlatformEndEditSession();
  SaveElsewhere("fonts.BAR", "four\n");
  PlatformBeginEditSession();
  EXPECT_TRUE(Save("fonts.BAR", "five\n"));
  PlatformEndEditSession();
}

// Several sessions read the same version and save at once: the folder lock lets exactly one
// through; the others are refused and the file is the one that was stored, whole.
TEST_F(EditSessions, OfSavesAtOnceExactlyOneIsStored) {
  WriteText("race.PPR", "start\n");
  constexpr int kSavers = 6;
  std::barrier ready(kSavers);
  std::vector<int> stored(kSavers, 0);
  std::vector<std::thread> savers;
  for (int i = 0; i < kSavers; ++i)
    savers.emplace_back([&, i] {
      PlatformBeginEditSession();
      Read("race.PPR");
      ready.arrive_and_wait();
      stored[i] = Save("race.PPR", "saver " + std::to_string(i) + "\n") ? 1 : 0;
      PlatformEndEditSession();
      PlatformTakeNotStored();
    });
  for (std::thread& t : savers) t.join();
  int winners = 0, winner = -1;
  for (int i = 0; i < kSavers; ++i)
    if (stored[i]) ++winners, winner = i;
  ASSERT_EQ(winners, 1);
  EXPECT_EQ(ReadText("race.PPR"), "saver " + std::to_string(winner) + "\n");
}

}  // namespace
