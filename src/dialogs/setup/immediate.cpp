// Commands sent straight to the printer: the configuration block of family 210, the framed
// commands of family 206 and the configuration command of family 202.
#include "dialogs/setup/immediate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "database/readers/params.h"
#include "database/readers/params.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "dialogs/setup/advanced.h"
#include "entry/frame.h"

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kEsc = 0x1B, kCr = 0x0D, kLf = 0x0A;
constexpr double kTenthsToInches = 0.003937007874015748;

// Tenths of a millimetre to dots at `resolution`, truncated toward zero (computed in double and
// held to what 32 bits hold: no overflow for any value the device mode holds).
LONG Dots(LONG tenths, LONG resolution) {
  const double dots = static_cast<double>(tenths) * resolution * kTenthsToInches + 0.5;
  return static_cast<LONG>(std::clamp(dots, -2147483648.0, 2147483647.0));
}

// The printer's one document of an immediate command.
class RawChannel {
 public:
  // The document is opened as the channel is built. When that fails, every Send and SendSato
  // returns false without writing, and Close reports IMM_OPEN_FAILED.
  RawChannel(const DlgData* data, LPCSTR docName) : data_(data), open_(Spooler_Open(data, docName) != 0) {}
  bool Send(const std::string& bytes) {
    if (!open_ || failed_) return false;
    // An empty string writes nothing and does not count as a failure. After the first failed
    // write, later sends are skipped, so one failure is kept until Close reports it.
    if (!bytes.empty() && !Spooler_Send(data_, bytes.data(), static_cast<DWORD>(bytes.size()))) failed_ = true;
    return !failed_;
  }
  bool SendSato(LPCSTR command, LONG first, LONG second) {
    if (!open_ || failed_) return false;
    // SendSatoEsc writes to the document already opened on the same block, so it relies on this
    // channel being open, which the check above ensures.
    if (!SendSatoEsc(data_, command, first, second)) failed_ = true;
    return !failed_;
  }
  LONG Close() {
    // Close clears open_ before closing so the destructor does not close the document a second
    // time. A write failure or a failed close both give IMM_SEND_FAILED.
    if (!open_) return IMM_OPEN_FAILED;
    open_ = false;
    const bool closed = Spooler_Close(data_) != FALSE;
    return failed_ || !closed ? IMM_SEND_FAILED : IMM_SENT;
  }
  ~RawChannel() {
    // Closes a document that Close was never called on, for example when an exception leaves the
    // scope early; no result is reported then.
    if (open_) Spooler_Close(data_);
  }

 private:
  const DlgData* data_;
  bool open_;
  bool failed_ = false;
};

// A null block gives 0, which matches no family id, so IsImmediate and ImmediateCommands treat it
// as a printer without immediate commands.
LONG TemplateOf(const DlgData* data) { return data != nullptr ? SetupTemplateId(data->record) : 0; }

// Status print, calibration and test print: the setup frames, then the command's own part.
enum class SatoJob { Status, Calibrate, Test };

// The return values of the sends are ignored on purpose: the channel records the first failure and
// Close turns it into the result. kNames is indexed by the enum's order, so the two must list the
// jobs in the same order.
LONG SendSatoJob(const DlgData* data, SatoJob job) {
  static constexpr LPCSTR kNames[] = {"Status print", "Calibrate", "Test print"};
  RawChannel channel(data, kNames[static_cast<int>(job)]);
  // Every SATO job starts with the frames built from the block's sato* fields, so those fields
  // must be filled first, either by AdvancedOtherButton or by SatoValuesFromDevMode.
  channel.Send(SatoSetupFrames(data));
  switch (job) {
    case SatoJob::Status: channel.SendSato("CT", -1, -1); break;
    case SatoJob::Calibrate: channel.SendSato("CA", -1, -1); break;
    case SatoJob::Test: channel.Send(SatoTestJob()); break;
  }
  return channel.Close();
}

LONG SendSatoPitch(const DlgData* data, LONG pitch) {
  // Clamping happens before the zero test, so 12 is sent as 9 and -20 as -9, while 0 is refused
  // and no document is opened.
  pitch = std::clamp<LONG>(pitch, -SATO_PITCH_LIMIT, SATO_PITCH_LIMIT);
  if (pitch == 0) return IMM_REFUSED;
  RawChannel channel(data, "Send pitch");
  channel.Send(SatoPitchFrame(pitch));
  return channel.Close();
}

