// Sockets on Windows: Winsock, with recv and send that report their errors
// in errno as the POSIX code reads them. A socket is named by its handle's
// number, as a board passes it in DOOR32.SYS.
#pragma once
#include <sys/types.h>
#include <winsock2.h>

#define MSG_DONTWAIT 0x40000000
#define MSG_NOSIGNAL 0

#ifdef __cplusplus
extern "C" {
#endif
#ifndef AF_UNIX
#define AF_UNIX 1
#endif
// A connected pair of loopback TCP sockets, as close as Windows comes to a
// socketpair(AF_UNIX, SOCK_STREAM).
int socketpair(int domain, int type, int protocol, int fds[2]);
ssize_t murivex_recv(int fd, void* buffer, size_t size, int flags);
ssize_t murivex_send(int fd, const void* buffer, size_t size, int flags);
#ifdef __cplusplus
}
#endif
#define recv(fd, buffer, size, flags) murivex_recv(fd, buffer, size, flags)
#define send(fd, buffer, size, flags) murivex_send(fd, buffer, size, flags)
