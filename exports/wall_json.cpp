#include "exports/wall_json.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <variant>

#include "term/cp437.h"

namespace {

// A key of the file as a fault names it: in quotes, with a quote, a
// backslash and every control character (C0, DEL, C1) written as JSON writes
// them, so that the line reaches the sysop's terminal and the log as text.
// Keys are valid UTF-8 by the time they are named.
std::string quotedKey(const std::string& key) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < key.size()) {
    std::size_t from = at;
    char32_t ch = 0;
    if (term::readUtf8(key, at, ch) != term::Utf8Read::kChar) {
      at = from + 1;
      ch = 0xFFFD;
    }
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(ch));
      out += escape;
    } else {
      term::appendUtf8(out, ch);
    }
  }
  return out + "\"";
}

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

struct Value;
using Object = std::vector<std::pair<std::string, Value>>;
using Array = std::vector<Value>;

struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = Kind::kNull;
  bool boolean = false;
  std::string number;  // as written
  std::string string;  // UTF-8
  std::shared_ptr<Array> array;
  std::shared_ptr<Object> object;
};

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  bool parseDocument(Value& out) {
    skipBlanks();
    if (!parseValue(out, 0)) return false;
    skipBlanks();
    if (pos_ != text_.size()) return fail("text after the end of the JSON value");
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& what) {
    if (error_.empty()) {
      int line = 1, column = 1;
      for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      error_ = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
    }
    return false;
  }
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }
  bool literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (text_.compare(pos_, n, word) != 0) return fail("not JSON");
    pos_ += n;
    return true;
  }
  bool parseValue(Value& out, int depth) {
    if (depth > kMaxDepth) return fail("nested too deep");
    if (pos_ >= text_.size()) return fail("the text ends where a value was expected");
    char c = text_[pos_];
    if (c == '{') return parseObject(out, depth);
    if (c == '[') return parseArray(out, depth);
    if (c == '"') {
      out.kind = Value::Kind::kString;
      return parseString(out.string);
    }
    if (c == 't' || c == 'f') {
      out.kind = Value::Kind::kBool;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') return literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(out);
    return fail("not JSON");
  }
  bool parseNumber(Value& out) {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    auto digits = [this] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ > from;
    };
    if (!digits()) return fail("a number without digits");
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (!digits()) return fail("a number without digits after its point");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digits()) return fail("a number without digits in its exponent");
    }
    out.kind = Value::Kind::kNumber;
    out.number = text_.substr(start, pos_ - start);
    return true;
  }
  bool hex4(uint32_t& value) {
    if (pos_ + 4 > text_.size()) return fail("a \\u escape cut short");
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_++];
      value <<= 4;
      if (h >= '0' && h <= '9')
        value |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        value |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        value |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return fail("a \\u escape with a character that is no hex digit");
    }
    return true;
  }
  // One UTF-8 sequence of the text, checked: the shortest form, no surrogate.
  bool utf8Char(char32_t& ch) {
    switch (term::readUtf8(text_, pos_, ch)) {
      case term::Utf8Read::kChar:
        return true;
      case term::Utf8Read::kCutShort:
        return fail("a UTF-8 sequence cut short");
      case term::Utf8Read::kInvalid:
        break;
    }
    return fail("a byte that is not UTF-8");
  }
  bool parseString(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return fail("a string without its closing quote");
      auto c = static_cast<uint8_t>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return fail("a control character inside a string");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= text_.size()) return fail("a string without its closing quote");
        char e = text_[pos_++];
        switch (e) {
          case '"':
            out += '"';
            break;
          case '\\':
            out += '\\';
            break;
          case '/':
            out += '/';
            break;
          case 'b':
            out += '\b';
            break;
          case 'f':
            out += '\f';
            break;
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          case 'u': {
            uint32_t unit = 0;
            if (!hex4(unit)) return false;
            char32_t ch = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
              uint32_t low = 0;
              if (text_.compare(pos_, 2, "\\u") != 0)
                return fail("a lone surrogate in a \\u escape");
              pos_ += 2;
              if (!hex4(low)) return false;
              if (low < 0xDC00 || low > 0xDFFF) return fail("a lone surrogate in a \\u escape");
              ch = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
              return fail("a lone surrogate in a \\u escape");
            }
            term::appendUtf8(out, ch);
            break;
          }
          default:
            return fail("an unknown escape in a string");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      char32_t ch = 0;
      if (!utf8Char(ch)) return false;
      term::appendUtf8(out, ch);
    }
  }
  // The items of an array or the members of an object, between the opening
  // bracket at pos_ and close, separated by commas: item reads each.
  template <class Item>
  bool parseList(char close, Item item) {
    ++pos_;
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == close) {
      ++pos_;
      return true;
    }
    for (;;) {
      skipBlanks();
      if (!item()) return false;
      skipBlanks();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == close) {
        ++pos_;
        return true;
      }
      return fail(std::string("expected ',' or '") + close + "'");
    }
  }
  bool parseArray(Value& out, int depth) {
    out.kind = Value::Kind::kArray;
    out.array = std::make_shared<Array>();
    return parseList(']', [&] {
      Value item;
      if (!parseValue(item, depth + 1)) return false;
      out.array->push_back(std::move(item));
      return true;
    });
  }
  bool parseObject(Value& out, int depth) {
    out.kind = Value::Kind::kObject;
    out.object = std::make_shared<Object>();
    return parseList('}', [&] {
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key in quotes");
      std::string key;
      if (!parseString(key)) return false;
      for (const auto& member : *out.object) {
        if (member.first == key) return fail("the key " + quotedKey(key) + " twice");
      }
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'");
      ++pos_;
      skipBlanks();
      Value item;
      if (!parseValue(item, depth + 1)) return false;
      out.object->emplace_back(std::move(key), std::move(item));
      return true;
    });
  }

  const std::string& text_;
  std::size_t pos_ = 0;
  std::string error_;
};

