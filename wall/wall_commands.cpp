// The two commands that change the wall: A (add a line) and D (delete one).
#include <cstring>

#include "wall/color_templates.h"
#include "wall/host/host.h"
#include "wall/screens.h"
#include "wall/wall_entry.h"
#include "wall/wall_sync.h"

namespace {

// A number typed at a prompt, as the 0-based index it names, folded into a
// signed byte the way the record stores it.
int8_t typedIndex(const char* answer) {
  return static_cast<int8_t>(static_cast<uint8_t>(readDecimal(answer) - 1u));
}

void promptOnBottomRow(const char* prompt) {
  hostGotoXY(1, 24);
  hostClearEol();
  hostPrintf("%s", prompt);
}

}  // namespace

void addEntry(WallEntry entries[kMaxWallEntries], int16_t& wallCount) {
  promptOnBottomRow("\x07Line: ");
  char line[kWallTextLimit + 1];
  hostInput(line, kWallTextLimit, kInputText);
  if (line[0] == '\0') {
    drawFooter(wallMenu);
    return;
  }
  WallEntry entry{};
  std::strcpy(entry.text, line);

  promptOnBottomRow(
      "\x07Signature ([\x03"
      "Enter\x07] for none): ");
  char signature[kWallAuthorLimit + 1];
  hostInput(signature, kWallAuthorLimit, kInputText);
  std::strcpy(entry.author, signature[0] != '\0' ? signature : "Anonymous");
  setEntryTime(entry, std::time(nullptr));

  chooseTemplate();
  char choice[4];
  hostInput(choice, 3, kInputNumber);
  int8_t index = typedIndex(choice);
  entry.templateIndex = (index < 0 || index >= templateCount) ? int8_t{0} : index;

  // The line goes onto the wall as it is on the disk now, other nodes' lines
  // included; the redraw shows that wall.
  SaveResult saved = changeWall(entries, wallCount, [&entry](WallEntry* wall, int16_t& count) {
    return appendEntry(wall, count, entry);
  });
  if (!saved.ok) hostPrintf("%s", saved.message);
  showWall(entries, wallCount);
}

void deleteEntry(WallEntry entries[kMaxWallEntries], int16_t& wallCount, uint16_t deleteLevel) {
  if (currentUser->level < deleteLevel || wallCount == 0) return;

  hostGotoXY(1, 24);
  hostClearEol();
  hostSetColor(0x0F);
  hostPrintf("Which one do you want to delete: ");
  char answer[4];
  hostInput(answer, 3, kInputNumber);
  auto n = static_cast<int32_t>(readDecimal(answer));
  if (n < 1 || n > wallCount) {
    drawFooter(wallMenu);
    return;
  }

  // The entry is known by its whole record: another node may have added or
  // deleted lines since this visit's wall was drawn, so its number may differ.
  WallEntry chosen = entries[wallCount - n];
  SaveResult saved = changeWall(entries, wallCount, [&chosen](WallEntry* wall, int16_t& count) {
    return removeEntry(wall, count, chosen);
  });
  showWall(entries, wallCount);
  // As when the wall is saved after the redraw, a failure stays behind the menu.
  if (!saved.ok) hostPrintf("%s", saved.message);
}
