// The largest printer database or companion file (papers, barcode fonts, languages) the readers
// take. A longer file is not one of ours: it is refused before it is read, as a file that is not
// there (last error ERROR_FILE_TOO_LARGE).
#pragma once

#include <cstdint>

#ifndef ERROR_FILE_TOO_LARGE
#define ERROR_FILE_TOO_LARGE 223L
#endif

inline constexpr uint64_t kMaxDatabaseFileBytes = uint64_t{64} << 20;  // 64 MiB
