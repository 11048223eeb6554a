/*
 * Reads a JSON text into a tree of JsonValue by recursive descent and reports the first fault with
 * its line and column. readJson drives a Parser whose methods share one position: each starts at
 * its first unread byte, moves past what it accepts and returns false up through its callers once
 * a fault is recorded. Numbers stay as their text until jsonIntegerIn turns one into an integer
 * within a range. quotedJsonKey makes a key printable for messages.
 */
#include "exports/json_reader.h"

#include <cstdio>
#include <cstring>

#include "term/cp437.h"

namespace exports {

namespace {

// Good for one document, since neither the position nor the error is ever reset. It keeps a
// reference to the text, which must outlive it.
class Parser {
 public:
  Parser(const std::string& text, int maxDepth) : text_(text), maxDepth_(maxDepth) {}

  bool parseDocument(JsonValue& out) {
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
  // compare stops at the end of the text, so "tru" is simply unequal. What follows the word is
  // left to the caller: "truex" passes here and is refused as text after the value.
  bool literal(const char* word) {
    std::size_t n = std::strlen(word);
    if (text_.compare(pos_, n, word) != 0) return fail("not JSON");
    pos_ += n;
    return true;
  }
  bool parseValue(JsonValue& out, int depth) {
    // The outermost value has depth 0. With maxDepth 1, [1] is read, but in [[1]] the number would
    // be at depth 2 and is refused. The limit also bounds the recursion and so the stack.
    if (depth > maxDepth_) return fail("nested too deep");
    if (pos_ >= text_.size()) return fail("the text ends where a value was expected");
    char c = text_[pos_];
    if (c == '{') return parseObject(out, depth);
    if (c == '[') return parseArray(out, depth);
    if (c == '"') {
      out.kind = JsonValue::Kind::kString;
      return parseString(out.string);
    }
    if (c == 't' || c == 'f') {
      out.kind = JsonValue::Kind::kBool;
      out.boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    // Nothing is set for null, so out must come in as a fresh JsonValue, as it does from each
    // caller.
    if (c == 'n') return literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(out);
    return fail("not JSON");
  }
  bool parseNumber(JsonValue& out) {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    // Takes a run of digits and tells whether there was at least one; the whole part, the fraction
    // and the exponent each need that.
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
    out.kind = JsonValue::Kind::kNumber;
    // The text is kept as written, "-1.5e3" for example, so no precision is lost here.
    out.number = text_.substr(start, pos_ - start);
    return true;
  }
  bool hex4(uint32_t& value) {
    // Checked before the loop, so that the four reads cannot run past the end.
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
  // Appends to out without clearing it, so the callers pass an empty string. pos_ is at the
  // opening quote on entry and behind the closing one on success.
  bool parseString(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return fail("a string without its closing quote");
      // Unsigned, because as a negative char a byte from 0x80 up would pass for a control
      // character below.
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
            // A character above U+FFFF comes as two escapes, high half first. For d83d and de00
            // the sum is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its partner is
            // refused, as it has no valid UTF-8 form.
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
    // The empty list is settled before the loop. After a comma the loop always wants another item,
    // so "[1,]" is refused.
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
  bool parseArray(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kArray;
    // Made before any item is read, so that "[]" gives an empty array and not a null pointer.
    out.array = std::make_shared<JsonArray>();
    return parseList(']', [&] {
      JsonValue item;
      if (!parseValue(item, depth + 1)) return false;
      out.array->push_back(std::move(item));
      return true;
    });
  }
  bool parseObject(JsonValue& out, int depth) {
    out.kind = JsonValue::Kind::kObject;
    out.object = std::make_shared<JsonObject>();
    return parseList('}', [&] {
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key in quotes");
      std::string key;
      if (!parseString(key)) return false;
      for (const auto& member : *out.object) {
        if (member.first == key) return fail("the key " + quotedJsonKey(key) + " twice");
      }
      skipBlanks();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected ':'");
      ++pos_;
      skipBlanks();
      JsonValue item;
      if (!parseValue(item, depth + 1)) return false;
      out.object->emplace_back(std::move(key), std::move(item));
      return true;
    });
  }

  const std::string& text_;
  int maxDepth_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

JsonRead readJson(const std::string& text, int maxDepth) {
  JsonRead read;
  Parser parser(text, maxDepth);
  read.ok = parser.parseDocument(read.value);
  if (!read.ok) {
    // Drops the part of the tree read before the fault, so a failed read never carries half a
    // document.
    read.value = {};
    read.error = parser.error();
  }
  return read;
}

// Takes whole numbers only: a point or an exponent gives nothing, even in 1.0 or 1e3. The text
// must not be empty, which holds for numbers that parseNumber made.
std::optional<int64_t> jsonIntegerIn(const JsonValue& v, int64_t low, int64_t high) {
  if (v.kind != JsonValue::Kind::kNumber) return std::nullopt;
  const std::string& n = v.number;
  std::size_t i = n[0] == '-' ? 1 : 0;
  // At most 12 digits keep the value below 10^12, so the sum cannot overflow int64_t. A longer
  // number is refused whatever the range.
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

// Keys are valid UTF-8 by the time they are named; a byte that is not is
// named as U+FFFD all the same.
std::string quotedJsonKey(const std::string& key) {
  std::string out = "\"";
  std::size_t at = 0;
  while (at < key.size()) {
    std::size_t from = at;
    char32_t ch = 0;
    if (term::readUtf8(key, at, ch) != term::Utf8Read::kChar) {
      // Steps exactly one byte past the bad one, wherever readUtf8 left the position, so the loop
      // always advances and the next byte gets its own chance.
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

}  // namespace exports
