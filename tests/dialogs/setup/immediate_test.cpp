// Commands sent straight to the printer: the text editing of command templates, the command
// builders, and every command as it arrives, byte for byte, at a listener on 127.0.0.1 after the
// user pressed its button; ports that refuse or fail are reported.
#include <gtest/gtest.h>

#include "dialogs/setup/advanced.h"
#include "dialogs/setup/immediate.h"
#include "dialogs/setup/setup_test_util.h"
#include "database/readers/params.h"

namespace {

using setup_test::Listener;
using setup_test::Control;
using setup_test::Printer;
using setup_test::Utf8;
using tu::ui::ControlView;
using tu::ui::Script;
using tu::ui::ScopedDriver;

class Immediate : public setup_test::SetupTest {};


const std::string kStx = "\x02", kEtx = "\x03", kEsc = "\x1B";
std::string Frame(const std::string& text) { return kStx + kEsc + "A" + kEsc + text + kEsc + "Z" + kEtx; }
std::string Line(const std::string& text) { return "\x02\x0F" + text + "\x03\r\n"; }
// The SATO test job, two frames of commands each led by ESC, written out here byte for byte.
std::string SatoTestJobBytes() {
  std::string job = kStx;
  for (const char* c : {"A", "AR", "A3H001V001", "CS2", "#E4", "Z"}) job += kEsc + c;
  job += kEtx + kStx;
  for (const char* c : {"A", "PS", "%0", "H0372", "V0131", "D104158*CX200*", "%0", "H0405", "V0094", "L0203", "P02",
                        "USATO CX200 TEST PRINT", "%0", "H0462", "V0293", "L0101", "P06", "OB*CX200*", "%0", "H0333",
                        "V0060", "FW0101V0280H0438", "Q1", "Z"})
    job += kEsc + c;
  return job + kEtx;
}

// ---- Text editing ----

TEST(CommandText, BlocksAndPlaceholders) {
  struct Case {
    const char* text;
    LONG value;
    const char* result;
    LONG count;
  };
  const Case blocks[] = {
      {"a{if(x)}b{endif}c", 1, "abc", 1},
      {"a{if(x)}b{endif}c", 0, "ac", 1},
      {"{if(x)}1{endif}{if(x)}2{endif}", 0, "", 2},
      {"{if(x)}1{endif}-{endif}", 1, "1-{endif}", 1},  // the first closing marker ends the block
      {"a{if(x)}b", 0, "a{if(x)}b", 0},                 // no closing marker: sent as it stands
      {"{if(y)}b{endif}", 0, "{if(y)}b{endif}", 0},
      {"", 1, "", 0},
  };
  for (const Case& c : blocks) {
    std::string text = c.text;
    EXPECT_EQ(RemoveEsc(text, "x", c.value), c.count) << c.text;
    EXPECT_EQ(text, c.result) << c.text;
  }
  std::string text = "L{n}{n}-{nn}";
  EXPECT_EQ(ReplaceEsc(text, "n", -12345), 2);
  EXPECT_EQ(text, "L-12345-12345-{nn}");
  text = "{n}";
  EXPECT_EQ(ReplaceEsc(text, "n", 2147483647), 1);  // grows far beyond the placeholder
  EXPECT_EQ(text, "2147483647");
  EXPECT_EQ(strfind("abcabc", "ca"), 2);
  EXPECT_EQ(strfind("abc", "x"), -1);
  EXPECT_EQ(strfind("", "a"), -1);
  text = "abcdef";
  strreplace(text, 1, "XYZW", 2);
  EXPECT_EQ(text, "aXYZWdef");
  strreplace(text, 6, "!", 99);
  EXPECT_EQ(text, "aXYZWd!");
}

// ---- Builders ----

TEST(CommandBuilders, SatoFramesTestJobAndConfiguration) {
  EXPECT_EQ(SatoFrame("CD", 100, 2000), Frame("CD100,2000"));
  EXPECT_EQ(SatoFrame("CT", -1, -1), Frame("CT"));
  EXPECT_EQ(SatoFrame("CI", -1, 5), Frame("CI,5"));
  EXPECT_EQ(SatoPitchFrame(-9), Frame("CB-9"));
  EXPECT_EQ(SatoPitchFrame(3), Frame("CB+3"));
  EXPECT_EQ(SatoSerialCommand("9600", 'E', 7, 2), Frame("CR9600,E,7,2"));
  const std::string job = SatoTestJob();
  EXPECT_EQ(job.size(), static_cast<size_t>(SATO_TEST_JOB_SIZE));
  EXPECT_EQ(job, SatoTestJobBytes());
  // The initial radio buttons of the dialog give 0x40, 0x40 and 0x43.
  EXPECT_EQ(ConfigCommand(ConfigChoice{}), std::string("\x02KD@,@,C\r\n"));
  ConfigChoice all;
  all.speed = 0;  // radio 201: code 5
  all.transfer = FALSE;
  all.gap = FALSE;
  all.autoCalibrate = all.headCheck = all.cutter = TRUE;
  EXPECT_EQ(ConfigCommand(all), std::string("\x02KD") + char(0x40 + 5 + 4) + "," + char(0x40 + 1 + 2 + 8) + "," +
                                    char(0x47) + "\r\n");
}

// The configuration block of family 210 for the device mode: conditional lines, placeholders,
// lengths in dots, and the device mode's values as they stand.
TEST_F(Immediate, SettingsBlockOfFamily210) {
  Printer printer("SETUP210", setup_test::FixtureData("SETUP210"));
  struct Case {
    const char* what;
    LONG drawMode, retract, resolution, formLength, gapLen;
    std::string expected;
  };
  const Case cases[] = {
      {"no draw mode, no retract, 203 dpi", 0, 0, 203, 1000, 30,
       Line("g1") + Line("T0") + Line("R0") + Line("i0") + Line("L799") + "\x02\x10\x03\r\n"},
      {"draw mode at 300 dpi with retract", 1, 1, 300, 1000, 30,
       Line("g1,5") + Line("C1") + Line("T0") + Line("t0") + Line("R1") + Line("r35") + Line("i0") + Line("L1181") +
           "\x02\x10\x03\r\n"},
      {"600 dpi, long lengths", 1, 1, 600, 32767, 32767,
       Line("g1,5") + Line("C3") + Line("T0") + Line("t0") + Line("R1") + Line("r77402") + Line("i0") +
           Line("L77402") + "\x02\x10\x03\r\n"},
      {"no resolution", 0, 1, 0, 1000, 30,
       Line("g1") + Line("T0") + Line("R1") + Line("r0") + Line("i0") + Line("L0") + "\x02\x10\x03\r\n"},
  };
  for (const Case& c : cases) {
    printer.SetConst(P_UseDrawMode, c.drawMode);
    printer.SetDev(P_PauseLabel, c.retract);
    printer.SetDev(P_HDPI, c.resolution);
    printer.SetDev(P_FormLength, c.formLength);
    printer.SetDev(P_GapLen, c.gapLen);
    EXPECT_EQ(SettingsCommand(printer.record(), printer.dm()), c.expected) << c.what;
  }
  // Values beyond what the dialog offers go out as the device mode holds them.
  printer.SetConst(P_UseDrawMode, 1);
  printer.SetDev(P_HDPI, 203);
  printer.SetDev(P_MediaType, 3);
  printer.SetDev(P_ImmediatePrint, 1234);
  printer.SetDev(P_SensorType, 5);
  printer.SetDev(P_ContinuousForm, 7);
  printer.SetDev(P_PauseLabel, 2);
  printer.SetDev(P_GapLen, -50);
  printer.SetDev(P_FormLength, 1000);
  EXPECT_EQ(SettingsCommand(printer.record(), printer.dm()),
            Line("g3,1234") + Line("C1") + Line("T5") + Line("t7") + Line("R2") + Line("r-39") + Line("i0") +
                Line("L799") + "\x02\x10\x03\r\n");
}

// ---- Through the dialogs to a listener ----

// Family 210: "Other" stores the dialog's settings and sends the block; the dialog stays open.
TEST_F(Immediate, Family210OtherSendsTheSettingsBlock) {
  Listener listener;
  Printer printer("SETUP210", setup_test::FixtureData("SETUP210"), listener.Port());
  Script script;
  script.On(210).Click(111).Type(105, "42").Click(306).Inspect([](HWND) {}).Click(IDCANCEL);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), IDCANCEL);
  }
  ExpectScriptDone(script);
  EXPECT_TRUE(script.MessageBoxes().empty());
  const auto received = listener.Wait(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], Line("g1,42") + Line("C1") + Line("T2") + Line("t0") + Line("R0") + Line("i0") +
                             Line("L799") + "\x02\x10\x03\r\n");
  EXPECT_EQ(printer.Dev(P_SensorType), 2);  // stored by the button before sending, kept by Cancel
}

