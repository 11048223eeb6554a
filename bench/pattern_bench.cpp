// pattern_bench: how long the refuse patterns take on one typed line at their
// worst, the patterns built to be slow: many '*' (each a place to try again)
// and '?' against a 70-character line they never match, so that nothing ends
// the search early. A pattern is at most 1015 bytes (a settings line holds
// 1024 with "refuse = "), and a settings file holds 64 KiB of them.
//
// Then a file full of one of them.
//
// Per case: the time of one check (the median of 5 runs, each repeated until
// it took 0.2 s; a call slower than a second is timed once), and for the
// whole file the time one typed line waits. A pattern that matched, or a file
// that refused the line, ended its search early and measured less than its
// worst: the run ends there, saying so, with exit status 1.
//
// Usage: pattern_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/moderation.h"

namespace {

std::string repeated(const std::string& part, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// Seconds one call of check takes.
template <typename Check>
double secondsPerCall(Check check) {
  std::vector<double> runs;
  for (int run = 0; run < 5; ++run) {
    long calls = 0;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      check();
      ++calls;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.2);
    runs.push_back(elapsed / static_cast<double>(calls));
    if (elapsed > 1.0) return runs.back();  // one slow call says enough
  }
  std::sort(runs.begin(), runs.end());
  return runs[2];
}

[[noreturn]] void fail(const std::string& name, const char* what) {
  std::fprintf(stderr, "pattern_bench: %s %s the line: it is no measurement of the worst\n",
               name.c_str(), what);
  std::exit(1);
}

void show(const char* name, std::size_t patternBytes, double seconds) {
  if (seconds >= 0.1) {
    std::printf("| %s | %zu | %.2f s |\n", name, patternBytes, seconds);
  } else if (seconds >= 1e-4) {
    std::printf("| %s | %zu | %.2f ms |\n", name, patternBytes, seconds * 1e3);
  } else {
    std::printf("| %s | %zu | %.1f us |\n", name, patternBytes, seconds * 1e6);
  }
}

}  // namespace

int main() {
  const std::string line(70, 'a');
  struct Case {
    const char* name;
    std::string pattern;
  };
  // Each ends in '?' (no word end to wait for: every end is tried) after a 'b'
  // that the line lacks; each begins with '*' (every start is tried).
  const std::vector<Case> cases = {
      {"`*a` x 12, then `b?`", repeated("*a", 12) + "b?"},
      {"`*?` x 30, then `b?`", repeated("*?", 30) + "b?"},
      {"`*`, `a` x 20, `b?`", "*" + repeated("a", 20) + "b?"},
      {"`*`, `a` x 35, `b?`", "*" + repeated("a", 35) + "b?"},
      {"`*`, `a` x 50, `b?`", "*" + repeated("a", 50) + "b?"},
      {"`*a` x 506, then `b?`", repeated("*a", 506) + "b?"},
      {"`*` x 1012, then `b??`", repeated("*", 1012) + "b??"},
  };
  std::printf("| Pattern (line: 70 x `a`) | Bytes | One check |\n|---|---:|---:|\n");
  for (const Case& c : cases) {
    volatile bool sink = false;
    double seconds = secondsPerCall([&] { sink = board::patternMatches(c.pattern, line); });
    if (sink) fail(c.name, "matched");
    show(c.name, c.pattern.size(), seconds);
  }
  // A settings file of 64 KiB, full of the same pattern: what one typed line waits.
  volatile bool allowed = true;
  for (std::size_t k : {2u, 6u}) {
    board::ModerationRules file;
    std::size_t copies = 65536 / (cases[k].pattern.size() + 10);
    file.refuse.assign(copies, cases[k].pattern);
    std::string name = std::to_string(copies) + " lines of " + cases[k].name;
    double seconds =
        secondsPerCall([&] { allowed = board::checkLine(file, "Bot", line).allowed(); });
    if (!allowed) fail(name, "refused");
    show(name.c_str(), copies * cases[k].pattern.size(), seconds);
  }
  return 0;
}
