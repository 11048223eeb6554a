// What the system calls of unistd.h it uses mean on Windows (posix_win.cpp).
// Windows has no owners in POSIX's sense: the process is never root, so the
// paths that give a file to a directory's owner are never taken.
#pragma once
#pragma GCC system_header
#include <sys/types.h>
#include_next <unistd.h>

#ifdef __cplusplus
extern "C" {
#endif
typedef int uid_t;
typedef int gid_t;
int fsync(int fd);
int link(const char* existing, const char* created);
int symlink(const char* target, const char* created);
ssize_t readlink(const char* path, char* buffer, size_t size);
uid_t geteuid(void);
uid_t getuid(void);
gid_t getgid(void);
gid_t getegid(void);
int pipe(int fds[2]);
int lchown(const char* path, uid_t owner, gid_t group);
int fchown(int fd, uid_t owner, gid_t group);
int chown(const char* path, uid_t owner, gid_t group);
ssize_t pread(int fd, void* buffer, size_t size, off_t offset);
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset);
#ifdef __cplusplus
}
#endif