LONG SendSatoSerial(const DlgData* data, LPCSTR baud, char parity, LONG dataBits, LONG stopBits) {
  RawChannel channel(data, "SET RS232");
  // The sensor frame is sent before the serial command, using the block's satoSensor value.
  channel.SendSato("CI", data->satoSensor, -1);
  channel.Send(SatoSerialCommand(baud, parity, dataBits, stopBits));
  return channel.Close();
}

LONG SendSettings(DlgData* data) {
  return SendImmediate(data, "Immediate settings", SettingsCommand(data->record, &data->dm));
}

LONG SendConfig(const DlgData* data, const ConfigChoice& choice) {
  return SendImmediate(data, "Immediate", ConfigCommand(choice));
}

// A successful send is silent; only the failure results open a stop-icon message box, with its
// title from the error string.
void ReportResult(HWND owner, LONG result) {
  if (result == IMM_SENT) return;
  const std::string text = ImmediateResultText(result);
  char title[GETSTRING_SIZE];
  UILOADSTRING(nullptr, STR_ERROR_TITLE, title, sizeof title);
  MessageBoxA(owner, text.c_str(), title, MB_OK | MB_ICONSTOP);
}

// ---- The immediate commands dialog ----

constexpr LPCSTR kBaudRates[] = {"2400", "4800", "9600", "19200"};
// Position i gives ConfigChoice::speed i, and ConfigCommand maps that index to a speed code. Radio
// 207 is not a speed button, so 208 has index 6. Reordering this list changes which code each
// radio sends.
constexpr int kConfigSpeedButtons[] = {201, 202, 203, 204, 205, 206, 208, 209};

// GetButtonCheck is compared with exactly 1, so any other state counts as unchecked.
bool Checked(HWND dialog, int id) { return GetButtonCheck(dialog, id) == 1; }

void Enable(HWND dialog, int id, bool enable) {
  if (HWND w = GetDlgItem(dialog, id)) EnableWindow(w, enable ? TRUE : FALSE);
}

// Serial Send is enabled only when each radio group has a choice and the baud list has a
// selection; CB_GETCURSEL gives a negative value when nothing is selected.
void UpdateSerialButton(HWND dialog) {
  const bool parity = Checked(dialog, SATO_PARITY_NONE) || Checked(dialog, SATO_PARITY_EVEN) ||
                      Checked(dialog, SATO_PARITY_ODD);
  const bool bits = Checked(dialog, SATO_BITS8) || Checked(dialog, SATO_BITS7);
  const bool stop = Checked(dialog, SATO_STOP1) || Checked(dialog, SATO_STOP2);
  const bool baud = SendDlgItemMessageA(dialog, SATO_BAUD_LIST, CB_GETCURSEL, 0, 0) >= 0;
  Enable(dialog, SATO_SERIAL_SEND, parity && bits && stop && baud);
}

// GetDlgItemInt is read as signed and cast back through INT so that negative pitches keep their
// sign. Text that is not a number reads as 0, which leaves Send disabled.
LONG PitchTyped(HWND dialog) { return static_cast<LONG>(static_cast<INT>(GetDlgItemInt(dialog, SATO_PITCH_FIELD, nullptr, TRUE))); }

