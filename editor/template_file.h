// The template file the editor writes: COLOR.DEF in the current directory.
//
// A COLOR.DEF that already holds templates is never emptied: it is first
// renamed to COLOR.BAK (replacing an older backup), and a new COLOR.DEF is
// created beside it with the old one's permissions. An empty COLOR.DEF holds
// nothing to keep and is written into as it is, so a run that saved nothing
// never pushes the last real backup out. When the backup cannot be made, no
// file is changed and the dialogue does not begin.
//
// No link is followed: a COLOR.DEF that is a symbolic link, or a COLOR.BAK
// that is one when a backup is due, is refused and left as it is, and the
// new file is created only where nothing stands (O_EXCL, O_NOFOLLOW), so a
// link planted in the directory never gets its target written.
//
// Records are appended one write each, so a failing write is seen at the
// record that failed and every record saved before stays saved.
#pragma once

#include <sys/types.h>

#include "templates/color_template.h"

namespace editor {

inline constexpr const char* kTemplateBackupName = "COLOR.BAK";

class TemplateFile {
 public:
  enum class Begun {
    kReady,
    kCannotCreate,  // COLOR.DEF cannot be opened or created (not a file, no room, no right)
    kBackupFailed,  // the templates in COLOR.DEF could not be kept as COLOR.BAK
    kLink,          // COLOR.DEF, or the COLOR.BAK due to be replaced, is a symbolic link
  };

  TemplateFile() = default;
  ~TemplateFile() { close(); }
  TemplateFile(const TemplateFile&) = delete;
  TemplateFile& operator=(const TemplateFile&) = delete;

  // Keeps the previous templates and opens the file for the first record.
  // On kBackupFailed, error() is the system's error number; on kLink,
  // linkName() is the file that is one.
  Begun begin();
  int error() const { return error_; }
  const char* linkName() const { return linkName_; }

  // Appends one whole record. A record that got in only in part (a full
  // disk, a file-size limit) is cut off again, so the file keeps whole
  // records only; the write is reported as failed either way.
  bool append(const templates::ColorTemplate& record);
  void close();

 private:
  int fd_ = -1;
  int error_ = 0;
  const char* linkName_ = "";
  off_t length_ = 0;  // of the records written whole
};

}  // namespace editor
