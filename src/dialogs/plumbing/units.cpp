// Lengths in the user's unit, plain numbers, button states and control groups.
#include <cstring>

#include "database/readers/params.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"

namespace {

constexpr double kTenthsToHundredthsInch = 0.39370078740157477;
constexpr double kHundredthsInchToTenths = 2.54;
constexpr double kRoundToInch = 1.27;  // half of a hundredth of an inch, in tenths of a millimetre
constexpr double kMaxLength = 2147483647;  // a length the device mode holds whole (32 bits)
constexpr int kShownDecimals = 2;

// The user's decimal separator: the first character of "sDecimal" in section "intl" of the user
// profile, a comma when the key is absent or empty.
CHAR DecimalSeparator() {
  CHAR value[4] = "";
  GetProfileStringA("intl", "sDecimal", ",", value, sizeof value);
  return value[0] != 0 ? value[0] : ',';
}

bool Metric(const THDEVMODE* dm) { return datDevLong(dm, P_UnitMM) != 0; }

}  // namespace

int GetUnitName(const THDEVMODE* dm, LPSTR buffer, int size) {
  return UILOADSTRING(hModule, Metric(dm) ? STR_UNIT_CM : STR_UNIT_INCH, buffer, size);
}

void SetDlgItemUnitLong(HWND dialog, const THDEVMODE* dm, int id, LONG value) {
  const CHAR separator = DecimalSeparator();
  // Hundredths of the unit shown: tenths of a millimetre are hundredths of a centimetre.
  // Inches are rounded on the magnitude, so that a negative length shows as its positive one does
  // and reads back to the same value (-25.4 mm is -1,00, not -0,99).
  LONG shown = value;
  if (!Metric(dm)) {
    const double magnitude = value < 0 ? -static_cast<double>(value) : value;
    const auto hundredths = static_cast<LONG>((magnitude + kRoundToInch) * kTenthsToHundredthsInch);
    shown = value < 0 ? -hundredths : hundredths;
  }

  CHAR text[UNIT_TEXT_SIZE];
  int position = UNIT_TEXT_SIZE - 1;
  text[position] = 0;
  unsigned long long magnitude = shown < 0 ? 0ULL - static_cast<unsigned long long>(shown) : shown;
  for (int digits = 0; magnitude != 0 || digits <= kShownDecimals; ++digits) {
    if (digits == kShownDecimals) text[--position] = separator;
    text[--position] = static_cast<CHAR>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (shown < 0) text[--position] = '-';
  SetDlgItemTextA(dialog, id, text + position);
}

void SetDlgItemUnit(HWND dialog, const THDEVMODE* dm, int id, LONG param) {
  SetDlgItemUnitLong(dialog, dm, id, datDevLong(dm, param));
}

LONG GetDlgItemUnitLong(HWND dialog, const THDEVMODE* dm, int id) {
  const CHAR separator = DecimalSeparator();
  CHAR text[UNIT_TEXT_SIZE] = "";
  if (GetDlgItem(dialog, id) == nullptr) return 0;
  GetDlgItemTextA(dialog, id, text, sizeof text);
  text[UNIT_TEXT_SIZE - 1] = 0;

  const CHAR* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;

  double number = 0;
  int decimals = 0;
  bool separatorSeen = false;
  for (;; ++p) {
    if (*p >= '0' && *p <= '9') {
      number = number * 10 + (*p - '0');
      if (separatorSeen) ++decimals;
    } else if (*p == separator && *p != 0) {
      separatorSeen = true;  // a further separator is passed over
    } else {
      break;
    }
  }
  for (int d = decimals; d < kShownDecimals; ++d) number *= 10;
  for (int d = kShownDecimals; d < decimals; ++d) number *= 0.1;
  if (!Metric(dm)) number *= kHundredthsInchToTenths;
  if (number > kMaxLength) number = kMaxLength;
  const LONG magnitude = static_cast<LONG>(number);
  return negative ? -magnitude : magnitude;
}

void GetDlgItemUnit(HWND dialog, THDEVMODE* dm, int id, LONG param) {
  if (dm == nullptr || GetDlgItem(dialog, id) == nullptr) return;
  datSetDevLong(dm, param, GetDlgItemUnitLong(dialog, dm, id));
}

void SetDlgItemLong(HWND dialog, const THDEVMODE* dm, int id, LONG param) {
  SetDlgItemInt(dialog, id, static_cast<UINT>(datDevLong(dm, param)), FALSE);
}

void CheckButton(HWND dialog, int id, LONG state) {
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

LONG GetButtonCheck(HWND dialog, int id) {
  return static_cast<LONG>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CALLBACK WindowEnumProc(HWND child, LPARAM group) {
  const LONG id = GetWindowLongW(child, GWL_ID) & 0xFFFF;
  if (id >= GROUP_ID_FIRST && id <= GROUP_ID_LAST) ShowWindow(child, id / 100 == group ? SW_SHOWNORMAL : SW_HIDE);
  return TRUE;
}
