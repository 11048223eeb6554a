// The POSIX additions to stdlib.h the system and its tests use, on Windows
// (posix_win.cpp). Given to every C++ source of the Windows build with
// -include, since <cstdlib> reaches the C runtime's stdlib.h past any header
// of ours.
#pragma once
#pragma GCC system_header

#ifdef __cplusplus
extern "C" {
#endif
char* mkdtemp(char* pattern);
int mkostemp(char* pattern, int flags);
int mkstemps(char* pattern, int suffixLength);
int mkostemps(char* pattern, int suffixLength, int flags);
char* realpath(const char* path, char* resolved);
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);
#ifdef __cplusplus
}
#endif