// Family 206: the advanced dialog captures its five values, the immediate dialog sends status,
// calibration, test print, pitch and serial settings, each as one document.
TEST_F(Immediate, Family206EveryFrameArrives) {
  Listener listener(16, true);  // a slow reader: nothing may be lost
  Printer printer("SETUP206", setup_test::FixtureData("SETUP206"), listener.Port());
  const std::string setup = Frame("CP1") + Frame("CI1") + Frame("CE1") + Frame("CD140,2000");
  Script script;
  script.On(206)
      .Scroll(113, SB_PAGERIGHT)  // 140
      .Click(306)
      .On(256)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Control(dialog, 117).items.size(), 4u);
        EXPECT_EQ(Control(dialog, 117).selection, -1);
        EXPECT_FALSE(Control(dialog, 125).enabled);
        EXPECT_EQ(Utf8(Control(dialog, 120).text), "0");
        EXPECT_FALSE(Control(dialog, 121).enabled);
      })
      .Click(118)
      .Click(119)
      .Click(126)
      .Type(120, "-12")
      .Leave(120)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Utf8(Control(dialog, 120).text), "-9");
        EXPECT_TRUE(Control(dialog, 121).enabled);
      })
      .Click(121)
      .Select(117, 2)
      .Click(113)
      .Click(115)
      .Inspect([](HWND dialog) { EXPECT_FALSE(Control(dialog, 125).enabled); })  // no stop bits yet
      .Click(110)
      .Inspect([](HWND dialog) { EXPECT_TRUE(Control(dialog, 125).enabled); })
      .Click(125)
      .Type(120, "0")
      .Inspect([](HWND dialog) { EXPECT_FALSE(Control(dialog, 121).enabled); })
      .Click(IDOK)
      .On(206)
      .Click(IDCANCEL);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), IDCANCEL);
  }
  ExpectScriptDone(script);
  EXPECT_TRUE(script.MessageBoxes().empty());
  const auto received = listener.Wait(5);
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0], setup + Frame("CT"));
  EXPECT_EQ(received[1], setup + Frame("CA"));
  EXPECT_EQ(received[2], setup + SatoTestJobBytes());
  EXPECT_EQ(received[3], Frame("CB-9"));
  EXPECT_EQ(received[4], Frame("CI1") + Frame("CR9600,E,8,1"));
}