void SatoCommand(HWND dialog, DlgData* data, int id, int code) {
  switch (id) {
    case SATO_STATUS: ReportResult(dialog, SendSatoJob(data, SatoJob::Status)); break;
    case SATO_CALIBRATE: ReportResult(dialog, SendSatoJob(data, SatoJob::Calibrate)); break;
    case SATO_TEST_PRINT: ReportResult(dialog, SendSatoJob(data, SatoJob::Test)); break;
    case SATO_PITCH_FIELD:
      // While the user types, only the Send button state follows the value. Clamping waits until
      // focus leaves, so a partly typed entry such as "-" is not overwritten.
      if (code == EN_CHANGE) Enable(dialog, SATO_PITCH_SEND, PitchTyped(dialog) != 0);
      if (code == EN_KILLFOCUS) {
        const LONG pitch = PitchTyped(dialog);
        const LONG limited = std::clamp<LONG>(pitch, -SATO_PITCH_LIMIT, SATO_PITCH_LIMIT);
        if (limited != pitch) SetDlgItemInt(dialog, SATO_PITCH_FIELD, static_cast<UINT>(limited), TRUE);
        Enable(dialog, SATO_PITCH_SEND, limited != 0);
      }
      break;
    case SATO_PITCH_SEND: {
      const LONG pitch = PitchTyped(dialog);
      // Send clamps again because the button can be clicked while the field still holds an
      // unclamped value such as 15. That is written back as 9 before sending.
      const LONG limited = std::clamp<LONG>(pitch, -SATO_PITCH_LIMIT, SATO_PITCH_LIMIT);
      if (limited != pitch) SetDlgItemInt(dialog, SATO_PITCH_FIELD, static_cast<UINT>(limited), TRUE);
      ReportResult(dialog, SendSatoPitch(data, limited));
      break;
    }
    case SATO_SERIAL_SEND: {
      const LRESULT baud = SendDlgItemMessageA(dialog, SATO_BAUD_LIST, CB_GETCURSEL, 0, 0);
      // Guards the kBaudRates index: with no selection, or an index past the four rates, nothing
      // is sent.
      if (baud < 0 || baud >= static_cast<LRESULT>(std::size(kBaudRates))) break;
      // Odd takes precedence over even; with neither checked, parity is 'N'.
      const char parity = Checked(dialog, SATO_PARITY_ODD) ? 'O' : Checked(dialog, SATO_PARITY_EVEN) ? 'E' : 'N';
      ReportResult(dialog, SendSatoSerial(data, kBaudRates[baud], parity, Checked(dialog, SATO_BITS8) ? 8 : 7,
                                          Checked(dialog, SATO_STOP1) ? 1 : 2));
      break;
    }
    default:
      // The ids from SATO_STOP1 to SATO_BAUD_LIST are the stop, parity and data-bit radios and the
      // baud list, so any change among them rechecks whether Send can be enabled.
      if (id >= SATO_STOP1 && id <= SATO_BAUD_LIST) UpdateSerialButton(dialog);
      break;
  }
}

ConfigChoice ConfigFromDialog(HWND dialog) {
  ConfigChoice choice;
  // -1 stands for no speed radio checked; ConfigCommand then uses code 0.
  choice.speed = -1;
  for (size_t i = 0; i < std::size(kConfigSpeedButtons); ++i)
    if (Checked(dialog, kConfigSpeedButtons[i])) {
      choice.speed = static_cast<LONG>(i);
      break;
    }
  choice.transfer = Checked(dialog, CONFIG_TRANSFER);
  choice.gap = Checked(dialog, CONFIG_GAP);
  choice.autoCalibrate = Checked(dialog, CONFIG_AUTOCAL);
  choice.headCheck = Checked(dialog, CONFIG_HEADCHECK);
  choice.cutter = Checked(dialog, CONFIG_CUTTER);
  return choice;
}

bool ParseLong(const std::string& text, LONG& value) {
  // At most 11 characters, a sign and ten digits. Empty text is refused before strtol, and any
  // character left after the digits fails the parse, so "5a" is rejected.
  if (text.empty() || text.size() > 11) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0') return false;
  value = static_cast<LONG>(v);
  return true;
}

bool ParseFlag(const std::string& text, BOOL& flag) {
  // Only these six spellings are accepted. On anything else the flag is left unchanged and false
  // is returned, which the caller reports.
  if (text == "0" || text == "no" || text == "off") flag = FALSE;
  else if (text == "1" || text == "yes" || text == "on") flag = TRUE;
  else return false;
  return true;
}

}  // namespace

// ---- Families ----

BOOL IsImmediate(const DlgData* dialogData) {
  // Families 206 and 210 always have immediate commands. Family 202 has them only when the printer
  // record's FontBuffer constant is non-zero.
  const LONG t = TemplateOf(dialogData);
  if (t == SETUP_T_SATO || t == SETUP_T_SETTINGS) return TRUE;
  return t == SETUP_T_CONFIG && datConstLong(dialogData->record, P_FontBuffer) != 0 ? TRUE : FALSE;
}

BOOL IsImmSato(const DlgData* dialogData) { return TemplateOf(dialogData) == SETUP_T_SATO ? TRUE : FALSE; }

// ---- Text editing ----

LONG strfind(const std::string& text, LPCSTR pattern, size_t from) {
  // An empty text or a null pattern gives -1 rather than searching. The result is a LONG so that
  // callers can test for -1.
  if (text.empty() || pattern == nullptr) return -1;
  const size_t at = text.find(pattern, from);
  return at == std::string::npos ? -1 : static_cast<LONG>(at);
}

void strreplace(std::string& text, size_t position, LPCSTR replacement, size_t length) {
  // A position past the end changes nothing, and the length is cut to what remains. For example,
  // on "abc" with position 1 and length 10, "bc" is replaced.
  if (position > text.size()) return;
  text.replace(position, std::min(length, text.size() - position), replacement != nullptr ? replacement : "");
}

