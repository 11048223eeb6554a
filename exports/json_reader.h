// A small JSON reader (RFC 8259), strict, for files a sysop hands back to the
// system: the whole text is one value, every string is checked UTF-8 (the
// shortest form, no surrogate; \u escapes paired), a key comes once in its
// object, and nesting is bounded. Nothing is guessed or mended: the first
// fault ends the reading and is named with its line and column, so that the
// sysop can find it in an editor. What the values mean is the reader's
// caller's business (exports/wall_json.h reads a wall with it).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace exports {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
// Members in the order the text gives them.
using JsonObject = std::vector<std::pair<std::string, JsonValue>>;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  std::string number;  // as written, e.g. "-1.5e3"
  std::string string;  // UTF-8, escapes resolved
  std::shared_ptr<JsonArray> array;
  std::shared_ptr<JsonObject> object;
};

struct JsonRead {
  bool ok = false;
  JsonValue value;
  std::string error;  // "line L, column C: what", one line
};

// Reads text as one JSON value. Arrays and objects nested deeper than
// maxDepth are a fault, which bounds the reader's own recursion.
JsonRead readJson(const std::string& text, int maxDepth);

// An integer written without point or exponent, within [low, high]; nothing
// for any other value.
std::optional<int64_t> jsonIntegerIn(const JsonValue& value, int64_t low, int64_t high);

// A key as a fault names it: in quotes, with a quote, a backslash and every
// control character (C0, DEL, C1) written as JSON writes them, so that the
// line reaches the sysop's terminal and the log as text.
std::string quotedJsonKey(const std::string& key);

}  // namespace exports
