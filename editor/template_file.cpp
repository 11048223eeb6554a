#include "editor/template_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "files/file_io.h"

namespace editor {

namespace {

constexpr int kWriteFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

bool isLink(const char* name) {
  struct stat st {};
  return ::lstat(name, &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

TemplateFile::Begun TemplateFile::begin() {
  close();
  error_ = 0;
  length_ = 0;
  mode_t mode = 0666;  // a new file's, before the umask
  bool keepMode = false;

  // Never block on what stands there (a FIFO), nor follow it: opened without
  // waiting, then looked at.
  files::RegularFile previous =
      files::openRegular(templates::kTemplateFileName, O_RDONLY, files::Links::kRefuse);
  if (previous.fault == files::OpenFault::kLink) {
    linkName_ = templates::kTemplateFileName;
    return Begun::kLink;
  }
  if (previous.fault == files::OpenFault::kNotRegular) return Begun::kCannotCreate;
  if (previous.fd < 0) {
    if (previous.error != ENOENT) return Begun::kCannotCreate;
  } else {
    const struct stat& st = previous.st;
    ::close(previous.fd);
    if (st.st_size == 0) {
      // Nothing to keep: written into as it is, its backup left alone.
      files::RegularFile emptied = files::openRegular(templates::kTemplateFileName,
                                                      O_WRONLY | O_TRUNC, files::Links::kRefuse);
      if (emptied.fd < 0) {
        if (emptied.error != ELOOP) return Begun::kCannotCreate;
        linkName_ = templates::kTemplateFileName;
        return Begun::kLink;
      }
      fd_ = emptied.fd;
      return Begun::kReady;
    }
    // The rename would not write through a link there, but one planted
    // where the backup goes is not the sysop's old backup either.
    if (isLink(kTemplateBackupName)) {
      linkName_ = kTemplateBackupName;
      return Begun::kLink;
    }
    // The rename either happens whole or not at all: the templates are in
    // COLOR.DEF or in COLOR.BAK, never in neither.
    if (std::rename(templates::kTemplateFileName, kTemplateBackupName) != 0) {
      error_ = errno;
      return Begun::kBackupFailed;
    }
    mode = st.st_mode & 0777;
    keepMode = true;
  }

  fd_ = ::open(templates::kTemplateFileName, kWriteFlags | O_CREAT | O_EXCL, 0666);
  if (fd_ < 0) return Begun::kCannotCreate;
  // The new file gets the old one's permissions; failing that, the umask's.
  [[maybe_unused]] int kept = keepMode ? ::fchmod(fd_, mode) : 0;
  return Begun::kReady;
}

bool TemplateFile::append(const templates::ColorTemplate& record) {
  if (!files::writeAll(fd_, &record, sizeof record)) {
    [[maybe_unused]] int cut = ::ftruncate(fd_, length_);
    return false;
  }
  length_ += static_cast<off_t>(sizeof record);
  return true;
}

void TemplateFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace editor
