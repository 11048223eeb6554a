// The template editor's dialogue: one template at a time, asked for, shown
// back, saved to the template file on request and tried out on a sample.
#pragma once

#include <cstdint>
#include <optional>

#include "editor/console.h"

namespace editor {

// The program's name in its messages: at most 14 characters and the terminator.
inline constexpr std::size_t kProgramNameSize = 15;

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;        // no file, a list without values, input ended
inline constexpr int kExitWriteFailed = -1;  // a template could not be written (255)

// The part of argv[0] behind its last "/" or "\", lower-cased (A-Z only),
// cut to 14 characters.
void formProgramName(const char* argv0, char (&programName)[kProgramNameSize]);

// Waits for Y or N, either case; other keys are ignored. Echoes "Yes" or "No".
// Nothing when the input ends first.
std::optional<bool> askYesNo(Console& console);

// Reads up to 4 characters, echoing them, until Enter; Backspace and Left
// take the last one back. Gives their number brought into low..high.
// Nothing when the input ends first.
std::optional<int16_t> readNumber(Console& console, int16_t low, int16_t high);

// Writes the table of the sixteen colours and how a colour value is made.
void showColorHelp(Console& console);

// The whole program after its start: banner, template file in the current
// directory, dialogue cycles. Gives the exit status.
int runEditor(Console& console, const char* argv0);

}  // namespace editor
