// The wall's lines from the shell: listed, shown, deleted one by one and
// cleared, each change under the wall's lock and logged.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "board/wall_entry.h"
#include "exports/exports.h"
#include "exports/wall_json.h"
#include "sysop/commands.h"

namespace {

// delete's argument, read one way only: 16 hex digits are a line's id, digits
// alone a line's number; anything else (a sign, a blank, "1x") neither.
bool isLineIdText(const std::string& text) {
  // The length must match exactly, so a one- or two-digit line number is not taken for an id. The
  // & 0xFF keeps a byte above 127 from reaching isxdigit as a negative value, which it does not
  // allow.
  return text.size() == board::kLineIdLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(c & 0xFF); });
}

std::optional<int> lineNumberOf(const std::string& text) {
  // With at most two characters, all digits, stoi can neither throw nor overflow. "07" passes as
  // 7; "0" and "00" fall to the range check below.
  if (text.empty() || text.size() > 2 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int n = std::stoi(text);
  if (n < 1 || n > board::kMaxWallEntries) return std::nullopt;
  return n;
}

}  // namespace

int listCommand(Tool& tool, const CommandArgs&) {
  WallRead wall;
  if (!tool.readWall(wall)) return kFailed;
  if (!wall.posterFault.empty()) fail("warning: " + wall.posterFault);
  if (tool.options().json) {
    tool.write(exports::renderWallJson(wall.entries, &wall.posters));
    return kOk;
  }
  if (wall.entries.empty()) {
    tool.write(wall.exists ? "The wall is empty.\n" : "The wall is empty (no wall file yet).\n");
    return kOk;
  }
  std::vector<templates::ColorTemplate> templates = tool.templatesForPainting();
  int count = static_cast<int>(wall.entries.size());
  for (int k = 1; k <= count; ++k) {
    const board::WallEntry& e = wall.entries[static_cast<std::size_t>(count - k)];
    std::string date = localDateText(board::entryTime(e));
    std::string templateText = "template " + std::to_string(e.templateIndex + 1);
    if (!templates.empty()) {
      // paintingTemplate gives a reference into the templates array, so its address less the
      // array's start is an index. If a line asks for index 7 and the element at index 2 paints
      // it, the text is "template 8 (painted with 3)". An empty array has no element to point at,
      // hence the test above.
      int painted = static_cast<int>(
                        &templates::paintingTemplate(
                            templates.data(), static_cast<int>(templates.size()), e.templateIndex) -
                        templates.data()) +
                    1;
      if (painted != e.templateIndex + 1)
        templateText += " (painted with " + std::to_string(painted) + ")";
    }
    char number[16];
    std::snprintf(number, sizeof number, "%2d. ", k);
    // posters runs parallel to entries, so it takes the same index; an empty string means no known
    // poster.
    const std::string& poster = wall.posters[static_cast<std::size_t>(count - k)];
    std::string postedBy =
        poster.empty() ? "" : " (posted by " + forTerminal(poster, tool.charset()) + ")";
    tool.write(number + forTerminal(board::textOf(e), tool.charset()) + "\n    " +
               forTerminal(board::authorOf(e), tool.charset()) + postedBy + ", " + date + ", " +
               templateText + ", id " + board::lineId(e) + "\n");
  }
  return kOk;
}

int showCommand(Tool& tool, const CommandArgs&) {
  WallRead wall;
  if (!tool.readWall(wall)) return kFailed;
  exports::WallView view{wall.entries, tool.templatesForPainting()};
  // Static so that the lambda can use it without a capture. It is assigned in a statement of its
  // own because a static's initializer would run on the first call only.
  static TerminalCharset charset;
  charset = tool.charset();
  tool.write(exports::encodeAnsiRows(
      exports::drawWallPicture(view),
      [](std::string& out, uint8_t c) { appendForTerminal(out, c, charset); }, "\n"));
  return kOk;
}

