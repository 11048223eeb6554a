// The three-board test's hands and eyes on a wall:
//
//   wall_caller add MODULE AUTHOR TEMPLATE TEXT
//       A caller's visit through the real door at a pseudo-terminal: MODULE
//       (the door under the module's name) started as a local session on a
//       CP437 line in the module's directory; A, the text, the signature, the
//       template number, then Q. Prints the moment the last Enter of the add
//       was typed, in milliseconds since 1970. Every wait is bounded.
//   wall_caller lines
//       The wall as "murivex list --json" gives it on standard input, one line
//       an entry, oldest first: time, template index, author, text, tab
//       between, author and text in CP437 bytes as the wall file holds them.
//
// Exit status 0, or 1 with one line on standard error.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "exports/wall_json.h"
#include "testing/pty_screen.h"

namespace {

int fail(const std::string& what, const PtyScreen* screen = nullptr) {
  std::fprintf(stderr, "wall_caller: %s\n", what.c_str());
  if (screen != nullptr) std::fprintf(stderr, "%s\n", screen->screenText().c_str());
  return 1;
}

long long nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int add(const std::string& module, const std::string& author, const std::string& templateNumber,
        const std::string& text) {
  std::string directory = module.substr(0, module.find_last_of('/'));
  PtyScreen::Options options;
  options.cwd = directory;
  options.utf8 = false;
  PtyScreen screen(
      {module, "--local", "--user=" + author, "--charset=cp437", "--speed=38400", "--", "100"},
      options);
  constexpr int kWait = 10000;
  if (!screen.waitForText("[Q/Enter] Quit", kWait)) return fail("no wall", &screen);
  screen.send("A");
  if (!screen.waitForText("Line:", kWait)) return fail("no line prompt", &screen);
  screen.send(text + "\r");
  if (!screen.waitForText("Signature (", kWait)) return fail("no signature prompt", &screen);
  screen.send(author + "\r");
  if (!screen.waitForText("Select a color template:", kWait))
    return fail("no template prompt", &screen);
  long long added = nowMs();
  screen.send(templateNumber + "\r");
  if (!screen.waitForText("[Q/Enter] Quit", kWait)) return fail("no wall after the add", &screen);
  screen.send("Q");
  int status = screen.waitExit(kWait);
  if (status != 0) return fail("the door ended with " + std::to_string(status), &screen);
  std::printf("%lld\n", added);
  return 0;
}

int lines() {
  std::string json{std::istreambuf_iterator<char>(std::cin), {}};
  exports::WallJsonRead read = exports::parseWallJson(json);
  if (!read.ok) return fail("not a wall: " + read.error);
  for (const board::WallEntry& entry : read.entries) {
    std::printf("%lld\t%d\t%s\t%s\n", static_cast<long long>(entryTime(entry)), entry.templateIndex,
                authorOf(entry).c_str(), textOf(entry).c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "add" && argc == 6) return add(argv[2], argv[3], argv[4], argv[5]);
  if (mode == "lines" && argc == 2) return lines();
  return fail("usage: wall_caller add MODULE AUTHOR TEMPLATE TEXT | wall_caller lines");
}
