// The module's colour templates: the template file read once, whole records
// only, into the table that paints every wall line and every sample of the
// chooser. The door and the sysop's tool read the file here alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "templates/color_template.h"

namespace board {

// The templates of one visit, as loaded.
struct TemplateSet {
  templates::ColorTemplate templateTable[templates::kMaxTemplates] = {};
  int16_t templateCount = 0;
};

// Reads at most 18 whole records from a file opened for reading into
// templates; the file stays open. "" when it went well, else the caller's
// line for the record that could not be read.
std::string loadTemplates(std::FILE* templateFile, TemplateSet& templates);

enum class TemplateFileStatus {
  kRead,
  kCannotOpen,  // error says why (ENOENT: there is none)
  kNotRegular,  // a directory, a FIFO, a device: never read, never waited on
  kReadError,   // error says why, recordFault is loadTemplates's line
};

struct TemplateFileRead {
  TemplateFileStatus status = TemplateFileStatus::kCannotOpen;
  int error = 0;
  std::string recordFault;
  TemplateSet templates;  // what was read; a torn last record counts as none
};

// The template file at path (a link to one is followed: boards share their
// templates), opened without waiting on a FIFO and read only when it is a
// regular file.
TemplateFileRead readTemplateFile(const std::string& path);

}  // namespace board
