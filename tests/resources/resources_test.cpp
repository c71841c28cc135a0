// The resource compiler refuses bad resource folders with file:line, and every template of the
// module renders in every language it exists in with every control text fitting its control.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/ui/metrics.h"
#include "platform/ui_script.h"
#include "rescomp.h"

// Declared with C linkage so the test can reach the module's compiled resource table; the last
// test walks every dialog in it and every control of each dialog.
extern "C" const TU_RESOURCES* ThermaluiResources(void);

namespace {

// Each BadCase folder name is appended to this path, so every case loads one subfolder of the bad
// fixtures.
const std::string kBad = std::string(THERMALUI_FIXTURES_DIR) + "/ui/bad/";

// Both `where` and `message` are searched as substrings of all diagnostics joined together, so
// they need not come from the same diagnostic, only appear somewhere in the output.
struct BadCase {
  const char* folder;
  const char* where;    // "file:line" the error must name
  const char* message;  // part of the message
};

class RefusedFolder : public testing::TestWithParam<BadCase> {};

// Loading must fail and leave at least one diagnostic; all of them are joined one per line so that
// a failed search prints the whole list.
TEST_P(RefusedFolder, IsRefusedWithFileLineAndReason) {
  const BadCase& c = GetParam();
  rescomp::Resources res;
  std::vector<rescomp::Diagnostic> diags;
  EXPECT_FALSE(rescomp::LoadFolder(kBad + c.folder, res, diags));
  ASSERT_FALSE(diags.empty());
  std::string all;
  for (const auto& d : diags) all += d.Format() + "\n";
  EXPECT_NE(all.find(c.where), std::string::npos) << all;
  EXPECT_NE(all.find(c.message), std::string::npos) << all;
}

// The name generator uses the folder as the test name, so each folder string has to be unique and
// made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rescomp, RefusedFolder,
    testing::Values(BadCase{"unknown_kind", "dialogs/en.txt:3", "unknown control kind 'BUTTONX'"},
                    BadCase{"unknown_flag", "dialogs/en.txt:3", "unknown flag 'SHINY'"},
                    BadCase{"duplicate_string", "strings/de.txt:4", "duplicate string id 153 (final id 3153, first at strings/de.txt:2)"},
                    BadCase{"outside", "dialogs/en.txt:3", "control 1 (70,30 40x14) lies outside its dialog (100x50)"},
                    BadCase{"bad_escape", "strings/en.txt:2", "bad escape \\q"},
                    BadCase{"no_language", "strings/en.txt:2", "missing LANGUAGE line"},
                    BadCase{"bad_image", "images/images.txt:1", "unreadable image broken.ppm: pixel 2 is missing"}),
    [](const auto& info) { return std::string(info.param.folder); });

// Fit is checked apart from loading: this folder loads without errors, and CheckFit alone reports
// its one text that is too wide, with the width it needs and the width it has.
TEST(Rescomp, CheckFitNamesEveryTextThatDoesNotFit) {
  rescomp::Resources res;
  std::vector<rescomp::Diagnostic> diags;
  ASSERT_TRUE(rescomp::LoadFolder(kBad + "misfit", res, diags));
  auto misfits = rescomp::CheckFit(res);
  ASSERT_EQ(misfits.size(), 1u);
  EXPECT_EQ(misfits[0].Format(),
            "dialogs/fr.txt:3: language 5000 (fr) dialog 110 control 2 \"Annuler l'opération\" does not fit: "
            "needs 76 DLU, has 36");
}

