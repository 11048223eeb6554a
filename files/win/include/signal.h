// The POSIX signals the system names, on Windows. Only SIGINT, SIGTERM and
// SIGBREAK are ever raised there (the console's Ctrl-C, Ctrl-Break and close
// come through them); the others are numbers that never arrive.
#pragma once
#pragma GCC system_header
#include_next <signal.h>
#include <sys/types.h>

#define SIGHUP 1
#define SIGQUIT 3
#define SIGKILL 9
#define SIGPIPE 13
#define SIGALRM 14
#define SIGTSTP 18
#define SIGCONT 19
#define SIGWINCH 28
#define SIGUSR1 30
#define SIGUSR2 31

#ifdef __cplusplus
extern "C" {
#endif
int kill(pid_t pid, int signo);
#ifdef __cplusplus
}
#endif
