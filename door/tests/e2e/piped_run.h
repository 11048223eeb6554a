// A door run with its standard input, output and error on pipes of its own
// (or closed), as a BBS's or a sysop's script may start it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/child_process.h"

namespace door {

using PipedRun = ChildRun;

struct PipedOptions {
  std::string keys;          // standard input: these bytes, then its end
  bool closeInput = false;   // standard input closed instead
  bool closeOutput = false;  // standard output closed instead
  int timeoutMs = 10000;     // then the door is killed and the status is -1
  // Standard error on a terminal of its own (a pseudo-terminal), as when a
  // sysop starts the door from a shell with its output sent elsewhere.
  bool errorAtTerminal = false;
};

inline PipedRun runPiped(const std::vector<std::string>& argv, const std::filesystem::path& cwd,
                         const PipedOptions& options = {}) {
  ChildSpec plan;
  plan.argv = argv;
  plan.cwd = cwd;
  plan.input = options.keys;
  if (options.closeInput) plan.closed.push_back(STDIN_FILENO);
  if (options.closeOutput) plan.closed.push_back(STDOUT_FILENO);
  plan.errorAtTerminal = options.errorAtTerminal;
  plan.timeoutMs = options.timeoutMs;
  return runChild(plan);
}

}  // namespace door
