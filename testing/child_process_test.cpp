#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChildProcess, InputLargerThanAPipeGoesInWhileTheOutputComesOut) {
  // cat writes back as it reads: fed all at once first, both pipes would
  // fill and neither side would go on.
  std::string input(1 << 20, 'k');
  ChildSpec plan;
  plan.argv = {"/bin/cat"};
  plan.input = input;
  ChildRun ran = runChild(plan);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out.size(), input.size());
  EXPECT_EQ(ran.out, input);
}

TEST(ChildProcess, AProgramThatReadsNoInputEndsAndTheTestGoesOn) {
  ChildSpec plan;
  // Its input closed while it still runs: a write to it fails with EPIPE.
  plan.argv = {"/bin/sh", "-c", "exec 0<&-; sleep 0.1; echo \"$GREETING\" >&2; exit 3"};
  plan.input = std::string(1 << 20, 'k');
  plan.environment = {{"GREETING", "hello"}};
  ChildRun ran = runChild(plan);
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.err, "hello\n");
}

TEST(ChildProcess, AProgramStillRunningAtTheDeadlineIsKilled) {
  ChildSpec plan;
  plan.argv = {"/bin/sleep", "30"};
  plan.timeoutMs = 200;
  EXPECT_EQ(runChild(plan).status, -1);
}

}  // namespace
