// Writing a file whole so that no reader ever sees it torn and no crash
// leaves it half written: the wall and its posters, the exports, the
// network's packets. The bytes go to a new file under a fresh name beside
// the target, made with O_EXCL (a link or file planted under that name is
// never opened), given its owner and mode, flushed to the disk, and only then
// put in place: renamed over the target (which replaces a link at the target
// rather than writing through it), or, for a packet, linked to a name of its
// own. Each caller words its own messages from the step that failed.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace files {

// The step at which a whole write stopped.
enum class WriteStep {
  kDone,
  kRefused,    // the target is there and is neither a regular file nor a link
  kCreate,     // no file could be made under a fresh name
  kOwner,      // the new file could not be given its owner or mode
  kWrite,      // the content could not be written
  kFlush,      // the written file could not be flushed or closed
  kCalledOff,  // the caller's last check before the rename said no
  kPlace,      // the rename into place failed
};

struct WriteResult {
  WriteStep step = WriteStep::kDone;
  int error = 0;           // errno of the failed step
  mode_t refusedMode = 0;  // kRefused: the st_mode of what stands there
  std::string temporary;   // the fresh name the content went to
  bool ok() const { return step == WriteStep::kDone; }
};

// Writes the content into fd; false with errno set when it could not.
using ContentWriter = std::function<bool(int fd)>;

// Makes a file under a fresh name from pattern, whose six characters before
// the last suffixLength are "XXXXXX" (as mkostemps(3) takes it), gives it its
// owner and mode by owner(fd) (0, or the errno of what could not be given),
// fills it by write, flushes and closes it. On success the file is whole on
// the disk under result.temporary and the caller puts it in place; on any
// failure nothing is left behind.
WriteResult stageFile(std::string pattern, int suffixLength,
                      const std::function<int(int fd)>& owner, const ContentWriter& write);

// How replaceFile treats the target.
struct ReplaceRules {
  // A file made where there was none takes this mode, less the umask unless
  // freshModeAsIs (then exactly this mode); a replaced regular file's owner,
  // group and mode are always kept (see adoptReplacedFile).
  mode_t freshMode = 0644;
  bool freshModeAsIs = false;
  // Refuses, and leaves as it is, a target that is a device, a FIFO, a
  // directory or a socket: a rename would take it away from whoever uses it.
  bool onlyFileOrLink = false;
  // The fresh name's pattern; empty for path + ".XXXXXX".
  std::string temporaryPattern;
  // Called once the new file is whole on the disk, just before the rename;
  // false calls the replace off (kCalledOff) and leaves the old file.
  std::function<bool(const std::string& temporary)> beforeRename;
};

// Replaces path by a file filled by write, in the steps above; the
// directory is synced after the rename. A failure leaves the previous file
// whole and no temporary file behind.
WriteResult replaceFile(const std::string& path, const ContentWriter& write,
                        const ReplaceRules& rules);

// What a file that is neither a regular file nor a link is, for the sysop:
// "a directory", "a FIFO", ...
const char* kindOfFile(mode_t mode);

}  // namespace files
