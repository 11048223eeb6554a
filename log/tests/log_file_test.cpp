/*
 * Checks the log's exact bytes, its choice of character set and its file handling. The formatting
 * tests pass a fixed time, so they can compare whole lines; HostLog stamps the current time, so
 * its lines are checked around the stamp. Tests that write do so under a ScratchDir. The locale
 * test changes the process's environment and puts it back afterwards.
 */
#include "log/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace logs {

namespace {

// strftime takes the day name from tm_wday and does not work it out from the date, so the weekday
// must be kept in step by hand: month 2 is March, weekday 2 is Tuesday.
std::tm sampleTime() {
  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_wday = 2;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 9;
  return when;
}

TEST(HostLogTest, StampsTheLineAndTurnsControlBytesIntoQuestionMarks) {
  std::tm when = sampleTime();
  for (LogCharset charset : {LogCharset::kUtf8, LogCharset::kCp437}) {
    // Only the escape byte of "\x1b[2J" is replaced, its printable tail stays; 0x7F, CR and LF
    // give three question marks, so the text cannot start a second log line.
    EXPECT_EQ(formatLogLine(when, "Bob\x1b[2J\x7f\r\nend", charset), "> 07:08:09  Bob?[2J???end\n");
    EXPECT_EQ(formatSessionLine(when, "Sample, node 3\x1b", charset),
              "----------  Tue 05 Mar 2024, Sample, node 3?\n");
  }
}

TEST(HostLogTest, Cp437TextIsWrittenInTheLogsCharacterSet) {
  // The literal before "6n" is split because a hex escape takes in every hex digit that follows
  // it.
  struct Case {
    const char* text;
    const char* utf8;
    const char* cp437;
  } cases[] = {
      // Names as the wall stores them: CP437 letters, 0x80-0x9F among them.
      {"Caf\x82 ... Zo\x89", "Caf\u00e9 ... Zo\u00eb", "Caf\x82 ... Zo\x89"},
      {"M\x81ller \xc4\xc4 \xe0", "M\u00fcller \u2500\u2500 \u03b1", "M\x81ller \xc4\xc4 \xe0"},
      // 0x9B is CSI to an 8-bit terminal; in UTF-8 it is the cent sign.
      {"\x9b"
       "6n",
       "\u00a26n",
       "\x9b"
       "6n"},
      // A file name in UTF-8 stays as it is; UTF-8 of a C1 control does not.
      {"/bbs/d\xc3\xb6rs", "/bbs/d\u00f6rs", "/bbs/d\xc3\xb6rs"},
      {"\xc2\x9b", "\u252c\u00a2", "\xc2\x9b"},
  };
  std::tm when = sampleTime();
  for (const auto& c : cases) {
    // The pair C2 9B decodes to U+009B, below the U+00A0 limit, so each byte is converted by
    // itself: C2 to U+252C, 9B to U+00A2.
    EXPECT_EQ(formatLogLine(when, c.text, LogCharset::kUtf8),
              std::string("> 07:08:09  ") + c.utf8 + "\n")
        << c.text;
    EXPECT_EQ(formatLogLine(when, c.text, LogCharset::kCp437),
              std::string("> 07:08:09  ") + c.cp437 + "\n")
        << c.text;
  }
  EXPECT_EQ(formatSessionLine(when, "Zo\x89's door", LogCharset::kUtf8),
            "----------  Tue 05 Mar 2024, Zo\u00eb's door\n");
}

TEST(HostLogTest, TheLocaleChoosesUtf8OrCp437) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    LogCharset charset;
  } cases[] = {
      {"C.UTF-8", nullptr, nullptr, LogCharset::kUtf8},
      {"C", nullptr, "C.UTF-8", LogCharset::kCp437},
      {nullptr, "C.UTF-8", "C", LogCharset::kUtf8},
      {nullptr, nullptr, nullptr, LogCharset::kCp437},
      // Named but not installed on this system: the name still tells.
      {nullptr, nullptr, "xx_YY.utf8", LogCharset::kUtf8},
      {nullptr, nullptr, "xx_YY.ISO-8859-1", LogCharset::kCp437},
  };
  std::vector<std::pair<const char*, std::string>> saved;
  // An unset variable is saved as an empty string, which the last loop turns back into unset.
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value != nullptr ? value : "");
  }
  for (const auto& c : cases) {
    auto put = [](const char* name, const char* value) {
      if (value != nullptr) {
        ::setenv(name, value, 1);
      } else {
        ::unsetenv(name);
      }
    };
    // All three are set or removed for every case, so that nothing from the case before or the
    // caller's environment decides the result.
    put("LC_ALL", c.lcAll);
    put("LC_CTYPE", c.lcCtype);
    put("LANG", c.lang);
    EXPECT_EQ(logCharsetFromLocale(), c.charset)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcCtype ? c.lcCtype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  for (const auto& [name, value] : saved) {
    if (value.empty()) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value.c_str(), 1);
    }
  }
}

TEST(HostLogTest, AVisitOpensWithItsSeparatorOnlyOnceItLogsALine) {
  ScratchDir dir("host_log_test");
  // Constructing and destroying a HostLog touches no file; the separator waits for the first
  // write.
  std::string path = (dir.path() / "sample3.log").string();
  { HostLog silent(path, "Sample, node 3", LogCharset::kUtf8); }
  EXPECT_NE(access(path.c_str(), F_OK), 0);

  for (const char* name : {"Ann", "Bob"}) {
    HostLog log(path, "Sample, node 3", LogCharset::kUtf8);
    log.write(std::string(name) + " entered Sample");
    log.write(std::string(name) + " left Sample");
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two visits of one separator and two events each; a second write by the same HostLog adds no
  // separator.
  ASSERT_EQ(lines.size(), 6u);
  const char* texts[] = {"Ann entered Sample", "Ann left Sample", "Bob entered Sample",
                         "Bob left Sample"};
  for (int visit = 0; visit < 2; ++visit) {
    const std::string& separator = lines[visit * 3];
    EXPECT_EQ(separator.substr(0, 12), "----------  ");
    EXPECT_TRUE(separator.ends_with(", Sample, node 3")) << separator;
    for (int i = 1; i <= 2; ++i) {
      const std::string& line = lines[visit * 3 + i];
      EXPECT_EQ(line.substr(0, 2), "> ");
      EXPECT_EQ(line.substr(12), texts[visit * 2 + i - 1]);
    }
  }
}

TEST(HostLogTest, AppendsLineByLineToAFileOfMode0644) {
  ScratchDir dir("host_log_test");
  std::string path = (dir.path() / "sample.log").string();
  // The process's umask would take bits from the mode asked for, 077 turning 0644 into 0600, so it
  // is cleared while the file is created.
  mode_t previous = umask(0);
  EXPECT_TRUE(appendLogLine(path, "one\n"));
  EXPECT_TRUE(appendLogLine(path, "two\n"));
  umask(previous);

  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "one\ntwo\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // O_CREAT makes the file but not its directory; the call also runs without an error string to
  // fill.
  EXPECT_FALSE(appendLogLine((dir.path() / "missing" / "sample.log").string(), "x\n"));
}

}  // namespace

}  // namespace logs
