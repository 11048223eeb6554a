// The user database on Windows: the one user this process runs as, named
// by USERNAME, at home in USERPROFILE.
#pragma once
#include <unistd.h>

struct passwd {
  char* pw_name;
  char* pw_passwd;
  uid_t pw_uid;
  gid_t pw_gid;
  char* pw_gecos;
  char* pw_dir;
  char* pw_shell;
};

#ifdef __cplusplus
extern "C" {
#endif
struct passwd* getpwuid(uid_t uid);
struct passwd* getpwnam(const char* name);
#ifdef __cplusplus
}
#endif