// An integer written without point or exponent, within [low, high].
std::optional<int64_t> integerIn(const Value& v, int64_t low, int64_t high) {
  if (v.kind != Value::Kind::kNumber) return std::nullopt;
  const std::string& n = v.number;
  std::size_t i = n[0] == '-' ? 1 : 0;
  if (n.size() - i > 12) return std::nullopt;
  int64_t value = 0;
  for (; i < n.size(); ++i) {
    if (n[i] < '0' || n[i] > '9') return std::nullopt;
    value = value * 10 + (n[i] - '0');
  }
  if (n[0] == '-') value = -value;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A UTF-8 string (checked by the parser) as CP437 bytes; the fault, if any.
std::string toCp437(const std::string& utf8, std::string& out) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t ch = 0;
    if (term::readUtf8(utf8, i, ch) != term::Utf8Read::kChar)
      return "holds a byte that is not UTF-8";
    if (ch == 0) return "holds U+0000, which ends a text";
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

std::string renderWallJson(const std::vector<WallEntry>& entries,
                           const std::vector<std::string>* posters) {
  std::string out = "{\n  \"murivex-wall\": 1,\n  \"entries\": [";
  int count = static_cast<int>(entries.size());
  for (int k = 1; k <= count; ++k) {
    const WallEntry& e = entries[static_cast<std::size_t>(count - k)];
    out += k == 1 ? "\n" : ",\n";
    out += "    {\n      \"number\": " + std::to_string(k) + ",\n      \"id\": \"" + lineId(e) +
           "\",\n      \"text\": ";
    appendJsonString(out, textOf(e));
    out += ",\n      \"author\": ";
    appendJsonString(out, authorOf(e));
    std::time_t when = entryTime(e);
    std::tm utc{};
    char date[32] = "";
    if (::gmtime_r(&when, &utc) != nullptr)
      std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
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
  out += count > 0 ? "\n  ]\n}\n" : "]\n}\n";
  return out;
}

WallJsonRead parseWallJson(const std::string& text) {
  WallJsonRead result;
  auto fault = [&result](const std::string& what) {
    result.entries.clear();
    result.error = what;
    return result;
  };
  Parser parser(text);
  Value doc;
  if (!parser.parseDocument(doc)) return fault(parser.error());
  if (doc.kind != Value::Kind::kObject) return fault("the JSON is no object");
  const Value* version = nullptr;
  const Value* list = nullptr;
  for (const auto& [key, value] : *doc.object) {
    if (key == "murivex-wall")
      version = &value;
    else if (key == "entries")
      list = &value;
    else
      return fault("unknown key " + quotedKey(key));
  }
  if (version == nullptr || !integerIn(*version, 1, 1))
    return fault("no \"murivex-wall\": 1 (not a Murivex wall, or a later version)");
  if (list == nullptr || list->kind != Value::Kind::kArray) return fault("no \"entries\" list");
  if (list->array->size() > kMaxWallEntries) {
    return fault(std::to_string(list->array->size()) + " entries: a wall holds at most 9");
  }
  std::vector<WallEntry> newestFirst;
  for (std::size_t i = 0; i < list->array->size(); ++i) {
    const Value& item = (*list->array)[i];
    std::string where = "entry " + std::to_string(i + 1) + ": ";
    if (item.kind != Value::Kind::kObject) return fault(where + "not an object");
    WallEntry entry{};
    bool hasText = false, hasAuthor = false, hasTime = false, hasTemplate = false;
    for (const auto& [key, value] : *item.object) {
      if (key == "text" || key == "author") {
        if (value.kind != Value::Kind::kString)
          return fault(where + "\"" + key + "\" is no string");
        std::string bytes;
        std::string bad = toCp437(value.string, bytes);
        if (!bad.empty()) return fault(where + "\"" + key + "\" " + bad);
        // What a caller may type into the field; the record keeps a byte
        // more for the terminator.
        std::size_t room = key == "text" ? kWallTextLimit : kWallAuthorLimit;
        if (bytes.size() > room) {
          return fault(where + "\"" + key + "\" has " + std::to_string(bytes.size()) +
                       " characters, more than " + std::to_string(room));
        }
        std::memcpy(key == "text" ? entry.text : entry.author, bytes.data(), bytes.size());
        (key == "text" ? hasText : hasAuthor) = true;
      } else if (key == "time") {
        auto when = integerIn(value, 0, 4294967295LL);
        if (!when) return fault(where + "\"time\" is no whole number from 0 to 4294967295");
        setEntryTime(entry, static_cast<std::time_t>(*when));
        hasTime = true;
      } else if (key == "templateIndex") {
        auto index = integerIn(value, -128, 127);
        if (!index) return fault(where + "\"templateIndex\" is no whole number from -128 to 127");
        entry.templateIndex = static_cast<int8_t>(*index);
        hasTemplate = true;
      } else if (key == "number") {
        if (!integerIn(value, static_cast<int64_t>(i + 1), static_cast<int64_t>(i + 1))) {
          return fault(where + "\"number\" is not " + std::to_string(i + 1) +
                       " (entries go newest first)");
        }
      } else if (key == "date" || key == "id" || key == "poster") {
        // Derived from the others or kept beside the wall, for readers; not read back.
        if (value.kind != Value::Kind::kString)
          return fault(where + "\"" + key + "\" is no string");
      } else {
        return fault(where + "unknown key " + quotedKey(key));
      }
    }
    if (!hasText) return fault(where + "no \"text\"");
    if (!hasAuthor) return fault(where + "no \"author\"");
    if (!hasTime) return fault(where + "no \"time\"");
    if (!hasTemplate) return fault(where + "no \"templateIndex\"");
    newestFirst.push_back(entry);
  }
  result.ok = true;
  result.entries.assign(newestFirst.rbegin(), newestFirst.rend());
  return result;
}
