// Basic types, handles and constants of the Windows API shapes the module is written against.
// WCHAR is 16-bit on every platform; BOOL, DWORD and LONG are 32-bit; handles and message
// parameters are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define WINAPIV
#define CALLBACK
#define APIENTRY
// extern "C" keeps a function's name free of C++ mangling, and default visibility exports the
// symbol even when the build hides symbols by default, so the function can be looked up by its
// plain name.
#define TU_EXPORT extern "C" __attribute__((visibility("default")))

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
// BOOL is a signed 32-bit int, not bool: any non-zero value counts as true, and TRUE is just 1.
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
// WCHAR is char16_t, so u"" literals and std::u16string data pass as LPWSTR and LPCWSTR without
// casts, whatever size wchar_t has here.
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// The *_PTR types have the width of a pointer, so a pointer stored in one and cast back keeps its
// value on 32-bit and 64-bit builds.
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;
typedef LONG NTSTATUS;
typedef WORD LANGID;
typedef DWORD LCID;
typedef WORD ATOM;
typedef float FLOAT;

typedef BYTE* PBYTE, *LPBYTE;
typedef WORD* PWORD, *LPWORD;
typedef DWORD* PDWORD, *LPDWORD;
typedef LONG* PLONG, *LPLONG;
typedef ULONG* PULONG;
typedef BOOL* PBOOL, *LPBOOL;
typedef INT* PINT, *LPINT;
typedef SHORT* PSHORT;
typedef CHAR* PCHAR, *PSTR, *LPSTR;
typedef const CHAR* PCSTR, *LPCSTR;
typedef WCHAR* PWCHAR, *PWCH, *PWSTR, *LPWSTR;
typedef const WCHAR* PCWCH, *PCWSTR, *LPCWSTR;
typedef const CHAR* PCCH;
typedef void* PVOID, *LPVOID;
typedef const void* LPCVOID;

// WPARAM is unsigned and LPARAM is signed; both are pointer-sized so a pointer fits in a message
// parameter.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

typedef void* HANDLE;
typedef HANDLE* PHANDLE, *LPHANDLE;
// Each handle becomes a pointer to its own struct type, so passing an HDC where an HWND is
// expected fails to compile; a missing handle is nullptr.
#define TU_DECLARE_HANDLE(name) \
  struct name##__ {             \
    int unused;                 \
  };                            \
  typedef struct name##__* name
TU_DECLARE_HANDLE(HWND);
TU_DECLARE_HANDLE(HINSTANCE);
TU_DECLARE_HANDLE(HKEY);
TU_DECLARE_HANDLE(HDC);
TU_DECLARE_HANDLE(HBITMAP);
TU_DECLARE_HANDLE(HBRUSH);
TU_DECLARE_HANDLE(HPEN);
TU_DECLARE_HANDLE(HFONT);
TU_DECLARE_HANDLE(HICON);
TU_DECLARE_HANDLE(HMENU);
TU_DECLARE_HANDLE(HRSRC);
// HMODULE and HINSTANCE are one type, as are HCURSOR and HICON, so they mix freely. HGDIOBJ and
// HGLOBAL are void*, so any typed handle converts to them implicitly, but a cast is needed to go
// back.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HGLOBAL;
// void(*)(void) is the generic function pointer: casting it to the real shape draws no warning.
typedef void(WINAPI* FARPROC)(void);

#ifndef TRUE
// Guarded so that a definition from another header is kept.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
// Counts characters, the terminating null included.
#define MAX_PATH 260
#endif
// -1 goes through LONG_PTR, so every bit is set at pointer width; this is distinct from a null
// handle.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// The cast through DWORD_PTR lets these take pointers and LPARAMs. LOWORD(0x12345678) is 0x5678,
// HIWORD is 0x1234, LOBYTE(0x1234) is 0x34.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
// Each half is masked to 16 bits before the shift, so a negative low half cannot spill into the
// high half: MAKELONG(0x5678, 0x1234) is 0x12345678, and MAKELONG(-1, 0) is 0x0000FFFF.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWORD(a, b) ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// The result goes through DWORD, so it is zero-extended on 64-bit: MAKELPARAM(1, -1) gives the
// LONG -65535, which becomes 0xFFFF0001 as a DWORD and stays positive as an LPARAM.
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// Values below 0x10000 are taken as integer resource ids, not string pointers. MAKEINTRESOURCE
// keeps only 16 bits: 101 stays 101, but 70000 becomes 4464.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
// Primary language in the low 10 bits, sublanguage in the upper 6: MAKELANGID(0x09, 0x01) is
// 0x0409, whose PRIMARYLANGID is 0x09 and SUBLANGID is 1.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)
#define SUBLANGID(lgid) ((WORD)(lgid) >> 10)

