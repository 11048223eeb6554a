/*
 * Reads fixed-size records in file order, testing for the end before the count so a torn tail
 * isn't reported as an error.
 */
#include "wall/record_file.h"

#include "wall/host/host.h"

bool readRecord(std::FILE* file, void* record, std::size_t size, int number) {
  std::size_t got = std::fread(record, size, 1, file);
  if (std::feof(file)) return false;
  if (got != 1) {
    hostPrintf("File IO error reading record '%d'", number);
    std::fclose(file);
    hostExit();
  }
  return true;
}
