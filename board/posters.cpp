/*
 * Keeps a text table that leads from a record's bytes in hex to its poster's name. posterKey and
 * posterName make the two halves of a line, formatPosters writes them out, and readPosters loads
 * the file through parsePosters into the map that postersOf searches. formatPosters checks
 * nothing, so names must have passed through posterName before. Parsing applies the key and name
 * rules again, so a damaged line is dropped without failing the read.
 */
#include "board/posters.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "files/file_io.h"

namespace board {

namespace {

constexpr std::size_t kMaxName = 64;
// Nine lines of some 290 bytes; a file larger than this was not written here.
constexpr std::size_t kMaxFile = 16 * 1024;
constexpr std::size_t kKeyLength = 2 * sizeof(WallEntry);

bool isKey(const std::string& key) {
  return key.size() == kKeyLength && key.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

// Each byte gives two digits, the high half first: 0x4A becomes "4a". The digits must stay lower
// case, since isKey takes no others. Any changed byte of the record makes another key.
std::string posterKey(const WallEntry& entry) {
  static const char kHex[] = "0123456789abcdef";
  unsigned char bytes[sizeof(WallEntry)];
  std::memcpy(bytes, &entry, sizeof bytes);
  std::string key;
  key.reserve(kKeyLength);
  for (unsigned char b : bytes) {
    key += kHex[b >> 4];
    key += kHex[b & 0x0F];
  }
  return key;
}

std::string posterName(const std::string& caller) {
  std::string name;
  for (char c : caller) {
    auto byte = static_cast<uint8_t>(c);
    // Replaced before the blanks are trimmed, so a leading tab stays as '?'. A tab or line end
    // left in the name would break the file's line.
    name += byte < 0x20 || byte == 0x7F ? '?' : c;
  }
  std::size_t begin = name.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  name = name.substr(begin, name.find_last_not_of(' ') - begin + 1);
  if (name.size() > kMaxName) name.resize(kMaxName);
  return name;
}

std::string formatPosters(const std::map<std::string, std::string>& posters) {
  std::string out;
  for (const auto& [key, name] : posters) out += key + "\t" + name + "\n";
  return out;
}

std::map<std::string, std::string> parsePosters(const std::string& text) {
  std::map<std::string, std::string> posters;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without its line end was cut: left off.
    if (end == std::string::npos) break;
    std::string line = text.substr(at, end - at);
    at = end + 1;
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string key = line.substr(0, tab);
    std::string name = posterName(line.substr(tab + 1));
    // When a key repeats, the later line's name wins.
    if (isKey(key) && !name.empty()) posters[key] = name;
  }
  return posters;
}

PostersRead readPosters(const std::string& path) {
  PostersRead read;
  files::FileRead file = files::readRegularFile(path, kMaxFile, files::Links::kRefuse);
  switch (file.status) {
    case files::ReadStatus::kMissing:
      // No file is no fault: exists stays false and the map empty.
      return read;
    case files::ReadStatus::kNotRegular:
      read.exists = true;
      read.fault = "'" + path + "' is not a regular file";
      return read;
    case files::ReadStatus::kError:
      read.exists = true;
      read.fault = file.error == ELOOP ? "'" + path + "' is a symbolic link"
                                       : "'" + path + "': " + std::strerror(file.error);
      return read;
    case files::ReadStatus::kRead:
    // Too large is no fault either; the bytes handed back are parsed as usual.
    case files::ReadStatus::kTooLarge:
      break;
  }
  read.exists = true;
  read.posters = parsePosters(file.bytes);
  return read;
}

std::vector<std::string> postersOf(const std::map<std::string, std::string>& posters,
                                   const WallEntry* entries, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    // Identical records share one key and so one name; names[i] belongs to entries[i].
    auto it = posters.find(posterKey(entries[i]));
    names.push_back(it == posters.end() ? std::string() : it->second);
  }
  return names;
}

}  // namespace board
