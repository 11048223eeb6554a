// wall_bench: how many bytes the terminal host sends for the wall's heaviest
// screens, and how long one scripted visit takes to show its first screen.
//
// The screens are the wall redrawn with R, the wall as a visit arrives (its
// first screen, start-up included), the chooser and the closing screen.
// Per screen, on a CP437 line (the figures for UTF-8 follow): the bytes the
// terminal host's encoder sends, the seconds they take at 2400, 9600 and
// 33600 bps (10 bits a byte), and the ratios to a naive encoder (full SGR for
// every colour set, CUP for every cursor placement), to the fewest bytes that
// paint the same frames in reading order (bench/fewest_bytes.h), and to
// ncurses painting the same cells on TERM=ansi. Then one visit of the real
// wallmodule in a pseudo-terminal: time to its first screen, unthrottled and
// throttled, and the process's peak memory.
//
// Usage: wall_bench [--no-visit]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/fewest_bytes.h"
#include "door/tests/replay/encoders.h"
#include "door/tests/replay/replay.h"
#include "module/tests/visits/heavy_screens.h"
#include "pty_visit.h"
#ifdef MURIVEX_NCURSES
#include "ncurses_paint.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;

double seconds(std::size_t bytes, int bps) {
  return static_cast<double>(bytes) * 10.0 / bps;
}

struct Figures {
  std::size_t ours, naive, fewest;
  long ncurses;
};

// A screen that sent nothing measured nothing: the run ends, saying so.
Figures measure(const HeavyScreen& screen, bool utf8) {
  std::vector<HostCall> calls = recordVisit(screen.visit);
  std::vector<FrameTruth> truth = truthFrames(calls);
  FrameRange range = screenFrames(truth, screen.screenIndex);
  auto terminal = terminalEncoder(utf8);
  auto naive = naiveEncoder(utf8);
  Figures f{bytesOf(encodeFrames(calls, *terminal), range),
            bytesOf(encodeFrames(calls, *naive), range), fewestPainting(truth, range, utf8).bytes(),
            -1};
#ifdef MURIVEX_NCURSES
  if (!utf8) f.ncurses = ncursesBytes(truth, range, "ansi");
#endif
  if (f.ours == 0 || f.naive == 0 || f.fewest == 0) {
    std::fprintf(stderr, "wall_bench: the screen \"%s\" sent no bytes: it is no measurement\n",
                 screen.name.c_str());
    std::exit(1);
  }
  return f;
}

Visit visit(const std::string& throttle) {
  // A directory of its own, so that runs side by side keep their files.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "murivex-bench-visit-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return Visit{};
  std::filesystem::path dir = pattern;
  const HeavyScreen wall = heavyScreens().front();
  placeVisit(dir, wall.visit, WALLMODULE);

  std::string program = (dir / "WALL").string();
  std::vector<std::string> args = {program, "--local", "--charset=cp437"};
  if (!throttle.empty()) args.push_back("--throttle=" + throttle);
  Visit result = visitAtPty(dir, std::move(args));
  std::filesystem::remove_all(dir);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bool withVisit = !(argc > 1 && std::strcmp(argv[1], "--no-visit") == 0);
  std::vector<HeavyScreen> screens = heavyScreens();

  std::printf("Bytes per screen on a CP437 line; seconds at 10 bits a byte.\n");
  std::printf("%-28s %6s %8s %8s %8s | %6s %5s | %6s %5s | %7s %5s\n", "screen", "bytes", "2400",
              "9600", "33600", "naive", "x", "fewest", "x", "ncurses", "x");
  for (const HeavyScreen& screen : screens) {
    Figures f = measure(screen, false);
    std::printf("%-28s %6zu %7.2fs %7.2fs %7.2fs | %6zu %5.2f | %6zu %5.3f | ", screen.name.c_str(),
                f.ours, seconds(f.ours, 2400), seconds(f.ours, 9600), seconds(f.ours, 33600),
                f.naive, static_cast<double>(f.ours) / static_cast<double>(f.naive), f.fewest,
                static_cast<double>(f.ours) / static_cast<double>(f.fewest));
    if (f.ncurses > 0) {
      std::printf("%7ld %5.2f\n", f.ncurses,
                  static_cast<double>(f.ours) / static_cast<double>(f.ncurses));
    } else {
      std::printf("%7s %5s\n", "-", "-");
    }
  }
  std::printf("\nThe same on a UTF-8 line (every CP437 glyph its UTF-8 form).\n");
  std::printf("%-28s %6s %6s %5s %6s %5s\n", "screen", "bytes", "naive", "x", "fewest", "x");
  for (const HeavyScreen& screen : screens) {
    Figures f = measure(screen, true);
    std::printf("%-28s %6zu %6zu %5.2f %6zu %5.3f\n", screen.name.c_str(), f.ours, f.naive,
                static_cast<double>(f.ours) / static_cast<double>(f.naive), f.fewest,
                static_cast<double>(f.ours) / static_cast<double>(f.fewest));
  }

  if (!withVisit) return 0;
  std::printf("\nOne visit of wallmodule in a pseudo-terminal (%s: arrival, Q, closing screen).\n",
              screens.front().name.c_str());
  for (const char* throttle : {"", "9600"}) {
    Visit v = visit(throttle);
    if (v.firstScreenSeconds < 0) {
      std::printf("  the visit did not show its wall\n");
      return 1;
    }
    if (!v.ended) {
      std::printf("  the visit did not end after Q (killed after 30 s of silence)\n");
      return 1;
    }
    std::printf(
        "  %-22s first screen after %7.3f s (%zu bytes), visit %6.3f s, peak memory %ld KiB\n",
        *throttle ? "--throttle=9600:" : "unthrottled:", v.firstScreenSeconds, v.firstScreenBytes,
        v.wholeSeconds, v.peakKiB);
  }
  return 0;
}