LONG RemoveEsc2(std::string& text, LPCSTR opening, LPCSTR closing, BOOL keep) {
  if (opening == nullptr || closing == nullptr || opening[0] == '\0' || closing[0] == '\0') return 0;
  const size_t openLength = std::strlen(opening), closeLength = std::strlen(closing);
  LONG resolved = 0;
  // Each pass searches again from the start, because the previous pass shortened the text and
  // earlier indices no longer hold. Every resolved block removes its markers, so the loop ends.
  for (;;) {
    const LONG start = strfind(text, opening);
    if (start < 0) break;
    const LONG end = strfind(text, closing, static_cast<size_t>(start) + openLength);
    if (end < 0) break;  // no closing marker: the rest is sent as it stands
    if (keep) {
      // The closing marker is removed first because it lies after the opening one: removing it
      // leaves start valid. For example, "x{if(a)}y{endif}z" becomes "xyz" when kept and "xz" when
      // dropped.
      strreplace(text, static_cast<size_t>(end), "", closeLength);
      strreplace(text, static_cast<size_t>(start), "", openLength);
    } else {
      // The cut runs from the opening marker through the end of the closing marker, content
      // included.
      strreplace(text, static_cast<size_t>(start), "", static_cast<size_t>(end) + closeLength - static_cast<size_t>(start));
    }
    ++resolved;
  }
  return resolved;
}

LONG RemoveEsc(std::string& text, LPCSTR name, LONG value) {
  // For example, the name "usemode" gives the opening marker "{if(usemode)}". Any non-zero value
  // keeps the block's content.
  const std::string opening = std::string("{if(") + name + ")}";
  return RemoveEsc2(text, opening.c_str(), "{endif}", value != 0 ? TRUE : FALSE);
}

LONG ReplaceEsc(std::string& text, LPCSTR name, LONG value) {
  const std::string placeholder = std::string("{") + name + "}";
  const std::string number = std::to_string(value);
  LONG replaced = 0;
  size_t from = 0;
  for (LONG at; (at = strfind(text, placeholder.c_str(), from)) >= 0; ++replaced) {
    strreplace(text, static_cast<size_t>(at), number.c_str(), placeholder.size());
    // The search resumes after the inserted number, so the count of replacements stays exact and
    // the number itself is never searched again.
    from = static_cast<size_t>(at) + number.size();
  }
  return replaced;
}

// ---- Commands ----

const char kSettingsTemplate[] =
    "\x02\x0Fg{mediatype}{if(usemode)},{mediasens}{endif}\x03\r\n"
    "{if(usemode)}\x02\x0F" "C{mode}\x03\r\n{endif}"
    "\x02\x0FT{sensor}\x03\r\n"
    "{if(usestrip)}\x02\x0Ft{strip}\x03\r\n{endif}"
    "\x02\x0FR{useretract}\x03\r\n"
    "{if(useretract)}\x02\x0Fr{retract}\x03\r\n{endif}"
    "\x02\x0Fi0\x03\r\n"
    "\x02\x0FL{length}\x03\r\n"
    "\x02\x10\x03\r\n";
// The template is copied by this fixed size without its terminating zero, so an edit that changes
// the template's length fails to compile until SETTINGS_TEMPLATE_SIZE is changed to match.
static_assert(sizeof kSettingsTemplate == SETTINGS_TEMPLATE_SIZE + 1);

std::string SettingsCommand(const PrnData* record, const THDEVMODE* dm) {
  // Built from a fixed copy of the template each time, so earlier calls leave no trace.
  std::string text(kSettingsTemplate, SETTINGS_TEMPLATE_SIZE);
  const LONG r = datDevLong(dm, P_HDPI);
  const LONG drawMode = datConstLong(record, P_UseDrawMode);
  // The device mode's values as they stand: the dialog's own limits already hold what a user
  // types (sensitivity 0..999, retract 0..399 and length 100..4800 dots).
  const LONG retract = datDevLong(dm, P_PauseLabel);
  // The conditional blocks are resolved before any placeholder is filled, so the placeholders
  // inside dropped blocks leave with them. P_UseDrawMode controls both the mode and the strip
  // blocks.
  RemoveEsc(text, "usemode", drawMode);
  RemoveEsc(text, "usestrip", drawMode);
  // The retract value both keeps its block, when non-zero, and is written as the number in the
  // unconditional R line below.
  RemoveEsc(text, "useretract", retract);
  ReplaceEsc(text, "mediatype", datDevLong(dm, P_MediaType));
  ReplaceEsc(text, "mediasens", datDevLong(dm, P_ImmediatePrint));
  // For example, 203 dpi gives 1 and 600 dpi gives 3.
  ReplaceEsc(text, "mode", r > 399 ? 3 : 1);
  ReplaceEsc(text, "sensor", datDevLong(dm, P_SensorType));
  ReplaceEsc(text, "strip", datDevLong(dm, P_ContinuousForm));
  ReplaceEsc(text, "useretract", retract);
  // Lengths are held in tenths of a millimetre and sent in dots. For example, 1000 tenths at 203
  // dpi is about 799.2 dots, plus 0.5, truncated to 799.
  ReplaceEsc(text, "retract", Dots(datDevLong(dm, P_GapLen), r));
  ReplaceEsc(text, "length", Dots(datDevLong(dm, P_FormLength), r));
  return text;
}

