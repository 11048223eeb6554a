#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChildProcess, InputLargerThanAPipeGoesInWhileTheOutputComesOut) {
  // cat writes back as it reads: fed all at once first, both pipes would
  // fill and neither side would go on.
  std::string input(1 << 20, 'k');
  ChildSpec spec;
  spec.argv = {"/bin/cat"};
  spec.input = input;
  ChildRun ran = runChild(spec);
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.out.size(), input.size());
  EXPECT_EQ(ran.out, input);
}

TEST(ChildProcess, AProgramThatReadsNoInputEndsAndTheTestGoesOn) {
  ChildSpec spec;
  // Its input closed while it still runs: a write to it fails with EPIPE.
  spec.argv = {"/bin/sh", "-c", "exec 0<&-; sleep 0.1; echo \"$GREETING\" >&2; exit 3"};
  spec.input = std::string(1 << 20, 'k');
  spec.environment = {{"GREETING", "hello"}};
  ChildRun ran = runChild(spec);
  EXPECT_EQ(ran.status, 3);
  EXPECT_EQ(ran.err, "hello\n");
}

TEST(ChildProcess, AProgramStillRunningAtTheDeadlineIsKilled) {
  ChildSpec spec;
  spec.argv = {"/bin/sleep", "30"};
  spec.timeoutMs = 200;
  EXPECT_EQ(runChild(spec).status, -1);
}

}  // namespace
