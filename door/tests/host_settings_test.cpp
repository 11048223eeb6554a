/*
 * Pins down how the host splits a command line into its own leading settings and the arguments
 * left for the module. Each test walks a table: a row's words become an argv through Args,
 * parseHostCommandLine reads it, and the result is compared with the row. The tables cover
 * accepted lines, lines refused at a bad setting, and accepted lines where a host setting came too
 * late, which lateSettingNote puts into words.
 */
#include "door/host_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace door {

namespace {

// Owns the strings of an argv for one parse.
struct Args {
  // The pointers lead into the strings held here, so the strings must not be changed or resized
  // afterwards, and a copy of an Args would still point into the first one. No null pointer ends
  // the array: the parser has to go by argc.
  explicit Args(std::vector<std::string> words) : strings(std::move(words)) {
    for (auto& s : strings) pointers.push_back(s.data());
  }
  int argc() { return static_cast<int>(pointers.size()); }
  char** argv() { return pointers.data(); }
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// Copies the arguments to strings so that they compare by text, not by address. It stops at
// moduleArgc, before the closing null pointer, from which no string may be built.
std::vector<std::string> moduleArgs(const HostCommandLine& line) {
  std::vector<std::string> out;
  for (int i = 0; i < line.moduleArgc(); ++i) out.emplace_back(line.moduleArgv[i]);
  return out;
}

struct GoodCase {
  std::vector<std::string> argv;
  std::vector<std::string> module;
  std::string user;
  HostCharset charset;
  int32_t speed;
  std::string logPath;
  // Last and with a default, so that a row without a throttle can leave it out.
  int32_t throttle = 0;
};

TEST(HostSettingsTest, SplitsHostSettingsFromModuleArguments) {
  // Rows without a speed expect 115200. A setting given twice keeps its last value: "--user=Al"
  // and then "--user=Bo Ek" gives "Bo Ek".
  const GoodCase cases[] = {
      {{"door", "40000", "/L"}, {"door", "40000", "/L"}, "", HostCharset::kByLocale, 115200, ""},
      {{"door", "--user=Bob", "--", "40000", "/L"},
       {"door", "40000", "/L"},
       "Bob",
       HostCharset::kByLocale,
       115200,
       ""},
      {{"w", "--speed=9600", "--charset=cp437", "--log=/tmp/x.log", "7"},
       {"w", "7"},
       "",
       HostCharset::kCp437,
       9600,
       "/tmp/x.log"},
      {{"w", "--charset=utf8", "--speed=2147483647"},
       {"w"},
       "",
       HostCharset::kUtf8,
       2147483647,
       ""},
      {{"w", "--throttle=2400", "--", "100"},
       {"w", "100"},
       "",
       HostCharset::kByLocale,
       115200,
       "",
       2400},
      // Only leading arguments are settings; after "--" even one that looks like a setting is the
      // module's.
      {{"w", "40000", "--user=Bob"},
       {"w", "40000", "--user=Bob"},
       "",
       HostCharset::kByLocale,
       115200,
       ""},
      {{"w", "--", "--user=Bob", "--"},
       {"w", "--user=Bob", "--"},
       "",
       HostCharset::kByLocale,
       115200,
       ""},
      {{"w", "--user=Al", "--user=Bo Ek"}, {"w"}, "Bo Ek", HostCharset::kByLocale, 115200, ""},
  };
  for (const auto& c : cases) {
    Args args(c.argv);
    HostCommandLine line = parseHostCommandLine(args.argc(), args.argv());
    // Names the row by its first argument after the program name; the remainder keeps the index in
    // range for a row of one word, where 1 % 1 is 0.
    SCOPED_TRACE(c.argv[1 % c.argv.size()]);
    ASSERT_TRUE(line.ok()) << line.badSetting;
    EXPECT_EQ(moduleArgs(line), c.module);
    EXPECT_EQ(line.moduleArgv.back(), nullptr);
    // Both sides are pointers, so this asks for the same address, not just equal text.
    EXPECT_EQ(line.moduleArgv[0], args.argv()[0]);  // argv[0] passes as it is
    EXPECT_EQ(line.settings.user, c.user);
    EXPECT_EQ(line.settings.charset, c.charset);
    EXPECT_EQ(line.settings.speed, c.speed);
    EXPECT_EQ(line.settings.logPath, c.logPath);
    EXPECT_EQ(line.settings.throttle, c.throttle);
  }
}

TEST(HostSettingsTest, NamesTheFirstUnknownOrMalformedSetting) {
  // 2147483648 is one more than an int32_t holds; the largest value that fits, 2147483647, is
  // accepted in the test above.
  const char* bad[] = {"--colour=red",    "--user",
                       "--user=",         "--speed=fast",
                       "--speed=0",       "--speed=-5",
                       "--throttle=0",    "--throttle=slow",
                       "--speed=96000x",  "--speed=2147483648",
                       "--charset=utf-8", "--charset=",
                       "--log=",          "--=x",
                       "---user=Bob",     "--log-charset=latin1",
                       "--log-charset=",  "--time-left=hours",
                       "--time-left="};
  for (const char* setting : bad) {
    // The bad setting stands between a good one and a second bad one, so the parser must get past
    // the first and report the middle one, not "--speed=bad".
    Args args({"door", "--user=Bob", setting, "--speed=bad", "40000"});
    HostCommandLine line = parseHostCommandLine(args.argc(), args.argv());
    EXPECT_FALSE(line.ok()) << setting;
    EXPECT_EQ(line.badSetting, setting);
  }
}

// A setting written after the module's first argument is the module's, but
// the host names it when a visit cannot start without it.
TEST(HostSettingsTest, NamesAHostSettingLeftAfterTheModulesArguments) {
  // In the second row "--node=2" is read as a setting and "40000" begins the module's arguments.
  // The note names "--local", the first late setting, and "40000", not its neighbour "/L"; the
  // later "--user=Bob" goes unmentioned.
  struct {
    std::vector<std::string> argv;
    std::string note;
  } cases[] = {
      {{"w", "40000", "--dropfile=/bbs/node1"},
       "host settings come before the module's arguments: '--dropfile=/bbs/node1' after '40000' "
       "was not read"},
      {{"w", "--node=2", "40000", "/L", "--local", "--user=Bob"},
       "host settings come before the module's arguments: '--local' after '40000' was not read"},
      // After "--" an argument is the module's by choice; one that is no host
      // setting is the module's own.
      {{"w", "--", "40000", "--dropfile=x"}, ""},
      {{"w", "40000", "--colour=red", "--dropfile="}, ""},
      {{"w", "--dropfile=x", "40000"}, ""},
  };
  for (const auto& c : cases) {
    Args args(c.argv);
    HostCommandLine line = parseHostCommandLine(args.argc(), args.argv());
    ASSERT_TRUE(line.ok()) << line.badSetting;
    EXPECT_EQ(lateSettingNote(line), c.note) << c.argv.back();
    // The module still gets its arguments untouched.
    EXPECT_EQ(moduleArgs(line).back(), c.argv.back());
  }
}

}  // namespace

}  // namespace door
