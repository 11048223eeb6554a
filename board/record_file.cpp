/*
 * Reads one record by fread; after the last whole one, kEnd comes only on the next call.
 */
#include "board/record_file.h"

namespace board {

RecordRead readRecord(std::FILE* file, void* record, std::size_t size) {
  std::size_t got = std::fread(record, size, 1, file);
  if (std::feof(file)) return RecordRead::kEnd;
  return got == 1 ? RecordRead::kRecord : RecordRead::kError;
}

}  // namespace board
