// Runs coloredit with a script on its standard input, in a directory of its
// own, and keeps what it wrote, its status and the template file it left.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "term/ansi.h"
#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace editor {

// The editor's banner line, as it starts every run.
inline const std::string kBanner =
    "coloredit v1.0  Made by the Murivex developers, 2026 May 09 1995\n";

// A template record as the file holds it; count need not match the colours
// given (the rest of the 50 slots are zero).
inline std::string record(int count, int restart, const std::vector<int>& colors) {
  std::string r(52, '\0');
  r[0] = static_cast<char>(count);
  r[1] = static_cast<char>(restart);
  for (std::size_t i = 0; i < colors.size(); ++i) r[2 + i] = static_cast<char>(colors[i]);
  return r;
}

class PipeRun {
 public:
  const std::filesystem::path& dir() const { return dir_; }

  // Runs the program to its end; locale "C" unless another is given. With a
  // file-size limit (bytes), the program runs under that limit and gets the
  // default action of SIGXFSZ, whatever the test's own is. Its output goes
  // through pipes, which the limit does not apply to.
  void run(const std::string& script, const char* locale = "C", long fileSizeLimit = -1) {
    write(dir_ / "script", script);
    ChildSpec plan;
    plan.argv = {COLOREDIT_PATH};
    plan.argv.insert(plan.argv.end(), arguments.begin(), arguments.end());
    plan.cwd = dir_;
    plan.inputFile = dir_ / "script";
    plan.closed = closed;
    plan.environment = {{"LC_ALL", locale}};
    plan.fileSizeLimit = fileSizeLimit;
    ChildRun ran = runChild(plan);
    status = ran.status;
    out = std::move(ran.out);
    err = std::move(ran.err);
  }

  // The template file's bytes, and its backup's; empty when there is none.
  std::string file() const { return readFile((dir_ / "COLOR.DEF").string()); }
  std::string backup() const { return readFile((dir_ / "COLOR.BAK").string()); }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::vector<std::string> arguments;  // behind argv[0]
  // Standard streams the program starts with closed, as a shell's >&- leaves
  // them; what it would write there is lost.
  std::vector<int> closed;
  int status = -1;
  std::string out;
  std::string err;

 private:
  ScratchDir scratch_{"coloredit-test"};
  const std::filesystem::path& dir_ = scratch_.path();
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
        attribute = static_cast<uint8_t>((attribute & 0xF8) | term::kAnsiToPc[p - 30]);
      } else if (p >= 40 && p <= 47) {
        attribute = static_cast<uint8_t>((attribute & 0x8F) | (term::kAnsiToPc[p - 40] << 4));
      } else {
        return false;
      }
      at = semi + 1;
    }
    i = end;
  }
  return true;
}

}  // namespace editor
