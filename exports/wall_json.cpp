/*
 * Writes wall entries as JSON and reads such a file back into entries. Entries are held oldest
 * first in CP437, while the file lists them newest first in UTF-8, so both directions reverse the
 * order and convert the text. Reading has two stages: readJson settles the syntax, then
 * parseWallJson checks keys, kinds and ranges and stops at the first fault. A result therefore
 * holds the whole wall or no entries at all.
 */
#include "exports/wall_json.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "exports/json_reader.h"
#include "term/cp437.h"

namespace exports {

namespace {

// Deeper than a wall ever nests: a bound on the reader, not a rule of the file.
constexpr int kMaxDepth = 8;

// ---- writing ----------------------------------------------------------------

void appendJsonString(std::string& out, const std::string& cp437) {
  out += '"';
  for (char c : cp437) {
    char32_t ch = term::cp437ToUnicode(static_cast<uint8_t>(c));
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else {
      term::appendUtf8(out, ch);
    }
  }
  out += '"';
}

// ---- reading ----------------------------------------------------------------

// A UTF-8 string (checked by the parser) as CP437 bytes; the fault, if any.
std::string toCp437(const std::string& utf8, std::string& out) {
  // readUtf8 moves i past the character it read; the loop has no step of its own.
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t ch = 0;
    if (term::readUtf8(utf8, i, ch) != term::Utf8Read::kChar)
      return "holds a byte that is not UTF-8";
    if (ch == 0) return "holds U+0000, which ends a text";
    // Not every character has a CP437 byte. The euro sign has none, and the fault names it as
    // U+20AC.
    auto byte = term::glyphToCp437(ch);
    if (!byte) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(ch));
      return std::string("holds ") + code + ", which CP437 has not";
    }
    out += static_cast<char>(*byte);
  }
  return {};
}

}  // namespace

// posters runs parallel to entries, oldest first. It may be null, shorter than entries or hold
// empty strings; an entry without a name gets no "poster" key.
std::string renderWallJson(const std::vector<board::WallEntry>& entries,
                           const std::vector<std::string>* posters) {
  std::string out = "{\n  \"murivex-wall\": 1,\n  \"entries\": [";
  int count = static_cast<int>(entries.size());
  for (int k = 1; k <= count; ++k) {
    // Walks from the back: with three entries, k = 1 takes index 2 and k = 3 takes index 0. The
    // number written is thus 1 for the newest.
    const board::WallEntry& e = entries[static_cast<std::size_t>(count - k)];
    out += k == 1 ? "\n" : ",\n";
    out += "    {\n      \"number\": " + std::to_string(k) + ",\n      \"id\": \"" +
           board::lineId(e) + "\",\n      \"text\": ";
    appendJsonString(out, board::textOf(e));
    out += ",\n      \"author\": ";
    appendJsonString(out, board::authorOf(e));
    std::time_t when = board::entryTime(e);
    std::tm utc{};
    char date[32] = "";
    // If the time cannot be broken down, date stays an empty string, which the reader still
    // accepts.
    if (::gmtime_r(&when, &utc) != nullptr)
      std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    // The cast keeps late times positive: the highest is written as 4294967295.
    out += ",\n      \"time\": " + std::to_string(static_cast<uint32_t>(when)) +
           ",\n      \"date\": \"" + date +
           "\",\n      \"templateIndex\": " + std::to_string(static_cast<int>(e.templateIndex));
    std::size_t slot = static_cast<std::size_t>(count - k);
    if (posters != nullptr && slot < posters->size() && !(*posters)[slot].empty()) {
      out += ",\n      \"poster\": ";
      appendJsonString(out, (*posters)[slot]);
    }
    out += "\n    }";
  }
  // An empty list closes on the line that opened it, giving "entries": [].
  out += count > 0 ? "\n  ]\n}\n" : "]\n}\n";
  return out;
}