std::string SatoFrame(LPCSTR command, LONG first, LONG second) {
  // A negative number means no number in the frame. For example, ("CP", 1, -1) gives STX ESC "A"
  // ESC "CP1" ESC "Z" ETX, and ("CD", 10, 20) puts "CD10,20" in the middle.
  std::string frame{kStx, kEsc, 'A', kEsc};
  frame += command != nullptr ? command : "";
  if (first >= 0) frame += std::to_string(first);
  if (second >= 0) {
    frame += ',';
    frame += std::to_string(second);
  }
  frame += {kEsc, 'Z', kEtx};
  return frame;
}

std::string SatoSetupFrames(const DlgData* dialogData) {
  // The four setup frames go out in a fixed order: media, sensor, continuous form, and then both
  // scroll positions in one frame.
  return SatoFrame("CP", dialogData->satoMedia, -1) + SatoFrame("CI", dialogData->satoSensor, -1) +
         SatoFrame("CE", dialogData->satoContinuous, -1) +
         SatoFrame("CD", dialogData->satoScroll1, dialogData->satoScroll2);
}

std::string SatoTestJob() {
  static constexpr LPCSTR kFirst[] = {"A", "AR", "A3H001V001", "CS2", "#E4"};
  static constexpr LPCSTR kSecond[] = {"A", "PS", "%0", "H0372", "V0131", "D104158*CX200*", "%0", "H0405", "V0094",
                                       "L0203", "P02", "USATO CX200 TEST PRINT", "%0", "H0462", "V0293", "L0101",
                                       "P06", "OB*CX200*", "%0", "H0333", "V0060", "FW0101V0280H0438", "Q1"};
  std::string job;
  // Each of the two lists becomes one frame: STX, then ESC before every command, then ESC "Z" ETX.
  for (const auto& frame : {std::vector<LPCSTR>(std::begin(kFirst), std::end(kFirst)),
                            std::vector<LPCSTR>(std::begin(kSecond), std::end(kSecond))}) {
    job += kStx;
    for (LPCSTR command : frame) {
      job += kEsc;
      job += command;
    }
    job += {kEsc, 'Z', kEtx};
  }
  return job;
}

std::string SatoSerialCommand(LPCSTR baud, char parity, LONG dataBits, LONG stopBits) {
  // For example, "9600", 'N', 8, 1 gives the frame text "CR9600,N,8,1". Any data-bit value other
  // than 8 is sent as 7, and any stop-bit value other than 1 as 2.
  std::string text = "CR";
  text += baud != nullptr ? baud : "";
  text += ',';
  text += parity;
  text += dataBits == 8 ? ",8" : ",7";
  text += stopBits == 1 ? ",1" : ",2";
  return SatoFrame(text.c_str(), -1, -1);
}

// The sign goes into the command text and the magnitude follows, so -3 gives "CB-3" and 4 gives
// "CB+4". Callers refuse 0 before this point.
std::string SatoPitchFrame(LONG pitch) { return pitch >= 1 ? SatoFrame("CB+", pitch, -1) : SatoFrame("CB-", -pitch, -1); }

