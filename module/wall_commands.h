// The two commands that change the wall: A (add a line) and D (delete one).
//
// Each works on the wall file as it is now (another node may have changed it
// since this caller's screen was drawn), redraws the wall as the file then
// holds it, and says on the prompt row when the change could not be saved.
// Each change, saved or not, gets a line in the host's log.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/moderation.h"
#include "board/wall_entry.h"
#include "board/wall_file.h"
#include "host/host.h"
#include "module/color_templates.h"

namespace wall {

// The sysop's rules for adding, and what the visit counts for them.
struct AddModeration {
  board::ModerationRules rules;  // none set: everything allowed
  int addedThisVisit = 0;        // lines this visit saved
  std::string dayCountPath;      // <module>.DAY, for lines-per-day
};

// The A command: asks for the line, the signature and the template, adds the
// entry as the newest (the oldest falls off a full wall), saves and redraws.
// caller names the caller in the log. A caller the rules do not let add, or a
// line they refuse, gets one short line on the prompt row instead, and the
// refusal is logged. True when the wall file was changed.
//
// What must learn of the line (the network's queue) learns of it in the step
// that saves it, so that no other reader of the wall finds it saved and not
// yet known there: steps.before runs once the line is typed, just before the
// wall's lock is taken; steps.saved gets the entry as saved while the lock is
// still held.
struct SaveSteps {
  std::function<void()> before;
  std::function<void(const board::WallEntry&)> saved;
};
bool addEntry(host::HostContext& context, board::WallFile& wallFile, board::Wall& wall,
              const board::TemplateSet& templates, const std::string& caller,
              AddModeration& moderation, const SaveSteps& steps);

// The D command, for callers at or above deleteLevel: asks for the number,
// removes that entry, saves and redraws. True when the wall file was changed.
bool deleteEntry(host::HostContext& context, board::WallFile& wallFile, board::Wall& wall,
                 const board::TemplateSet& templates, const std::string& caller,
                 uint16_t deleteLevel);

// A save's message on the prompt row, alone: the row cleared, the message cut
// to fit, so that it never wraps onto row 25 nor scrolls the screen.
void showSaveMessage(host::HostContext& context, const std::string& message);

}  // namespace wall