// Last-error codes
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_BROKEN_PIPE 109L
#define ERROR_OPEN_FAILED 110L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_DISK_FULL 112L
#define ERROR_CALL_NOT_IMPLEMENTED 120L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_INVALID_LEVEL 124L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_DIRECTORY 267L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#define ERROR_INVALID_PRINTER_NAME 1801L
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#define ERROR_INVALID_PRINTER_COMMAND 1803L
#define ERROR_INVALID_DATATYPE 1804L
#define ERROR_UNKNOWN_PRINTER_DRIVER 1797L
#define ERROR_INVALID_FORM_NAME 1902L
#define ERROR_INVALID_FORM_SIZE 1903L
#define ERROR_FILE_INVALID 1006L
#define ERROR_CONNECTION_REFUSED 1225L
#define ERROR_TIMEOUT 1460L
#define ERROR_NOT_FOUND 1168L
// This platform's own code (bit 29 marks an application's codes): what is to be stored was read
// before someone else changed it; nothing was stored.
#define ERROR_CHANGED_SINCE_READ 0x20000001L

#define STATUS_SUCCESS ((NTSTATUS)0x00000000L)
#define STATUS_BUFFER_OVERFLOW ((NTSTATUS)0x80000005L)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000DL)
// Any status with the top bit set is negative as a 32-bit NTSTATUS and counts as failure, so
// NT_SUCCESS(STATUS_BUFFER_OVERFLOW) is false.
#define NT_SUCCESS(s) (((NTSTATUS)(s)) >= 0)

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
typedef struct tagPOINT {
  LONG x;
  LONG y;
} POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE {
  LONG cx;
  LONG cy;
} SIZE, *PSIZE, *LPSIZE;
typedef SIZE SIZEL;
typedef struct tagRECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef RECT RECTL;

// A 64-bit count split into two 32-bit halves, so the struct needs only 4-byte alignment; the full
// value is (ULONGLONG)dwHighDateTime << 32 | dwLowDateTime.
typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

// The public wide device mode: 220 bytes, laid out as on Windows (little-endian, no padding).
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#pragma pack(push, 2)
// pack(2) rules out padding the compiler might insert, and the static_asserts below pin the size
// and offsets. Example: 32 WCHARs take 64 bytes and four WORDs bring dmFields to 72.
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  // The printer fields and the display fields share bytes 76 to 91; each view is 16 bytes, and
  // dmFields tells which members hold values.
  union {
    struct {
      SHORT dmOrientation;
      SHORT dmPaperSize;
      SHORT dmPaperLength;
      SHORT dmPaperWidth;
      SHORT dmScale;
      SHORT dmCopies;
      SHORT dmDefaultSource;
      SHORT dmPrintQuality;
    };
    struct {
      POINTL dmPosition;
      DWORD dmDisplayOrientation;
      DWORD dmDisplayFixedOutput;
    };
  };
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
#pragma pack(pop)
// If a field is added, moved or padded, the build fails here instead of writing a layout other
// than Windows' own.
static_assert(sizeof(DEVMODEW) == 220, "public device mode is 220 bytes");
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);

#define DM_SPECVERSION 0x0401
// One bit of dmFields per member that holds a value; a mode with orientation and paper size set
// has dmFields 0x3.
#define DM_ORIENTATION 0x00000001L
#define DM_PAPERSIZE 0x00000002L
#define DM_PAPERLENGTH 0x00000004L
#define DM_PAPERWIDTH 0x00000008L
#define DM_SCALE 0x00000010L
#define DM_POSITION 0x00000020L
#define DM_NUP 0x00000040L
#define DM_COPIES 0x00000100L
#define DM_DEFAULTSOURCE 0x00000200L
#define DM_PRINTQUALITY 0x00000400L
#define DM_COLOR 0x00000800L
#define DM_DUPLEX 0x00001000L
#define DM_YRESOLUTION 0x00002000L
#define DM_TTOPTION 0x00004000L
#define DM_COLLATE 0x00008000L
#define DM_FORMNAME 0x00010000L
#define DM_LOGPIXELS 0x00020000L
#define DM_BITSPERPEL 0x00040000L
#define DM_PELSWIDTH 0x00080000L
#define DM_PELSHEIGHT 0x00100000L
#define DM_DISPLAYFLAGS 0x00200000L
#define DM_DISPLAYFREQUENCY 0x00400000L
#define DM_ICMMETHOD 0x00800000L
#define DM_ICMINTENT 0x01000000L
#define DM_MEDIATYPE 0x02000000L
#define DM_DITHERTYPE 0x04000000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMBIN_MANUAL 4
#define DMPAPER_USER 256

// Registry value types
#define REG_NONE 0
// Type tags for registry values, kept beside the data to say how its bytes are to be read.
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
