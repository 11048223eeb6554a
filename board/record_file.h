// Reading the module's data files, whose records stand back to back with no
// header: the wall file and the template file alike.
#pragma once

#include <cstddef>
#include <cstdio>

namespace board {

enum class RecordRead {
  kRecord,  // one whole record read
  kEnd,     // the end of the file; a torn last record counts as no record
  kError,   // the read failed before the end
};

// Reads the next record, of size bytes, into record. The file stays open.
RecordRead readRecord(std::FILE* file, void* record, std::size_t size);

}  // namespace board
