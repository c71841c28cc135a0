// Commands sent straight to the printer, without a print job from an application, through the raw
// channel of the dialog data block's printer (a RAW document on its port):
//   template 210: the "Other" button stores the dialog's settings and sends one block of
//                 configuration commands built from a command template;
//   template 206: the immediate commands dialog (256) sends status print, calibration, test
//                 print, pitch and serial-port commands, framed for these printers;
//   template 202 with the printer constant FontBuffer: the immediate commands dialog (252) sends
//                 one configuration command built from its radio buttons.
// Every command is built whole in a growable string before it is sent; a port that cannot be
// opened or written is reported.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define SETUP_T_CONFIG 202    // configuration command family (with FontBuffer)
#define SETUP_T_SATO 206      // framed commands family
#define SETUP_T_SETTINGS 210  // command-template family
#define IMMEDIATE_TEMPLATE_OFFSET 50  // the immediate dialog of template T is T + 50

// Results of sending one command.
#define IMM_SENT 0
#define IMM_OPEN_FAILED 1  // the port could not be opened
#define IMM_SEND_FAILED 2  // the port took the command only in part (or refused to close)
#define IMM_REFUSED 3      // nothing sent: the command's value is not allowed (pitch 0)

// Message strings of the results (and the message box titles 188 "Error" / 169 "Driver").
#define STR_IMM_OPEN_FAILED 290
#define STR_IMM_SEND_FAILED 291
#define STR_IMM_PITCH_ZERO 292
#define STR_ERROR_TITLE 188

// Controls of the SATO immediate dialog (256).
#define SATO_STOP1 110    // 1 stop bit (else 2: 111)
#define SATO_STOP2 111
#define SATO_PARITY_NONE 112
#define SATO_PARITY_EVEN 113
#define SATO_PARITY_ODD 114
#define SATO_BITS8 115    // 8 data bits (else 7: 116)
#define SATO_BITS7 116
#define SATO_BAUD_LIST 117
#define SATO_STATUS 118
#define SATO_CALIBRATE 119
#define SATO_PITCH_FIELD 120
#define SATO_PITCH_SEND 121
#define SATO_SERIAL_SEND 125
#define SATO_TEST_PRINT 126
#define SATO_PITCH_LIMIT 9
// Controls of the configuration dialog (252).
#define CONFIG_SPEED_FIRST 201  // 201..206, 208, 209
#define CONFIG_TRANSFER 210     // with 211
#define CONFIG_GAP 212          // with 213
#define CONFIG_AUTOCAL 214
#define CONFIG_HEADCHECK 215
#define CONFIG_CUTTER 216
#define CONFIG_SEND 217

BOOL IsImmediate(const DlgData* dialogData);
BOOL IsImmSato(const DlgData* dialogData);

// Opens the immediate commands dialog (template T + 50) on the block. Its end code.
INT_PTR OpenImmediateDlg(HINSTANCE instance, HWND owner, DlgData* dialogData);
INT_PTR CALLBACK ImmediateDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The "Other" button of the advanced dialog on template T.
void AdvancedOtherButton(HWND dialog, DlgData* dialogData);

// ---- Text editing of command templates ----
// Index of the first occurrence of `pattern` at or after `from`; -1 when none or the text is empty.
LONG strfind(const std::string& text, LPCSTR pattern, size_t from = 0);
// Replaces `length` characters at `position` with `replacement` (cut to the text's end).
void strreplace(std::string& text, size_t position, LPCSTR replacement, size_t length);
// Resolves every block opening ... closing: keep drops the two markers, otherwise the whole block
// goes. Blocks do not nest. An opening marker without a closing one after it ends the work: it
// and the rest stay as they are. The number of blocks resolved.
LONG RemoveEsc2(std::string& text, LPCSTR opening, LPCSTR closing, BOOL keep);
// RemoveEsc2 for "{if(" name ")}" ... "{endif}", keeping the content when value is non-zero.
LONG RemoveEsc(std::string& text, LPCSTR name, LONG value);
// Replaces every "{" name "}" with the value in decimal. The number of replacements.
LONG ReplaceEsc(std::string& text, LPCSTR name, LONG value);

// ---- Commands ----
// The command template of family 210.
extern const char kSettingsTemplate[];
#define SETTINGS_TEMPLATE_SIZE 211
// The configuration block of family 210 for the device mode and record, every value clamped to
// the range its field allows.
std::string SettingsCommand(const PrnData* record, const THDEVMODE* dm);
// A SATO frame: STX ESC "A" ESC, the command text, the first number when not negative, "," and the
// second when not negative, ESC "Z" ETX.
std::string SatoFrame(LPCSTR command, LONG first, LONG second);
// The frames every SATO command starts with, from the SATO values of the block: media, sensor,
// continuous form, the two positions.
std::string SatoSetupFrames(const DlgData* dialogData);
// The fixed SATO test job (185 bytes).
std::string SatoTestJob();
#define SATO_TEST_JOB_SIZE 185
// The serial-port command: baud text, parity 'N' / 'E' / 'O', data bits 7 or 8, stop bits 1 or 2.
std::string SatoSerialCommand(LPCSTR baud, char parity, LONG dataBits, LONG stopBits);
// The pitch frame; `pitch` must be 1..9 or -9..-1.
std::string SatoPitchFrame(LONG pitch);
// The 10-byte configuration command of family 202: STX "KD" x "," y "," z CR LF.
struct ConfigChoice {
  LONG speed = 5;          // 0..7: the radio 201, 202, 203, 204, 205, 206, 208, 209 checked (-1: none)
  BOOL transfer = TRUE;    // 210 (else 211)
  BOOL gap = TRUE;         // 212 (else 213)
  BOOL autoCalibrate = FALSE;  // 214
  BOOL headCheck = FALSE;      // 215
  BOOL cutter = FALSE;         // 216
};
std::string ConfigCommand(const ConfigChoice& choice);

// Sends `bytes` as one RAW document named docName to the block's printer: IMM_SENT,
// IMM_OPEN_FAILED or IMM_SEND_FAILED.
LONG SendImmediate(const DlgData* dialogData, LPCSTR docName, const std::string& bytes);
// Sends one SATO frame through the channel already open on the block's printer: the write result.
BOOL SendSatoEsc(const DlgData* dialogData, LPCSTR command, LONG first, LONG second);

// The commands by name, as the dialog buttons send them and the host offers them.
struct ImmediateCommandInfo {
  LONG templateId;
  LPCSTR name;
  LPCSTR arguments;    // what follows the name, empty when nothing
  LPCSTR description;  // one line, English
};
// The commands the printer of the block offers (none when it has no immediate commands).
std::vector<ImmediateCommandInfo> ImmediateCommands(const DlgData* dialogData);
// Runs command `name` with its arguments on the block: IMM_* or -1 for an unknown command or bad
// arguments (`message` then says which). For 206 the SATO values come from the working device
// mode as the advanced dialog would capture them.
LONG RunImmediateCommand(DlgData* dialogData, const std::string& name, const std::vector<std::string>& arguments,
                         std::string& message);
// The SATO values of the block from its working device mode (sensor, media, continuous form and
// the two scroll positions), as the advanced dialog's controls show them.
void SatoValuesFromDevMode(DlgData* dialogData);
// The message of a result (string of this module in the current language); empty for IMM_SENT.
std::string ImmediateResultText(LONG result);
