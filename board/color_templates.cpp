/*
 * Fills the template table from a file, record by record, and turns each way this can fail into a
 * status with its errno. readTemplateFile opens and checks the file, then hands the stream to
 * loadTemplates, which stops at the end, at a failed record or at a full table.
 */
#include "board/color_templates.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "board/record_file.h"
#include "files/file_io.h"

namespace board {

std::string loadTemplates(std::FILE* templateFile, TemplateSet& templates) {
  templates.templateCount = 0;
  // The count is also the index of the next free slot; it rises only after a whole record, so
  // after a fault it still covers just the good ones.
  while (templates.templateCount != templates::kMaxTemplates) {
    RecordRead got = readRecord(templateFile, &templates.templateTable[templates.templateCount],
                                sizeof(templates::ColorTemplate));
    if (got == RecordRead::kEnd) break;
    if (got == RecordRead::kError) {
      char line[64];
      std::snprintf(line, sizeof line, "File IO error reading record '%d'",
                    static_cast<int>(templates.templateCount));
      return line;
    }
    ++templates.templateCount;
  }
  return "";
}

TemplateFileRead readTemplateFile(const std::string& path) {
  TemplateFileRead read;
  // Opened without waiting on a FIFO, read only when it is a regular file;
  // a link to the templates (a shared WALL.DEF) is followed, as ever.
  files::RegularFile opened = files::openRegular(path, O_RDONLY, files::Links::kFollow);
  if (opened.fault == files::OpenFault::kNotRegular) {
    read.status = TemplateFileStatus::kNotRegular;
    return read;
  }
  if (opened.fd < 0) {
    read.error = opened.error;
    return read;
  }
  int fd = opened.fd;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    // Saved before close can change errno. Without a stream the descriptor is still ours to close;
    // later fclose closes both.
    read.error = errno;
    ::close(fd);
    return read;
  }
  read.recordFault = loadTemplates(file, read.templates);
  // Taken before fclose can overwrite it; it means something only when recordFault is set, and is
  // zeroed below otherwise.
  read.error = errno;
  std::fclose(file);
  if (!read.recordFault.empty()) {
    read.status = TemplateFileStatus::kReadError;
    return read;
  }
  read.error = 0;
  read.status = TemplateFileStatus::kRead;
  return read;
}

}  // namespace board
