// The printer data record and every record it holds or points to: everything the user interface
// knows about a printer model, loaded from the printer database by the readers of this folder and
// released as a whole.
//
// These are in-memory records: those that hold pointers use the native pointer width and their
// byte sizes are not an exchange format. The barcode font record keeps fixed positions because
// the barcode font dialogs copy its kind-specific bytes as blocks.
//
// "Owner" fields hold the global-heap block behind the pointer that follows them; the owner frees
// it. Strings are NUL-terminated 8-bit strings of the system code page that fit their arrays.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/platform.h"

// ---------------------------------------------------------------------------------------------
// Sizes and fixed values

#define PRN_STATE_EMPTY 85      // 0x55: empty or incomplete record
#define PRN_STATE_VALID 170     // 0xAA: after a successful read
#define PRN_MIN_VERSION 8       // a database older than this is refused

#define PRN_NAME_SIZE 32        // [Printer] Name
#define PRN_SLOTS 4             // memory slots 0 to 3
#define PRN_CODEPAGES 16        // code page rows
#define PRN_CODEPAGES_NAMED 7   // rows with a character set; the rest hold -1 and an empty name

#define ESC_FIRST 1             // escape ids 1 to 46
#define ESC_LAST 46
#define ESC_OFFSETS 47          // offsets indexed by escape id; index 0 holds no escape
#define CONST_FIRST 200         // printer constants 200 to 260
#define CONST_LAST 260
#define CONST_COUNT 61
#define DEV_FIRST 300           // device parameters 300 to 365
#define DEV_LAST 365
#define DEV_COUNT 66
#define DERIVED_FIRST 400       // derived parameters 400 to 405
#define DERIVED_LAST 405
#define STR_FIRST 500           // printer strings 500 to 505
#define STR_LAST 505
#define STR_COUNT 6
#define STR_SIZE 64
#define QUOR_FIRST 600          // feature limits 600 to 654
#define QUOR_LAST 654
#define QUOR_COUNT 55

#define SLOT_NAME_SIZE 32
#define CP_NAME_SIZE 32
#define CP_CODE_SIZE 16
#define CHARMAP_SIZE 257        // byte c: code sent for ANSI character c; byte 256 is never sent
#define FORMAT_NAME_SIZE 16     // at most 15 characters
#define FORMAT_ID_BASE 1000     // database format i has id 1000 + i
#define CHARSET_BITMAP_SIZE 32  // 256 bits, bit (7 - c % 8) of byte c / 8 for code c
#define CHARSET_LF 10           // line feed and carriage return: allowed in every character set
#define CHARSET_CR 13
// Allows code c (0 to 255) in a character set bitmap.
inline void CharsetAllow(BYTE* bitmap, unsigned c) { bitmap[c / 8] |= static_cast<BYTE>(0x80u >> (c % 8)); }
#define PICTURE_SIZE 32
#define EXPANSION_SIZE 15       // magnification factors, then 255 in every remaining position
#define EXPANSION_END 255
#define PROPORT_TABLE_SIZE 257  // value 1 + c: width of character c; value 0 unused
#define PROPORT_DEFAULT_WIDTH 10
#define CARD_DESCRIPTION_SIZE 32

#define FONT_NAME_SIZE 40       // family and original face name, at most 39 characters
#define FONT_ESC_SIZE 32        // the font's own selection text, at most 31 characters
#define FONT_NO_SLOT 65535      // slot of a printer (not card) font
#define FONT_NO_CODEPAGE 65535  // codepage of a font made for no particular character set

#define PAPER_NAME_SIZE 64
#define PAPER_KIND_TEXT_SIZE 64
#define PAPER_AREAS 10          // at most 10 areas are stored
#define PAPER_USER_DEFINED 256  // paper size number of the user-defined paper; 256 + i: paper i
#define FORM_LOCK_DARKNESS 1    // paperLocks: darkness locked to the selected paper's value
#define FORM_LOCK_SPEED 2       // paperLocks: speed locked likewise
#define FORM_PROP_DARKNESS 2    // paperProps: papers carry a darkness
#define FORM_PROP_SPEED 4       // paperProps: papers carry a speed

