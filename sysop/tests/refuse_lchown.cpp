// Put ahead of the C library (LD_PRELOAD) in a program a test starts: every
// lchown is refused with EPERM, as a file system that keeps no owners
// refuses it, so the test sees what the program says when a link it made
// cannot be given to its owner. Nothing else of the program changes.
#include <sys/types.h>

#include <cerrno>

extern "C" int lchown(const char*, uid_t, gid_t) {
  errno = EPERM;
  return -1;
}
