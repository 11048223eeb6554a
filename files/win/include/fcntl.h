// The POSIX open flags the system's files rely on, for Windows: what the
// C runtime lacks is given bits of its own, and open() (posix_win.cpp) honours
// them with Win32's own means.
#pragma once
#pragma GCC system_header
#include_next <fcntl.h>

#define O_NOFOLLOW 0x01000000
#define O_NONBLOCK 0x02000000
#define O_DIRECTORY 0x04000000
#define O_CLOEXEC _O_NOINHERIT
#define O_NOCTTY 0
#define F_GETFD 1
#define F_SETFD 2
#define F_GETFL 3
#define F_SETFL 4
#define FD_CLOEXEC 1

#ifdef __cplusplus
extern "C" {
#endif
int fcntl(int fd, int command, ...);
#ifdef __cplusplus
}
#endif
