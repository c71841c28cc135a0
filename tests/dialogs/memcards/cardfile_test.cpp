// The card names a source path gives, the names that are refused, and the ORGNAME edit of a
// card's text, which keeps every other line as it stands.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/memcards/cardfile.h"
#include "dialogs/memcards/memcards.h"

namespace {

TEST(CardNames, BaseNameAfterEitherSeparatorCutAtTheLastPeriod) {
  const struct {
    const char* source;
    const char* name;
    UINT problem;
  } cases[] = {
      {"C:\\x\\BIG.CARD.MMF", "BIG.CARD", 0},
      {"Z:/home/me/cards/Shop.mmf", "Shop", 0},
      {"Z:\\a/b\\c/NAME", "NAME", 0},
      {"C:LOOSE.MMF", "C:LOOSE", STR_MC_BAD_NAME},  // a drive colon
      {"C:\\x\\.MMF", "", STR_MC_BAD_NAME},
      {"C:\\x\\..MMF", ".", STR_MC_BAD_NAME},
      {"C:\\x\\...MMF", "..", STR_MC_BAD_NAME},
      {"C:\\x\\ blank.MMF", " blank", STR_MC_BAD_NAME},
      {"C:\\x\\tab\there.MMF", "tab\there", STR_MC_BAD_NAME},
      {"C:\\x\\", "", STR_MC_BAD_NAME},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CardNameOf(c.source), c.name) << c.source;
    EXPECT_EQ(CardNameProblem(CardNameOf(c.source).c_str()), c.problem) << c.source;
  }
  EXPECT_EQ(CardNameProblem(std::string(CARD_NAME_MAX, 'x').c_str()), 0u);
  EXPECT_EQ(CardNameProblem(std::string(CARD_NAME_MAX + 1, 'x').c_str()), static_cast<UINT>(STR_MC_LONG_NAME));
  EXPECT_EQ(CardNameProblem(nullptr), static_cast<UINT>(STR_MC_BAD_NAME));
}

TEST(CardText, OrgNameIsSetInTheCardSectionAndNothingElseMoves) {
  const struct {
    std::string before, after;
  } cases[] = {
      // replaced where it stands, keeping the key's spelling and the file's line ends
      {"[CARD]\r\n orgname = old\r\nCardSize=1\r\n", "[CARD]\r\n orgname =C:\\new.mmf\r\nCardSize=1\r\n"},
      // added after the section's last entry, before blank lines and the next section
      {"; c\n[card]\nCardSize=1\n\n[FONT0]\nORGNAME=not this\n", "; c\n[card]\nCardSize=1\nORGNAME=C:\\new.mmf\n\n[FONT0]\nORGNAME=not this\n"},
      // a last line without its end
      {"[CARD]\nCardSize=1", "[CARD]\nCardSize=1\nORGNAME=C:\\new.mmf\n"},
      // no section: one is added
      {"[FONT0]\r\nDownloaded=1\r\n", "[FONT0]\r\nDownloaded=1\r\n[CARD]\r\nORGNAME=C:\\new.mmf\r\n"},
      {"", "[CARD]\nORGNAME=C:\\new.mmf\n"},
      // a commented-out key is not the key
      {"[CARD]\n;ORGNAME=x\n", "[CARD]\nORGNAME=C:\\new.mmf\n;ORGNAME=x\n"},
  };
  for (const auto& c : cases) {
    std::string text = c.before;
    EXPECT_TRUE(SetIniValue(text, "CARD", "ORGNAME", "C:\\new.mmf")) << c.before;
    EXPECT_EQ(text, c.after) << c.before;
  }
  std::string text = "[CARD]\n";
  EXPECT_FALSE(SetIniValue(text, "CARD", "ORGNAME", "two\nlines"));
  EXPECT_EQ(text, "[CARD]\n");
}

}  // namespace
