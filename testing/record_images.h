// The data files' records as bytes, written the way another program would
// write them, and a whole file read back: for tests and benchmarks that run the
// real programs on real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// One 52-byte template record: the count, the restart flag, the colours.
inline std::string templateRecord(const std::vector<uint8_t>& colours, bool restart) {
  std::string r(52, '\0');
  r[0] = static_cast<char>(colours.size());
  r[1] = restart ? 1 : 0;
  for (std::size_t i = 0; i < colours.size() && i < 50; ++i) {
    r[2 + i] = static_cast<char>(colours[i]);
  }
  return r;
}

// One 112-byte wall record: text, author, time (little-endian), template number.
inline std::string wallRecord(const std::string& text, const std::string& author, uint32_t when,
                              int8_t templateIndex) {
  std::string r(112, '\0');
  r.replace(0, text.size(), text);
  r.replace(71, author.size(), author);
  for (std::size_t i = 0; i < 4; ++i) r[107 + i] = static_cast<char>(when >> (8 * i));
  r[111] = static_cast<char>(templateIndex);
  return r;
}

// A file's bytes; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
