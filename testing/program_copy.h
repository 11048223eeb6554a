// A program of the build copied where any user reaches it, for a test that
// runs it as another user: the build tree may sit where only root may go (a
// checkout in root's 0700 home). A cross build's program is a script that
// starts the real one under the emulator by its path in the build tree; the
// real one comes along beside the script's copy, and the copy names it there.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

inline void copyProgramFor(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::ifstream in(from, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + from.string());
  const auto program = bytes.find(" '");
  if (bytes.rfind("#!", 0) == 0 && program != std::string::npos) {
    const auto end = bytes.find('\'', program + 2);
    if (end == std::string::npos) throw std::runtime_error("no program in " + from.string());
    fs::path real = to.string() + ".program";
    fs::copy_file(bytes.substr(program + 2, end - program - 2), real,
                  fs::copy_options::overwrite_existing);
    fs::permissions(real, fs::perms(0755));
    bytes.replace(program + 2, end - program - 2, real.string());
  }
  std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
  fs::permissions(to, fs::perms(0755));
}