std::string ConfigCommand(const ConfigChoice& choice) {
  static constexpr int kSpeedCodes[] = {5, 1, 6, 2, 4, 0, 7, 3};
  // An index outside 0..7, including -1 for no radio checked, uses code 0.
  const int c = choice.speed >= 0 && choice.speed < 8 ? kSpeedCodes[choice.speed] : 0;
  // With the defaults (index 5, code 0, transfer on) x is 0x40. Turning transfer off adds 4. Index
  // 0 has code 5 and with transfer on gives 0x45.
  const char x = static_cast<char>(0x40 + c + 4 * (choice.transfer ? 0 : 1));
  // The gap bit is set when gap is off; auto-calibration adds 2 and head check adds 8. The
  // defaults (gap on, the other two off) give 0x40.
  const char y = static_cast<char>(0x40 + (choice.gap ? 0 : 1) + 2 * (choice.autoCalibrate ? 1 : 0) +
                                   8 * (choice.headCheck ? 1 : 0));
  // z is 0x43 without the cutter and 0x47 with it.
  const char z = static_cast<char>(0x43 + 4 * (choice.cutter ? 1 : 0));
  return std::string{kStx, 'K', 'D', x, ',', y, ',', z, kCr, kLf};
}

LONG SendImmediate(const DlgData* dialogData, LPCSTR docName, const std::string& bytes) {
  // Even an empty string opens and closes a document; the result then depends only on opening and
  // closing.
  RawChannel channel(dialogData, docName);
  channel.Send(bytes);
  return channel.Close();
}

BOOL SendSatoEsc(const DlgData* dialogData, LPCSTR command, LONG first, LONG second) {
  const std::string frame = SatoFrame(command, first, second);
  return Spooler_Send(dialogData, frame.data(), static_cast<DWORD>(frame.size()));
}

// Gives the same values that AdvancedOtherButton reads from the controls: sensor type 2 becomes 2,
// type 1 becomes 1 and any other becomes 0. Both scroll values are clamped to the bars' ranges of
// 0..400 and 0..6000.
void SatoValuesFromDevMode(DlgData* dialogData) {
  const THDEVMODE* dm = &dialogData->dm;
  const LONG sensor = datDevLong(dm, P_SensorType);
  dialogData->satoSensor = 2 * (sensor == 2 ? 1 : 0) + (sensor == 1 ? 1 : 0);
  dialogData->satoMedia = datDevLong(dm, P_MediaType) == 1 ? 1 : 0;
  dialogData->satoContinuous = datDevLong(dm, P_ContinuousForm) == 1 ? 1 : 0;
  dialogData->satoScroll1 = std::clamp<LONG>(datDevLong(dm, P_RibbonSaver), 0, 400);
  dialogData->satoScroll2 = std::clamp<LONG>(datDevLong(dm, P_DualBuffer), 0, 6000);
}

std::string ImmediateResultText(LONG result) {
  UINT id = 0;
  // Only the three failure codes have a message. IMM_SENT, -1 and any other value give an empty
  // string.
  switch (result) {
    case IMM_OPEN_FAILED: id = STR_IMM_OPEN_FAILED; break;
    case IMM_SEND_FAILED: id = STR_IMM_SEND_FAILED; break;
    case IMM_REFUSED: id = STR_IMM_PITCH_ZERO; break;
    default: return "";
  }
  char text[GETSTRING_SIZE];
  UILOADSTRING(nullptr, id, text, sizeof text);
  return text;
}

// ---- Commands by name ----

std::vector<ImmediateCommandInfo> ImmediateCommands(const DlgData* dialogData) {
  static const ImmediateCommandInfo kAll[] = {
      {SETUP_T_SETTINGS, "settings", "", "send the sensor, media, strip, backfeed and label length settings"},
      {SETUP_T_SATO, "status", "", "status print"},
      {SETUP_T_SATO, "calibrate", "", "calibrate the sensor"},
      {SETUP_T_SATO, "test", "", "test print"},
      {SETUP_T_SATO, "pitch", "N", "pitch offset N, -9 to 9 but not 0"},
      {SETUP_T_SATO, "serial", "BAUD PARITY BITS STOP",
       "serial port: BAUD 2400, 4800, 9600 or 19200; PARITY N, E or O; BITS 7 or 8; STOP 1 or 2"},
      {SETUP_T_CONFIG, "config", "[speed=1..8] [transfer=0|1] [gap=0|1] [autocal=0|1] [headcheck=0|1] [cutter=0|1]",
       "printer configuration (defaults: speed 6, transfer 1, gap 1, the others 0)"},
  };
  std::vector<ImmediateCommandInfo> offered;
  // The family check comes first, so a 202 printer without FontBuffer offers nothing, even though
  // "config" is listed for 202.
  if (!IsImmediate(dialogData)) return offered;
  const LONG t = TemplateOf(dialogData);
  for (const auto& info : kAll)
    if (info.templateId == t) offered.push_back(info);
  return offered;
}