#define BARCODE_NAME_SIZE 10    // at most 9 characters
#define BARCODE_2D_PARAMS 6

// Barcode kinds (of the type records and of the barcode fonts).
#define BARKIND_LINEAR 0
#define BARKIND_PDF417 1
#define BARKIND_MAXICODE 2
#define BARKIND_DATAMATRIX 3

// Slot type bits (SlotInfo::type and the MCSlotType device parameters).
#define SLOT_TYPE_HEIGHT 4      // the slot's memory extends the longest label
#define SLOT_TYPE_MEMORY 8      // the slot whose size is the printer's memory size
#define SLOT_TYPE_OVERLAY 16    // the slot holds overlays

// ---------------------------------------------------------------------------------------------
// Small records

// One of the printer's memory slots, from [MemoryCards] MCSlot1 to MCSlot4.
typedef struct _SlotInfo {
  CHAR name[SLOT_NAME_SIZE];   // at most 31 characters
  DWORD size;                  // bytes
  LONG type;                   // type mask (SLOT_TYPE_*)
  LONG value;                  // second value
  CHAR text1[SLOT_NAME_SIZE];  // two further strings, at most 31 characters each
  CHAR text2[SLOT_NAME_SIZE];
} SlotInfo;

// A code page choice: character set (-1 for a row without one), its name and the printer's own
// code for it ([Codepages] CPn).
typedef struct _CodepageInfo {
  LONG charset;
  CHAR name[CP_NAME_SIZE];
  CHAR code[CP_CODE_SIZE];
} CodepageInfo;

// A character map ([AnsiToOem] AnsiToOemN).
typedef struct _CharMap {
  WORD index;
  BYTE map[CHARMAP_SIZE];
  BYTE spare;
} CharMap;

// A format table: the character codes a format accepts.
typedef struct _FormatTable {
  WORD kind;                               // 0
  CHAR name[FORMAT_NAME_SIZE];
  WORD id;                                 // 1000 + index for the database's formats
  BYTE bitmap[CHARSET_BITMAP_SIZE];        // character set bitmap
} FormatTable;

// A proportional width table.
typedef WORD ProportTable[PROPORT_TABLE_SIZE];

// One date or time picture offered to the user.
typedef CHAR PictureText[PICTURE_SIZE];

// [DatePictures] / [TimePictures].
typedef struct _PictureList {
  HGLOBAL owner;
  LONG count;
  PictureText* items;
} PictureList;

// ---------------------------------------------------------------------------------------------
// Papers (the forms table)

typedef struct _PaperKind {
  WORD id;                          // 1-based position
  CHAR name[PAPER_KIND_TEXT_SIZE];  // at most 63 characters
  CHAR text[PAPER_KIND_TEXT_SIZE];  // second text, at most 63 characters
  DWORD value;
} PaperKind;

// One printable area of a paper (AREAn: four 16-bit values and one 32-bit value).
typedef struct _PaperArea {
  WORD values[4];
  DWORD value;
} PaperArea;

// A paper (label stock); lengths in tenths of a millimetre, 16-bit values keep the low 16 bits.
typedef struct _PaperInfo {
  CHAR name[PAPER_NAME_SIZE];
  WORD id;  // 256 + position once handed out
  WORD kind;
  WORD darkness;
  WORD speed;
  WORD sensor;
  WORD unit;
  WORD width;
  WORD height;
  WORD gap;
  WORD mark;
  WORD leftMargin;
  WORD topMargin;
  WORD printWidth;
  WORD printHeight;
  PaperArea areas[PAPER_AREAS];
  SHORT areaCount;  // number of AREA keys, at most PAPER_AREAS
  DWORD flags;
} PaperInfo;

typedef struct _FormTable {
  HGLOBAL kindsOwner;
  HGLOBAL papersOwner;
  DWORD paperLocks;  // FORM_LOCK_*
  DWORD paperProps;  // FORM_PROP_*
  LONG kindCount;
  PaperKind* kinds;
  LONG paperCount;
  PaperInfo* papers;
} FormTable;