// The argument is understood first, but the line is looked up inside the change, on the wall as it
// is then. The callback returns false to leave the wall alone and tells why through the locals:
// sharing, other, or none of them set when no line was found.
int deleteCommand(Tool& tool, const CommandArgs& args) {
  const std::string& which = args[0];
  std::string id;
  std::optional<int> number;
  if (isLineIdText(which)) {
    id = which;
    // Ids are compared as text below, so one typed in capitals is brought to lower case first.
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return std::tolower(c & 0xFF); });
  } else if (!(number = lineNumberOf(which))) {
    fail("delete: " + which +
         " is no line number (1 to 9, as 'list' numbers them) and no line's id (" +
         std::to_string(board::kLineIdLength) + " characters)");
    return kUsage;
  }
  // A number alone names whatever line is there when the change runs, and a
  // line that arrived since 'list' pushes the one the sysop meant down.
  if (number && !tool.options().text) {
    std::string now;
    // This read serves the message alone, to show what the number names at present. A number past
    // the wall's end leaves now empty.
    WallRead wall = readWallFile(tool.options().module);
    if (static_cast<std::size_t>(*number) <= wall.entries.size()) {
      const board::WallEntry& e =
          wall.entries[wall.entries.size() - static_cast<std::size_t>(*number)];
      now = " (line " + which + " is now " + board::lineId(e) + ": " +
            forTerminal(tool.quoted(e), tool.charset()) + ")";
    }
    fail("delete " + which +
         ": a number may name another line by the time it runs; give the line's id or "
         "--text=TEXT" +
         now);
    return kUsage;
  }
  std::optional<board::WallEntry> removed, other, shared;
  std::vector<int> sharing;  // the numbers of the lines that have the id, when more than one
  int removedNumber = 0;
  std::string poster;
  std::size_t had = 0;
  WallChange change =
      changeWallFile(tool.options().module, [&](std::vector<board::WallEntry>& wall) {
        // Taken inside the change, so that the message about a missing line gives the size of the
        // very wall that was searched.
        had = wall.size();
        sharing.clear();
        auto slot = wall.end();
        if (number) {
          // Number 1 is end() - 1, the newest line. The size test keeps the iterator inside the
          // wall, and a number too high leaves slot at end(), which stands for not found.
          if (static_cast<std::size_t>(*number) <= wall.size()) slot = wall.end() - *number;
        } else {
          // Two lines share an id only when they are alike in everything the
          // wall keeps of them; which one goes is then no one's guess, so
          // neither does, and the sysop names one by its number and text.
          for (auto at = wall.end(); at != wall.begin();) {
            // Walks from the newest line to the oldest, stepping back before each look because
            // end() itself holds no line. The search goes on after a match, since a second one
            // must stop the deletion.
            if (board::lineId(*--at) != id) continue;
            if (slot == wall.end()) slot = at;
            sharing.push_back(static_cast<int>(wall.end() - at));
          }
          if (sharing.size() > 1) {
            shared = *slot;
            return false;
          }
        }
        if (slot == wall.end()) return false;
        // The stored text is put in terminal form first, because that is how list prints it and
        // what the sysop copies. An id given together with --text is held to the text as well.
        if (tool.options().text &&
            forTerminal(board::textOf(*slot), tool.charset()) != *tool.options().text) {
          other = *slot;
          return false;
        }
        // The copy, the number and the poster are all taken before erase, which makes slot invalid
        // and shifts the numbers of older lines.
        removed = *slot;
        removedNumber = static_cast<int>(wall.end() - slot);
        poster = posterOf(tool.options().module, *slot);
        wall.erase(slot);
        return true;
      });
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  if (sharing.size() > 1) {
    std::string numbers = std::to_string(sharing[0]);
    // Joins with commas and a last "and": 2, 4 and 5 for three lines, 2 and 4 for two.
    for (std::size_t i = 1; i < sharing.size(); ++i)
      numbers += (i + 1 == sharing.size() ? " and " : ", ") + std::to_string(sharing[i]);
    fail("delete " + which + ": lines " + numbers + " share that id, each " +
         forTerminal(tool.quoted(*shared), tool.charset()) +
         ", alike in everything; nothing is deleted (delete N --text=TEXT takes one)");
    return kFailed;
  }
  if (other) {
    fail("delete " + which + ": that line is " + forTerminal(tool.quoted(*other), tool.charset()) +
         ", not the text given; nothing is deleted ('list' shows the wall as it is now)");
    return kFailed;
  }
  if (!removed) {
    if (number) {
      fail("delete: there is no line " + which + ": the wall holds " + std::to_string(had));
    } else {
      fail("delete: no line has the id " + which +
           " (deleted, or gone off the wall; 'list' shows the ids)");
    }
    return kFailed;
  }
  std::string numberText = std::to_string(removedNumber);
  // The change is logged once it has succeeded. The log gets the quoted text unconverted, while
  // the terminal's copy goes through forTerminal.
  tool.logChange("deleted line " + numberText + ": " + tool.quoted(*removed) +
                 (poster.empty() ? "" : " (posted by " + poster + ")"));
  tool.write("Deleted line " + numberText + ": " +
             forTerminal(tool.quoted(*removed), tool.charset()) + "\n");
  tool.refreshAfterChange(change.entries, tool.log());
  return tool.changed();
}

int clearCommand(Tool& tool, const CommandArgs&) {
  std::vector<board::WallEntry> removed;
  WallChange change =
      changeWallFile(tool.options().module, [&](std::vector<board::WallEntry>& wall) {
        // An empty wall is left unwritten. The command still succeeds and logs zero lines, but the
        // exports are not refreshed, as nothing in them changed.
        if (wall.empty()) return false;
        // Kept so that each line can be logged after the change has gone through.
        removed = wall;
        wall.clear();
        return true;
      });
  if (!change.ok) {
    fail(change.error);
    return kFailed;
  }
  tool.logChange("cleared the wall: " + linesCounted(removed.size()));
  for (std::size_t i = removed.size(); i-- > 0;) {
    tool.log().write("  removed line " + std::to_string(removed.size() - i) + ": " +
                     tool.quoted(removed[i]));
  }
  tool.write("Cleared the wall: " + linesCounted(removed.size()) + " removed.\n");
  if (!removed.empty()) tool.refreshAfterChange(change.entries, tool.log());
  return tool.changed();
}
