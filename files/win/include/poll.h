// poll(2) on Windows, over what a door and the editor wait on: the console,
// pipes, files and sockets (posix_win.cpp). A wait ends early, as a signal
// ends it on POSIX (-1, EINTR), once murivex_poll_interrupted is set.
// Winsock's POLL* values are kept; its own struct pollfd (of a SOCKET) gives
// way to one of an int.
#pragma once
#include <winsock2.h>

#define POLLRDHUP 0x2000
#define pollfd murivex_pollfd

struct pollfd {
  int fd;
  short events;
  short revents;
};
typedef unsigned long nfds_t;

#ifdef __cplusplus
extern "C" {
#endif
extern volatile long murivex_poll_interrupted;
int poll(struct pollfd* fds, nfds_t count, int timeoutMs);
#ifdef __cplusplus
}
#endif