// ---------------------------------------------------------------------------------------------
// Fonts, barcodes and memory card contents

// A printer font, a code page variant of one, a card font or a barcode font's placeholder.
typedef struct _FontInfo {
  WORD index;                        // position in the resolution; a card font's download id
  WORD slot;                         // FONT_NO_SLOT, or a card font's slot
  WORD spare;
  CHAR family[FONT_NAME_SIZE];
  CHAR origFaceName[FONT_NAME_SIZE];
  CHAR esc[FONT_ESC_SIZE];
  WORD height;
  WORD width;
  WORD minHeight;
  WORD minWidth;
  WORD extLeading;
  WORD intLeading;
  WORD descent;
  BYTE xExpansions[EXPANSION_SIZE];
  BYTE yExpansions[EXPANSION_SIZE];
  WORD italic;
  WORD bold;
  WORD vector;
  WORD fontFamily;
  WORD proportTable;                 // 1-based width table, 0 for fixed pitch
  WORD ansiToOem;                    // character map number
  WORD yExpansionCount;              // entries of yExpansions before the first 255
  WORD format;                       // format table id (default 1000)
  WORD minPitch;
  WORD maxPitch;
  WORD codepage;                     // character set, FONT_NO_CODEPAGE for none
} FontInfo;

// Parameters of a linear symbology, in the order they are stored (pN: Nth value of the key).
typedef struct _BarcodeLinear {
  WORD p1;
  LONG p3;
  LONG p2;
  LONG p4;
  LONG p5;
  WORD p6;
  WORD p7;
} BarcodeLinear;

// A barcode symbology of the resolution ("Barcode" + i of its barcode section).
typedef struct _BarcodeInfo {
  LONG kind;                      // BARKIND_*
  WORD type;                      // barcode type id
  WORD number;                    // second number
  CHAR name[BARCODE_NAME_SIZE];   // at most 9 characters
  union {
    BarcodeLinear linear;         // kind 0
    LONG params[BARCODE_2D_PARAMS];  // kinds 1 to 3, in value order
  };
  DWORD options;                  // option mask
} BarcodeInfo;

// The kind-specific parts of a barcode font, at fixed positions.
typedef struct _BarFontLinear {
  LONG height;      // 0
  LONG ratio;       // 4
  WORD expansion;   // 8
  WORD reserved;
  DWORD flags;      // 12
} BarFontLinear;
typedef struct _BarFontPdf417 {
  WORD height;      // 0
  WORD width;       // 2
  WORD security;    // 4
  WORD columns;     // 6
  WORD rows;        // 8
  WORD reserved;
  DWORD flags;      // 12
} BarFontPdf417;
typedef struct _BarFontMaxiCode {
  WORD mode;        // 0
  WORD reserved;
  DWORD flags;      // 4
} BarFontMaxiCode;
typedef struct _BarFontDataMatrix {
  WORD width;       // 0
  WORD height;      // 2
  WORD columns;     // 4
  WORD rows;        // 6
  WORD formatId;    // 8
  WORD ecc;         // 10
  WORD border;      // 12
  WORD mirror;      // 14
  WORD inverse;     // 16
  WORD quietZone;   // 18
  DWORD flags;      // 20
} BarFontDataMatrix;

#define BARFONT_DATA_SIZE 24

// A barcode font ([BARFONTn] of the barcode fonts file).
typedef struct _BarFontInfo {
  LONG kind;   // BARKIND_*
  WORD id;
  WORD spare;
  union {
    BarFontLinear linear;
    BarFontPdf417 pdf417;
    BarFontMaxiCode maxicode;
    BarFontDataMatrix datamatrix;
    BYTE data[BARFONT_DATA_SIZE];
  };
} BarFontInfo;

// The barcode font dialogs' form: every kind's part at a position of its own.
typedef struct _BarFontDialog {
  LONG kind;
  WORD id;
  WORD spare;
  BarFontLinear linear;          // 8
  BarFontPdf417 pdf417;          // 24
  BarFontDataMatrix datamatrix;  // 40
  BarFontMaxiCode maxicode;      // 64
} BarFontDialog;

