// Runs coloredit with a script on its standard input, in a directory of its
// own, and keeps what it wrote, its status and the template file it left.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class PipeRun {
 public:
  PipeRun() {
    char pattern[] = "/tmp/coloredit-test-XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  ~PipeRun() { std::filesystem::remove_all(dir_); }
  PipeRun(const PipeRun&) = delete;
  PipeRun& operator=(const PipeRun&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // Runs the program to its end; locale "C" unless another is given.
  void run(const std::string& script, const char* locale = "C") {
    write(dir_ / "script", script);
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) _exit(126);
      int inFd = ::open("script", O_RDONLY);
      int outFd = ::open("stdout", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int errFd = ::open("stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (inFd < 0 || outFd < 0 || errFd < 0) _exit(126);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      ::setenv("LC_ALL", locale, 1);
      ::execl(COLOREDIT_PATH, COLOREDIT_PATH, static_cast<char*>(nullptr));
      _exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    out = read(dir_ / "stdout");
    err = read(dir_ / "stderr");
  }

  // The template file's bytes; empty when there is none.
  std::string file() const { return read(dir_ / "COLOR.DEF"); }

  static std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  int status = -1;
  std::string out;
  std::string err;

 private:
  std::filesystem::path dir_;
};

// Standard output as a terminal would take it: the text without its colour
// sequences, and the colour attribute each byte of the text was written in.
struct Painted {
  std::string text;
  std::basic_string<uint8_t> attributes;
};

// Reads SGR 0, 1, 5, 30-37 and 40-47 into a PC attribute, starting from light
// grey; any other sequence fails the decoding.
inline bool decodeSgr(const std::string& out, Painted& painted) {
  static constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  uint8_t attribute = 0x07;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      painted.text += out[i];
      painted.attributes += attribute;
      continue;
    }
    std::size_t end = out.find('m', i);
    if (end == std::string::npos || out.compare(i, 2, "\x1b[") != 0) return false;
    std::string params = out.substr(i + 2, end - i - 2);
    std::size_t at = 0;
    while (at <= params.size()) {
      std::size_t semi = params.find(';', at);
      if (semi == std::string::npos) semi = params.size();
      int p = std::atoi(params.substr(at, semi - at).c_str());
      if (p == 0) {
        attribute = 0x07;
      } else if (p == 1) {
        attribute |= 0x08;
      } else if (p == 5) {
        attribute |= 0x80;
      } else if (p >= 30 && p <= 37) {
        attribute = static_cast<uint8_t>((attribute & 0xF8) | kAnsiToPc[p - 30]);
      } else if (p >= 40 && p <= 47) {
        attribute = static_cast<uint8_t>((attribute & 0x8F) | (kAnsiToPc[p - 40] << 4));
      } else {
        return false;
      }
      at = semi + 1;
    }
    i = end;
  }
  return true;
}
