// The owner, group and mode of a file as the tests of who owns what compare
// them: looked at without following a link; all zero when nothing is there.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <ostream>

struct Owner {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Owner&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Owner& o) {
  return out << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec;
}

inline Owner ownerOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {0, 0, 0};
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}