static_assert(sizeof(BarFontLinear) == 16 && offsetof(BarFontLinear, expansion) == 8 &&
              offsetof(BarFontLinear, flags) == 12);
static_assert(sizeof(BarFontPdf417) == 16 && offsetof(BarFontPdf417, rows) == 8 &&
              offsetof(BarFontPdf417, flags) == 12);
static_assert(sizeof(BarFontMaxiCode) == 8 && offsetof(BarFontMaxiCode, flags) == 4);
static_assert(sizeof(BarFontDataMatrix) == 24 && offsetof(BarFontDataMatrix, quietZone) == 18 &&
              offsetof(BarFontDataMatrix, flags) == 20);
static_assert(sizeof(BarFontInfo) == 32 && offsetof(BarFontInfo, data) == 8);
static_assert(sizeof(BarFontDialog) == 72);
static_assert(offsetof(BarFontDialog, linear) == 8 && offsetof(BarFontDialog, pdf417) == 24 &&
              offsetof(BarFontDialog, datamatrix) == 40 && offsetof(BarFontDialog, maxicode) == 64);

// A graphic downloaded to a memory card.
typedef struct _CardGraphic {
  WORD slot;
  WORD downloadId;
  HGLOBAL nameOwner;  // block holding the name
  LPSTR name;         // in nameOwner
  LONG width;         // read as 16-bit, sign-extended
  LONG height;
} CardGraphic;

// ---------------------------------------------------------------------------------------------
// The resolution block and the record

typedef struct _ResolutionData {
  HGLOBAL escPoolOwner;                     // escape pool: NUL-terminated texts, byte 0 empty
  LPSTR escPool;
  WORD escOffsets[ESC_OFFSETS];             // by escape id; 0 = empty escape
  LONG constants[CONST_COUNT];              // ids 200 to 260
  CHAR strings[STR_COUNT][STR_SIZE];        // ids 500 to 505
  LONG limits[QUOR_COUNT];                  // ids 600 to 654
  LONG defaults[DEV_COUNT];                 // ids 300 to 365
  LONG fontCount;                           // font entries (sizes offered count separately)
  HGLOBAL fontsOwner;
  FontInfo* fonts;
  LONG barFontCount;
  HGLOBAL barFontsOwner;
  BarFontInfo* barFonts;
  LONG cardEntryCount;
  HGLOBAL cardEntriesOwner;
  CardGraphic* cardEntries;
  CHAR cardDescriptions[PRN_SLOTS][CARD_DESCRIPTION_SIZE];  // one per slot
  LONG barcodeCount;
  HGLOBAL barcodesOwner;
  BarcodeInfo* barcodes;
} ResolutionData;

typedef struct _PrnData {
  WORD state;                 // PRN_STATE_EMPTY / PRN_STATE_VALID
  LONG version;               // [Version] Version
  HGLOBAL proportOwner;       // block of the width tables
  HGLOBAL ansiToOemOwner;     // block of the character maps
  HGLOBAL formatOwner;        // block of the format tables
  LONG resolutionCount;       // 0 or 1
  ResolutionData resolution;
  DWORD proportCount;         // database tables + one per card font
  DWORD proportRes;           // [ProportTables] ProportTableRes
  ProportTable* proportTables;
  LONG ansiToOemCount;        // [AnsiToOem] AnsiToOemNum
  CharMap* ansiToOem;
  DWORD formatCount;          // database tables + one per card format
  FormatTable* formatTables;
  PictureList datePictures;
  PictureList timePictures;
  SlotInfo slots[PRN_SLOTS];
  CHAR name[PRN_NAME_SIZE];   // [Printer] Name
  FormTable forms;
  CodepageInfo codepages[PRN_CODEPAGES];
  void* extra;                // further block owned by the record; null when built
} PrnData;

// The record is a plain block: zero-filled, copied and freed as bytes. Allocate it with
// sizeof(PrnData).
static_assert(std::is_standard_layout_v<PrnData> && std::is_trivially_copyable_v<PrnData>);
static_assert(std::is_standard_layout_v<ResolutionData> && std::is_trivially_copyable_v<ResolutionData>);
