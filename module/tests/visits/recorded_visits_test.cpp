// The visits kept as data under testing/visits, which the door's replay tests
// play without the module, are what the module draws today. When a screen of
// the wall changes on purpose, MURIVEX_REWRITE_VISITS=1 writes them anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/tests/visits/heavy_screens.h"
#include "module/tests/visits/recorded_visit.h"
#include "testing/host_calls.h"

namespace {

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same calls, but for the clock: a line the visit adds shows the time it
// was added, so printed digits may differ where both texts hold digits.
::testing::AssertionResult sameCalls(const std::vector<HostCall>& kept,
                                     const std::vector<HostCall>& now) {
  if (kept.size() != now.size()) {
    return ::testing::AssertionFailure() << kept.size() << " calls kept, " << now.size() << " now";
  }
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const HostCall& k = kept[i];
    const HostCall& n = now[i];
    bool same = k.kind == n.kind && k.a == n.a && k.b == n.b && k.text.size() == n.text.size();
    for (std::size_t c = 0; same && c < k.text.size(); ++c) {
      same = k.text[c] == n.text[c] ||
             (k.kind == HostCall::Kind::kPrint && digit(k.text[c]) && digit(n.text[c]));
    }
    if (!same) return ::testing::AssertionFailure() << "call " << i << " differs";
  }
  return ::testing::AssertionSuccess();
}

TEST(RecordedVisitsTest, TheKeptVisitsAreWhatTheModuleDraws) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  bool rewrite = std::getenv("MURIVEX_REWRITE_VISITS") != nullptr;
  for (const KeptVisit& kept : keptVisits()) {
    std::string path = std::string(MURIVEX_KEPT_VISITS) + "/" + kept.file;
    std::vector<HostCall> now = recordVisit(kept.visit);
    if (rewrite) std::ofstream(path, std::ios::binary) << writeHostCalls(now);
    EXPECT_TRUE(sameCalls(readHostCalls(readWhole(path)), now))
        << path << " is not what the module draws: MURIVEX_REWRITE_VISITS=1 writes it anew";
  }
}

}  // namespace