WallJsonRead parseWallJson(const std::string& text) {
  WallJsonRead result;
  // Entries are cleared so that a fault never comes with part of a wall.
  auto fault = [&result](const std::string& what) {
    result.entries.clear();
    result.error = what;
    return result;
  };
  // Faults found here carry a line and column; those found further down name the entry instead. A
  // key given twice also ends here, so the loops below meet each key at most once.
  JsonRead read = readJson(text, kMaxDepth);
  if (!read.ok) return fault(read.error);
  const JsonValue& doc = read.value;
  if (doc.kind != JsonValue::Kind::kObject) return fault("the JSON is no object");
  // Both point into the tree held by read, which must outlive them.
  const JsonValue* version = nullptr;
  const JsonValue* list = nullptr;
  for (const auto& [key, value] : *doc.object) {
    if (key == "murivex-wall")
      version = &value;
    else if (key == "entries")
      list = &value;
    else
      return fault("unknown key " + quotedJsonKey(key));
  }
  // The range 1 to 1 accepts just the integer 1, so a string "1" or a 1.0 is refused too.
  if (version == nullptr || !jsonIntegerIn(*version, 1, 1))
    return fault("no \"murivex-wall\": 1 (not a Murivex wall, or a later version)");
  if (list == nullptr || list->kind != JsonValue::Kind::kArray) return fault("no \"entries\" list");
  // The 9 in the message is written out and has to be changed along with kMaxWallEntries.
  if (list->array->size() > board::kMaxWallEntries) {
    return fault(std::to_string(list->array->size()) + " entries: a wall holds at most 9");
  }
  std::vector<board::WallEntry> newestFirst;
  for (std::size_t i = 0; i < list->array->size(); ++i) {
    const JsonValue& item = (*list->array)[i];
    std::string where = "entry " + std::to_string(i + 1) + ": ";
    if (item.kind != JsonValue::Kind::kObject) return fault(where + "not an object");
    // Zeroing matters: the text and author are copied in without a terminator, and the zeros left
    // behind them end the strings.
    board::WallEntry entry{};
    // Flags are needed because a missing key cannot be told from its value: empty text, time 0 and
    // template 0 are all valid.
    bool hasText = false, hasAuthor = false, hasTime = false, hasTemplate = false;
    for (const auto& [key, value] : *item.object) {
      if (key == "text" || key == "author") {
        if (value.kind != JsonValue::Kind::kString)
          return fault(where + "\"" + key + "\" is no string");
        std::string bytes;
        // Converting comes before measuring, so the limit counts characters: é is two bytes in
        // UTF-8 but one in CP437.
        std::string bad = toCp437(value.string, bytes);
        if (!bad.empty()) return fault(where + "\"" + key + "\" " + bad);
        // What a caller may type into the field; the record keeps a byte
        // more for the terminator.
        std::size_t room = key == "text" ? board::kWallTextLimit : board::kWallAuthorLimit;
        if (bytes.size() > room) {
          return fault(where + "\"" + key + "\" has " + std::to_string(bytes.size()) +
                       " characters, more than " + std::to_string(room));
        }
        std::memcpy(key == "text" ? entry.text : entry.author, bytes.data(), bytes.size());
        (key == "text" ? hasText : hasAuthor) = true;
      } else if (key == "time") {
        auto when = jsonIntegerIn(value, 0, 4294967295LL);
        if (!when) return fault(where + "\"time\" is no whole number from 0 to 4294967295");
        board::setEntryTime(entry, static_cast<std::time_t>(*when));
        hasTime = true;
      } else if (key == "templateIndex") {
        // The range is that of int8_t, so the cast below loses nothing.
        auto index = jsonIntegerIn(value, -128, 127);
        if (!index) return fault(where + "\"templateIndex\" is no whole number from -128 to 127");
        entry.templateIndex = static_cast<int8_t>(*index);
        hasTemplate = true;
      } else if (key == "number") {
        // The number is optional, but if given it must match the place in the list: the first
        // entry may only say 1. This catches a list that was reordered or cut without renumbering.
        if (!jsonIntegerIn(value, static_cast<int64_t>(i + 1), static_cast<int64_t>(i + 1))) {
          return fault(where + "\"number\" is not " + std::to_string(i + 1) +
                       " (entries go newest first)");
        }
      } else if (key == "date" || key == "id" || key == "poster") {
        // Derived from the others or kept beside the wall, for readers; not read back.
        if (value.kind != JsonValue::Kind::kString)
          return fault(where + "\"" + key + "\" is no string");
      } else {
        // The key is quoted with its control characters escaped, which keeps the message on one
        // line.
        return fault(where + "unknown key " + quotedJsonKey(key));
      }
    }
    if (!hasText) return fault(where + "no \"text\"");
    if (!hasAuthor) return fault(where + "no \"author\"");
    if (!hasTime) return fault(where + "no \"time\"");
    if (!hasTemplate) return fault(where + "no \"templateIndex\"");
    newestFirst.push_back(entry);
  }
  result.ok = true;
  // Reversed back to oldest first, the order renderWallJson expects.
  result.entries.assign(newestFirst.rbegin(), newestFirst.rend());
  return result;
}

}  // namespace exports
