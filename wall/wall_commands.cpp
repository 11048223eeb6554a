// The two commands that change the wall: A (add a line) and D (delete one).
#include <cstring>

#include "wall/color_templates.h"
#include "wall/host/host.h"
#include "wall/screens.h"
#include "wall/wall_entry.h"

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

  int16_t slot = wallCount;
  if (wallCount == kMaxWallEntries) {
    std::memmove(&entries[0], &entries[1], sizeof(WallEntry) * (kMaxWallEntries - 1));
    slot = kMaxWallEntries - 1;
  }
  WallEntry& entry = entries[slot];
  std::memset(&entry, 0, sizeof entry);
  std::strcpy(entry.text, line);

  promptOnBottomRow("\x07Signature ([\x03" "Enter\x07] for none): ");
  char signature[kWallAuthorLimit + 1];
  hostInput(signature, kWallAuthorLimit, kInputText);
  std::strcpy(entry.author, signature[0] != '\0' ? signature : "Anonymous");
  setEntryTime(entry, std::time(nullptr));
  if (wallCount < kMaxWallEntries) ++wallCount;

  chooseTemplate();
  char choice[4];
  hostInput(choice, 3, kInputNumber);
  int8_t index = typedIndex(choice);
  entry.templateIndex = (index < 0 || index >= templateCount) ? int8_t{0} : index;

  saveWall(entries, wallCount);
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

  int slot = wallCount - n;
  std::memmove(&entries[slot], &entries[slot + 1], sizeof(WallEntry) * static_cast<std::size_t>(n - 1));
  --wallCount;
  showWall(entries, wallCount);
  saveWall(entries, wallCount);
}