LONG RunImmediateCommand(DlgData* dialogData, const std::string& name, const std::vector<std::string>& arguments,
                         std::string& message) {
  message.clear();
  // Lookup is limited to the commands this printer offers, so a name from another family is
  // reported as unknown, not run.
  const auto offered = ImmediateCommands(dialogData);
  const auto found = std::find_if(offered.begin(), offered.end(), [&](const auto& c) { return name == c.name; });
  if (found == offered.end()) {
    message = "no command \"" + name + "\" for this printer";
    return -1;
  }
  const auto wrongCount = [&](size_t n) {
    if (arguments.size() == n) return false;
    // A command that takes arguments reports its argument pattern from the table; one that takes
    // none says so.
    message = "command \"" + name + "\" takes " + (n == 0 ? std::string("no arguments") : found->arguments);
    return true;
  };
  LONG result = -1;
  if (name == "settings") {
    if (wrongCount(0)) return -1;
    result = SendSettings(dialogData);
  } else if (name == "status" || name == "calibrate" || name == "test") {
    if (wrongCount(0)) return -1;
    // A host call has no dialog controls, so the SATO values are filled from the working device
    // mode before any frame is built.
    SatoValuesFromDevMode(dialogData);
    result = SendSatoJob(dialogData, name == "status" ? SatoJob::Status
                                     : name == "calibrate" ? SatoJob::Calibrate : SatoJob::Test);
  } else if (name == "pitch") {
    LONG pitch = 0;
    if (wrongCount(1)) return -1;
    // The range is checked here rather than clamped, so 12 is refused with a message. 0 passes
    // this check and SendSatoPitch then returns IMM_REFUSED.
    if (!ParseLong(arguments[0], pitch) || pitch < -SATO_PITCH_LIMIT || pitch > SATO_PITCH_LIMIT) {
      message = "pitch \"" + arguments[0] + "\" is not a number from -9 to 9";
      return -1;
    }
    result = SendSatoPitch(dialogData, pitch);
  } else if (name == "serial") {
    if (wrongCount(4)) return -1;
    const auto baud = std::find_if(std::begin(kBaudRates), std::end(kBaudRates),
                                   [&](LPCSTR b) { return arguments[0] == b; });
    const std::string& parity = arguments[1];
    if (baud == std::end(kBaudRates) || (parity != "N" && parity != "E" && parity != "O") ||
        (arguments[2] != "7" && arguments[2] != "8") || (arguments[3] != "1" && arguments[3] != "2")) {
      message = std::string("serial settings are ") + found->arguments + ": " + found->description;
      return -1;
    }
    SatoValuesFromDevMode(dialogData);
    result = SendSatoSerial(dialogData, *baud, parity[0], arguments[2] == "8" ? 8 : 7, arguments[3] == "1" ? 1 : 2);
  } else if (name == "config") {
    // Starts from the ConfigChoice defaults, so omitted keys keep speed index 5, transfer and gap
    // on, and the rest off. A key that is given twice takes its last value.
    ConfigChoice choice;
    for (const std::string& argument : arguments) {
      const size_t eq = argument.find('=');
      const std::string key = argument.substr(0, eq), value = eq == std::string::npos ? "" : argument.substr(eq + 1);
      LONG speed = 0;
      bool ok = eq != std::string::npos;
      if (ok && key == "speed") {
        // The user's speed runs from 1 to 8 and the index from 0 to 7, so "speed=3" gives index 2
        // and code 6. A refused value is stored here but the command returns before sending.
        ok = ParseLong(value, speed) && speed >= 1 && speed <= 8;
        choice.speed = speed - 1;
      } else if (ok && key == "transfer") ok = ParseFlag(value, choice.transfer);
      else if (ok && key == "gap") ok = ParseFlag(value, choice.gap);
      else if (ok && key == "autocal") ok = ParseFlag(value, choice.autoCalibrate);
      else if (ok && key == "headcheck") ok = ParseFlag(value, choice.headCheck);
      else if (ok && key == "cutter") ok = ParseFlag(value, choice.cutter);
      else ok = false;
      if (!ok) {
        message = "\"" + argument + "\" is not one of " + found->arguments;
        return -1;
      }
    }
    result = SendConfig(dialogData, choice);
  }
  // The message is empty for IMM_SENT and is the failure text otherwise.
  message = ImmediateResultText(result);
  return result;
}

// ---- Dialogs ----

