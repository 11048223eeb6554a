// The group database on Windows: no POSIX groups, so no group is found and
// an --owner=USER:GROUP names one that is not there.
#pragma once
#include <unistd.h>

struct group {
  char* gr_name;
  char* gr_passwd;
  gid_t gr_gid;
  char** gr_mem;
};

#ifdef __cplusplus
extern "C" {
#endif
struct group* getgrnam(const char* name);
struct group* getgrgid(gid_t gid);
int getgrouplist(const char* user, gid_t group, gid_t* groups, int* count);
#ifdef __cplusplus
}
#endif
