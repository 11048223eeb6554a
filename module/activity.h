// The node's activity file: the host's per-node file that says what the caller
// on that node is doing, for as long as the caller is on the wall.
#pragma once

#include <string>
#include <utility>

namespace wall {

class ActivityFile {
 public:
  // The node's activity file in the BBS's system directory.
  ActivityFile(std::string systemPath, int node)
      : systemPath_(std::move(systemPath)), node_(node) {}

  // Writes the formatted text, cut to 22 bytes, to "<systemPath>/USERDOES.<node>".
  // 0 when written, -1 when it could not be (see why()). The file is opened
  // without following a link and without waiting: a link or anything but a
  // regular file planted under its name is not written.
  int writeActivity(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Deletes the file writeActivity wrote, if any. 0 when there was nothing to
  // do or it is gone, -1 when the deletion failed.
  int removeActivity();

  // The path this visit wrote; empty when nothing was written.
  const char* path() const { return activityPath; }
  // Why the last writeActivity failed, with the path and the system's error
  // text; empty when it did not.
  const std::string& why() const { return why_; }

 private:
  std::string systemPath_;
  int node_;
  char activityPath[80] = "";
  std::string why_;
};

}  // namespace wall