INT_PTR OpenImmediateDlg(HINSTANCE instance, HWND owner, DlgData* dialogData) {
  // A missing block, or one without the expected signature, is refused with IDCANCEL and no dialog
  // is shown.
  if (dialogData == nullptr || dialogData->signature != DLGDATA_SIGNATURE) return IDCANCEL;
  // The dialog template id is the family template plus 50, so 206 opens 256 and 202 opens 252.
  return DIALOGBOXPARAM(instance, TemplateOf(dialogData) + IMMEDIATE_TEMPLATE_OFFSET, owner, ImmediateDlgFn,
                        reinterpret_cast<LPARAM>(dialogData));
}

INT_PTR CALLBACK ImmediateDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* data = static_cast<DlgData*>(ParseLParam(dialog, message, lParam));
  if (message == WM_INITDIALOG) {
    // The dialog is closed at once when the block does not check out, so later messages never
    // reach the command code with a bad block.
    if (data == nullptr || data->signature != DLGDATA_SIGNATURE) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    HelpInitDialog(dialog, data);
    const LONG t = TemplateOf(data);
    if (t == SETUP_T_SATO) {
      SendDlgItemMessageA(dialog, SATO_BAUD_LIST, CB_RESETCONTENT, 0, 0);
      for (LPCSTR baud : kBaudRates)
        SendDlgItemMessageA(dialog, SATO_BAUD_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(baud));
      // Starts with no baud selected and both Send buttons disabled. UpdateSerialButton and the
      // pitch field's notifications enable them once the inputs are complete.
      SendDlgItemMessageA(dialog, SATO_BAUD_LIST, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      Enable(dialog, SATO_SERIAL_SEND, false);
      SetDlgItemInt(dialog, SATO_PITCH_FIELD, 0, TRUE);
      Enable(dialog, SATO_PITCH_SEND, false);
    } else if (t == SETUP_T_CONFIG) {
      // These radios match the ConfigChoice defaults (index 5, transfer, gap), so the dialog and a
      // host "config" with no arguments send the same command.
      for (int id : {206, CONFIG_TRANSFER, CONFIG_GAP}) CheckButton(dialog, id, 1);
    }
    return TRUE;
  }
  if (data == nullptr || data->signature != DLGDATA_SIGNATURE) return FALSE;
  const LONG t = TemplateOf(data);
  const LONG helpId = t + IMMEDIATE_TEMPLATE_OFFSET;
  // Help messages are handled before commands; the family's dialog id also serves as the help
  // context.
  if (HelpMessage(dialog, message, wParam, lParam, data, helpId, helpId)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // OK and Cancel both just close the dialog. Commands are sent by their own buttons, so nothing
  // is applied here.
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, id);
  } else if (t == SETUP_T_SATO) {
    SatoCommand(dialog, data, id, code);
  } else if (t == SETUP_T_CONFIG && id == CONFIG_SEND) {
    ReportResult(dialog, SendConfig(data, ConfigFromDialog(dialog)));
  }
  return TRUE;
}

void AdvancedOtherButton(HWND dialog, DlgData* dialogData) {
  if (!IsImmediate(dialogData)) return;
  const LONG t = TemplateOf(dialogData);
  if (t == SETUP_T_SATO) {
    // The SATO frames are built from these fields, so the advanced dialog's current controls are
    // captured before the immediate dialog opens. The sensor value comes out as 2 for control 112,
    // 1 for 111, or their sum if both are checked.
    dialogData->satoSensor = 2 * GetButtonCheck(dialog, 112) + GetButtonCheck(dialog, 111);
    dialogData->satoMedia = GetButtonCheck(dialog, 108);
    dialogData->satoContinuous = GetButtonCheck(dialog, 115);
    HWND first = GetDlgItem(dialog, 113), second = GetDlgItem(dialog, 114);
    // A missing scroll bar counts as position 0.
    dialogData->satoScroll1 = first != nullptr ? GetScrollPos(first, SB_CTL) : 0;
    dialogData->satoScroll2 = second != nullptr ? GetScrollPos(second, SB_CTL) : 0;
    OpenImmediateDlg(hModule, dialog, dialogData);
  } else if (t == SETUP_T_CONFIG) {
    OpenImmediateDlg(hModule, dialog, dialogData);
  } else {
    // The advanced dialog's controls are stored into the device mode first, because
    // SettingsCommand reads its values from there.
    AdvancedOKHandler(dialog, &dialogData->dm, dialogData->record);
    const LONG result = SendSettings(dialogData);
    // What the printer now holds is kept, even if the dialog is then cancelled.
    if (result == IMM_SENT) AdvancedKeepSettings(dialogData);
    ReportResult(dialog, result);
  }
}