// Family 202 with FontBuffer: the configuration dialog sends the 10-byte command.
TEST_F(Immediate, Family202SendsTheConfigurationCommand) {
  Listener listener;
  Printer printer("SETUP202", setup_test::FixtureData("SETUP202"), listener.Port());
  Script script;
  script.On(202)
      .Click(306)
      .On(252)
      .Inspect([](HWND dialog) {
        for (int id : {206, 210, 212}) EXPECT_EQ(Control(dialog, id).check, 1) << id;
      })
      .Click(217)
      .Click(201)
      .Click(211)
      .Click(215)
      .Click(217)
      .Click(IDCANCEL)
      .On(202)
      .Click(IDOK);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), IDOK);
  }
  ExpectScriptDone(script);
  const auto received = listener.Wait(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], std::string("\x02KD@,@,C\r\n"));
  EXPECT_EQ(received[1], std::string("\x02KD") + char(0x40 + 5 + 4) + "," + char(0x48) + ",C\r\n");
  // Without FontBuffer the family has no immediate commands.
  printer.SetConst(P_FontBuffer, 0);
  EXPECT_FALSE(IsImmediate(printer.block()));
}

// A port that refuses the connection, and one whose writes fail, are reported with our message;
// the dialog stays open.
TEST_F(Immediate, PortFailuresAreReported) {
  struct Case {
    const char* what;
    std::string port;
    const char* message;
  };
  const Case cases[] = {
      {"refused", setup_test::RefusingPort(), "could not be opened"},
      {"write fails", "file:/dev/full", "could not be sent completely"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer printer(c.what, setup_test::FixtureData("SETUP206"), c.port);
    Script script;
    script.On(206).Click(306).On(256).Click(118).AnswerMessageBox(IDOK).Click(IDOK).On(206).Click(IDOK);
    {
      ScopedDriver driver(script);
      EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), IDOK);
    }
    ExpectScriptDone(script);
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    EXPECT_NE(script.MessageBoxes()[0].text.find(c.message), std::string::npos) << script.MessageBoxes()[0].text;
    EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(script.MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  }
}

// The commands by name, as the host offers them; arguments are checked before anything is sent.
TEST_F(Immediate, CommandsByName) {
  Listener listener;
  Printer sato("SETUP206", setup_test::FixtureData("SETUP206"), listener.Port());
  std::vector<std::string> names;
  for (const auto& c : ImmediateCommands(sato.block())) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"status", "calibrate", "test", "pitch", "serial"}));
  std::string message;
  EXPECT_EQ(RunImmediateCommand(sato.block(), "pitch", {"0"}, message), IMM_REFUSED);
  EXPECT_NE(message.find("0"), std::string::npos);
  EXPECT_EQ(RunImmediateCommand(sato.block(), "pitch", {"12"}, message), -1);
  EXPECT_EQ(RunImmediateCommand(sato.block(), "serial", {"1200", "N", "8", "1"}, message), -1);
  EXPECT_EQ(RunImmediateCommand(sato.block(), "settings", {}, message), -1);
  EXPECT_EQ(RunImmediateCommand(sato.block(), "status", {}, message), IMM_SENT);
  EXPECT_EQ(RunImmediateCommand(sato.block(), "pitch", {"4"}, message), IMM_SENT);
  const auto received = listener.Wait(2);
  ASSERT_EQ(received.size(), 2u);
  // The SATO values come from the device mode: SensorType 1, MediaType 1, ContinuousForm 1.
  EXPECT_EQ(received[0], Frame("CP1") + Frame("CI1") + Frame("CE1") + Frame("CD100,2000") + Frame("CT"));
  EXPECT_EQ(received[1], Frame("CB+4"));

  Printer plain("SETUP208", setup_test::FixtureData("SETUP208"), listener.Port());
  EXPECT_TRUE(ImmediateCommands(plain.block()).empty());
  EXPECT_EQ(RunImmediateCommand(plain.block(), "status", {}, message), -1);
}

}  // namespace
