// getrandom(2) on Windows: the system's random number generator.
#pragma once
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif
ssize_t getrandom(void* buffer, size_t size, unsigned flags);
#ifdef __cplusplus
}
#endif
