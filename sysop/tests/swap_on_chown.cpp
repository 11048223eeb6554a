// Put ahead of the C library (LD_PRELOAD) in a program a test starts: the
// moment before the program chowns the path MURIVEX_SWAP_PATH, that
// directory is moved aside and a link to MURIVEX_SWAP_TARGET put in its
// place, as a board's user who owns the directory above swaps it while root
// gives away what it made. The race, won every time.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

extern "C" int chown(const char* path, uid_t owner, gid_t group) {
  using Chown = int (*)(const char*, uid_t, gid_t);
  static const auto real = reinterpret_cast<Chown>(::dlsym(RTLD_NEXT, "chown"));
  const char* at = ::getenv("MURIVEX_SWAP_PATH");
  const char* to = ::getenv("MURIVEX_SWAP_TARGET");
  if (at != nullptr && to != nullptr && ::strcmp(path, at) == 0) {
    const std::string aside = std::string(at) + ".gone";
    if (::rename(at, aside.c_str()) == 0) (void)::symlink(to, at);
  }
  return real(path, owner, group);
}