// Each pair probes one DLU either side of a limit: "&Cancel" fits 28 while "Cancel" fails at 27,
// so the ampersand is not counted; a push button only 7 high fails even at width 60.
TEST(Metrics, FitRulesOfEachKind) {
  using tu::metrics::CheckControlText;
  EXPECT_EQ(CheckControlText(TU_KIND_PUSHBUTTON, 28, 14, u"&Cancel"), "");  // & takes no room
  EXPECT_NE(CheckControlText(TU_KIND_PUSHBUTTON, 27, 14, u"Cancel"), "");
  EXPECT_NE(CheckControlText(TU_KIND_PUSHBUTTON, 60, 7, u"OK"), "");
  EXPECT_EQ(CheckControlText(TU_KIND_AUTOCHECKBOX, 36, 10, u"Yes!"), "");
  EXPECT_NE(CheckControlText(TU_KIND_AUTOCHECKBOX, 27, 10, u"Yes!"), "");
  EXPECT_EQ(CheckControlText(TU_KIND_GROUPBOX, 26, 40, u"Four"), "");
  EXPECT_NE(CheckControlText(TU_KIND_GROUPBOX, 25, 40, u"Four"), "");
  // statics wrap at words: two lines of "abcd" in 16 DLU wide, 16 high
  EXPECT_EQ(CheckControlText(TU_KIND_LTEXT, 16, 16, u"abcd abcd"), "");
  // Height 16 holds the two wrapped lines of "abcd abcd", while 15 holds only one, which gives
  // exactly this message.
  EXPECT_EQ(CheckControlText(TU_KIND_LTEXT, 16, 15, u"abcd abcd"), "needs 2 lines, has 1");
  // A line is never broken inside a word, so one word wider than the control fails whatever the
  // height.
  EXPECT_NE(CheckControlText(TU_KIND_LTEXT, 16, 80, u"abcdefg"), "");  // a word wider than the control
  // An explicit newline starts a new line just as a wrap does.
  EXPECT_EQ(CheckControlText(TU_KIND_LTEXT, 16, 16, u"ab\ncd"), "");
  // Edit controls are not measured, so even 1x1 accepts any text.
  EXPECT_EQ(CheckControlText(TU_KIND_EDITTEXT, 1, 1, u"anything at all"), "");
  EXPECT_EQ(tu::metrics::CheckCaption(46, u"Four"), "");
  EXPECT_NE(tu::metrics::CheckCaption(45, u"Four"), "");
}

// Every template of the module in every language it exists in renders, shows its texts and fits.
TEST(ModuleResources, EveryTemplateRendersAndEveryTextFits) {
  // The handle is an arbitrary value, used only as the key under which the table is registered and
  // from which RenderTemplateSvg then renders.
  const TU_RESOURCES* res = ThermaluiResources();
  ASSERT_NE(res, nullptr);
  ASSERT_GT(res->dialogCount, 0u);
  HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7A0000));
  PlatformRegisterResources(module, res);
  for (DWORD i = 0; i < res->dialogCount; ++i) {
    const TU_DIALOG_RES& d = res->dialogs[i];
    // Each stored dialog id includes its language offset; subtracting the offset gives the
    // template id as the files write it, which is what RenderTemplateSvg takes, with the offset
    // passed separately.
    std::string where = std::string(d.file) + ":" + std::to_string(d.line) + " language " +
                        std::to_string(d.languageOffset) + " dialog " + std::to_string(d.id - d.languageOffset);
    std::string svg;
    ASSERT_TRUE(tu::ui::RenderTemplateSvg(module, d.id - d.languageOffset, d.languageOffset, svg)) << where;
    EXPECT_NE(svg.find("<svg"), std::string::npos) << where;
    // The caption is checked against the dialog's own width cx.
    EXPECT_TRUE(tu::metrics::CheckCaption(d.cx, d.caption).empty())
        << where << " caption \"" << tu::ui::ToUtf8(d.caption) << "\": " << tu::metrics::CheckCaption(d.cx, d.caption);
    for (DWORD k = 0; k < d.controlCount; ++k) {
      const TU_CONTROL_RES& c = d.controls[k];
      std::string why = tu::metrics::CheckControlText(c.kind, c.cx, c.cy, c.text);
      // An id of 0xFFFF is printed as -1.
      EXPECT_TRUE(why.empty()) << d.file << ":" << c.line << " language " << d.languageOffset << " dialog "
                               << d.id - d.languageOffset << " control " << (c.id == 0xFFFF ? -1 : c.id) << " \""
                               << tu::ui::ToUtf8(c.text) << "\" does not fit: " << why;
    }
  }
  // Pairs with the registration above; an ASSERT failing inside the loop returns from the test
  // before reaching this line.
  PlatformRegisterResources(module, nullptr);
}

}  // namespace
