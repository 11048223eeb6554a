// File types and modes as the system's code asks for them, on Windows: a
// reparse point (a symbolic link or a junction) is a link to lstat, a socket
// handle a socket to fstat (posix_win.cpp). Modes beyond read-only have no
// meaning there.
#pragma once
#pragma GCC system_header
#include_next <sys/stat.h>

#define S_IFLNK 0xA000
#define S_IFSOCK 0xC000
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#define S_ISSOCK(m) (((m)&S_IFMT) == S_IFSOCK)
#ifndef S_IRGRP
#define S_IRGRP 0040
#define S_IWGRP 0020
#define S_IXGRP 0010
#define S_IRWXG 0070
#define S_IROTH 0004
#define S_IWOTH 0002
#define S_IXOTH 0001
#define S_IRWXO 0007
#endif
#ifndef S_ISUID
#define S_ISUID 04000
#define S_ISGID 02000
#define S_ISVTX 01000
#endif

#ifdef __cplusplus
extern "C" {
#endif
int murivex_fstat(int fd, struct stat* st);
#undef fstat
int lstat(const char* path, struct stat* st);
int fchmod(int fd, mode_t mode);
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define UTIME_NOW ((1l << 30) - 1l)
#define UTIME_OMIT ((1l << 30) - 2l)
int utimensat(int dirfd, const char* path, const struct timespec times[2], int flags);
#ifdef __cplusplus
}
#endif
#define fstat(fd, st) murivex_fstat(fd, st)

#ifdef __cplusplus
#include <io.h>
// mkdir with a mode, as POSIX has it; Windows gives a directory no mode.
inline int mkdir(const char* path, mode_t) {
  return mkdir(path);
}
#endif
