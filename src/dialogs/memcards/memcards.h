// The printer memory dialog, the memory card organiser and the card details.
//
// A printer has four memory slots (A to D). The printer memory dialog (template 107) says per slot
// what it is used for (its slot type), which memory card file is connected to it and how much of
// it is used; it edits the working device mode of the dialog data block in place. A memory card
// is an INI file "<card name>.MMF" in the card folder (the folder of the printer's data file). The
// organiser (template 111) installs card files into that folder, updates them from the file they
// came from, removes them and shows their status; the details dialog (template 112) shows what a
// card holds, with a sample of each font drawn in it.
//
// Every file is written whole beside its target and renamed over it; nothing outside the card
// folder is written or deleted: card names are plain file names of at most 79 characters.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

// Templates
#define DLG_MEMCARDS 107
#define DLG_ORGANIZE 111
#define DLG_CARD_DETAILS 112

// Controls of the printer memory dialog; slot i = 0 to 3 adds i.
#define IDC_MC_CARDS 200       // "Memory cards..."
#define IDC_MC_TYPE 210        // drop-down list of slot types, item data = type value
#define IDC_MC_FILE 220        // drop-down list of card files, " <none>" first
#define IDC_MC_FILE_LABEL 230
#define IDC_MC_SIZE 240        // used size in KB
#define IDC_MC_SIZE_LABEL 250
#define IDC_MC_GROUP 260       // the slot's group box, titled with the slot's name
#define IDC_MC_DETAILS 270     // "..." : details of the connected card
#define IDC_MC_RANGE 280       // "0..%d KB"
#define IDC_MC_EXPLAIN 290     // what the chosen type means

// Controls of the organiser
#define IDC_ORG_STATUS 104
#define IDC_ORG_LIST 105       // sorted list of the installed cards
#define IDC_ORG_INSTALL 107
#define IDC_ORG_DEINSTALL 108
#define IDC_ORG_LOCATION 110   // the file the card was installed from
#define IDC_ORG_UPDATE 111
#define IDC_ORG_DETAILS 112

// Controls of the card details
#define IDC_CD_FONTS 101       // sorted list of the card's fonts, item data = section number
#define IDC_CD_GRAPHICS 102    // sorted list of the card's graphics
#define IDC_CD_SAMPLE 103      // the sample text in the selected font
#define IDC_CD_NAME 104        // the card file (read-only)
#define IDC_CD_SAMPLE_TEXT 105 // the text of the sample
#define IDC_CD_GRAPHIC_FILE 106
#define IDC_CD_FONT_LOADED 107
#define IDC_CD_GRAPHIC_LOADED 108
#define IDC_CD_HEIGHT 109
#define IDC_CD_WIDTH 110
#define IDC_CD_SOURCE 111      // the file the card was installed from (read-only)
#define IDC_CD_SIZE 112
#define IDC_CD_DESCRIPTION 113 // (read-only)

// Slot types: one bit each; 0 is "Not used".
#define MC_TYPE_NOT_USED 0
#define MC_TYPE_READ_ONLY 1
#define MC_TYPE_CARD 2
#define MC_TYPE_EXPANDED 4
#define MC_TYPE_PRODUCTION 8
#define MC_TYPE_OVERLAY 16
#define MC_TYPE_ROWS 6

// Card status: the id of the string that says it.
#define CARD_STATUS_OK 224
#define CARD_STATUS_MISSING 225
#define CARD_STATUS_SOURCE_MISSING 226
#define CARD_STATUS_SOURCE_NEWER 227
#define CARD_STATUS_NO_CARD 228

#define CARD_NAME_MAX 79          // characters of a card name: the device mode's field less its end
#define CARD_FILE_NAME_SIZE 300   // the file-open dialog's buffer, the source path
#define CARD_FILE_MAX_BYTES (4L * 1024 * 1024)  // a larger file is not taken as a card file
#define CARD_SECTIONS_MAX 10000   // fonts and graphics read of one card

// One row of SlotMsg: the type value, the id of its name and of its explanation.
typedef struct _SlotMsgRow {
  WORD type;
  WORD name;
  WORD explanation;
} SlotMsgRow;
extern const SlotMsgRow SlotMsg[MC_TYPE_ROWS];

// ---- The printer memory dialog ----

// Dialog procedure of template 107; its creation parameter is the dialog data block. Nonzero when
// it handled the message.
INT_PTR CALLBACK MemCardDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Fills a combo box (isCombo nonzero: " <none>" first) or a list box with the names of the card
// files of the card folder, without their extension.
void ShowCards(HWND list, DlgData* dialogData, BOOL isCombo);
// Fills the slot's type combo with the types the slot allows, the current one selected.
void ShowTypes(HWND dialog, DlgData* dialogData, LONG slot);
// The type selected in the slot's type combo; 0 when none is.
LONG GetComboSlotType(HWND dialog, LONG slot);
// The row of SlotMsg whose value is `type`; row 0 when none is.
LONG GetTypeIndex(LONG type);
// Shows the explanation, the connected card and the size of the slot's current type; with
// userChange also warns about combinations of the four slots that cannot work together.
void ShowSlotFile(HWND dialog, DlgData* dialogData, LONG slot, BOOL userChange);
// Shows the size field and the details button for the slot's type and card; with userChange warns
// when the card is bigger than the slot.
void ShowFileDetails(HWND dialog, DlgData* dialogData, LONG slot, BOOL userChange);
// The last `ch` of `text`, or null.
LPSTR mystrrchr(LPCSTR text, int ch);

// ---- The organiser and the card details ----

INT_PTR OpenOrganizeDlg(HWND parent, DlgData* dialogData);
// The details of card `cardName` of the card folder. The dialog's end code; 2 without showing it
// when no card file can be named or the file cannot be shown (a message says why).
INT_PTR OpenDetailsDlg(HWND parent, DlgData* dialogData, LPCSTR cardName);
INT_PTR CALLBACK OrganizeDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK DetailsDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Status and source of the card selected in the organiser.
void DisplayCardInfo(HWND dialog, DlgData* dialogData);
// CARD_STATUS_* of card `cardName`.
LONG GetCardStatus(DlgData* dialogData, LPCSTR cardName);
// The organiser's actions.
void AddCard(HWND dialog, DlgData* dialogData);
// Installs `source` as the card of its base name (without its last extension); ask: ask before
// replacing a card the list shows. Nonzero when the card is in place.
BOOL CopyCard(HWND dialog, LPCSTR source, DlgData* dialogData, BOOL ask);
void UpdateCard(HWND dialog, DlgData* dialogData);
void DeleteCard(HWND dialog, DlgData* dialogData);

// The details dialog's parts; `font` is where the sample font is kept.
void ShowCardDetails(HWND dialog, LPCSTR cardPath, HFONT* font);
void DetailsDisplayFontInfo(HWND dialog, LPCSTR cardPath, HFONT* font, BOOL rebuild);
void DetailsDisplayGraphicsInfo(HWND dialog, LPCSTR cardPath);
// The key as a decimal number; `def` when it is missing or empty.
LONG GetProfInt(LPCSTR section, LPCSTR key, LONG def, LPCSTR file);
