// The heaviest screens the wall draws, as visits of the real module: full
// walls of nine 70-character lines in multi-colour templates (redrawn, and as
// a visit arrives), the chooser with all 18 templates, and the closing screen. The benchmark
// measures them and the replay tests prove them; both use exactly these.
#pragma once

#include <string>
#include <vector>

#include "module/tests/visits/recorded_visit.h"

struct HeavyScreen {
  std::string name;
  VisitSetup visit;
  // Which screen of the visit it is: the n-th (from 0) that begins with a clear.
  int screenIndex;
};

std::vector<HeavyScreen> heavyScreens();

// The visits the door's replay tests play as data (testing/visits/<file>):
// each heavy screen's, and a line typed with Backspace at every prompt.
struct KeptVisit {
  std::string file;
  VisitSetup visit;
};
std::vector<KeptVisit> keptVisits();

// The 18 templates: colours that run on and that restart at every word,
// bright and dark mixed, backgrounds, blink.
std::string heavyTemplateFile();
