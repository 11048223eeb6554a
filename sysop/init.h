// `murivex init`: a new board's door directory, made as the door needs it. It
// creates what is missing and keeps whatever is there.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct InitReport {
  std::function<void(const std::string&)> say;   // a line for standard output
  std::function<void(const std::string&)> fail;  // a line for standard error
};

// Makes the module's directory (and its parents) if missing, then each file
// not there yet, each written whole under a fresh name and linked into place
// so that none is ever half there: <module>.DEF with the demo board's
// templates, an empty <module>.DAT (the first visit writes the starter line),
// a commented <module>.CFG, and <module> itself as a link to the wallmodule
// program beside this one, when there is one. owner ("USER[:GROUP]", names
// or numbers; needs root) owns all it creates; as root without owner, what it
// creates takes the owner and group of the directory. 0 done, 1 something
// could not be made (named; what was made stays), 2 an owner that is no user.
int initModule(const std::string& modulePath, const std::optional<std::string>& owner,
               const InitReport& report);
