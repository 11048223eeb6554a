// Reading the module's data files, whose records stand back to back with no
// header: the wall file and the template file alike.
#pragma once

#include <cstddef>
#include <cstdio>

// Reads the next record, of size bytes, into record; number names it in the
// message. False at the end of the file, where a torn last record counts as
// no record. A read error is reported, closes the file and ends the module.
bool readRecord(std::FILE* file, void* record, std::size_t size, int number);
