// The package as a sysop gets it: its control data, its files, and the
// installed programs run from a scratch root on a scratch board.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/pty_screen.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Standard output of a shell command, and its status.
std::string capture(const std::string& command, int& status) {
  std::string out;
  // The command goes through the shell, so callers may write pipes and redirections in it.
  // Standard error is not collected unless the command folds it in with 2>&1, and the status of a
  // pipeline is that of its last program.
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    // No exit status is negative, so -1 cannot be taken for an answer of the command itself.
    status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  // pclose waits for the shell and gives a wait status, not an exit code: an exit with 3 has to be
  // unpacked by WEXITSTATUS, and a shell ended by a signal has no exit code and becomes -1.
  int raw = ::pclose(p);
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// Single quotes keep spaces and dollar signs in a path from the shell. The path itself must hold
// no single quote, which would end the quoting early.
std::string quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

// How an installed program is started: as it is, or, in a cross build, under
// the target's emulator (there may be no binfmt_misc on the build machine).
std::string run(const fs::path& program) {
  // The emulator is left unquoted on purpose, so that the shell splits it into a program and its
  // options; only the path is quoted.
  std::string emulator = EMULATOR;
  return emulator.empty() ? quoted(program) : emulator + " " + quoted(program);
}
// The same choice as run(), for PtyScreen, which takes an argument vector and not a shell line.
// The emulator's words are split at white space here, and the path stays one argument without
// quotes.
std::vector<std::string> runArgv(const fs::path& program) {
  std::vector<std::string> argv;
  std::istringstream words(EMULATOR);
  for (std::string word; words >> word;) argv.push_back(word);
  argv.push_back(program.string());
  return argv;
}

// Directory order is unspecified, so the answer is certain only while the directory holds a single
// .deb. With none the path is empty, which SetUp turns into a failure.
fs::path theDeb() {
  for (const auto& e : fs::directory_iterator(DEB_DIR)) {
    if (e.path().extension() == ".deb") return e.path();
  }
  return {};
}

// Unpacks the package afresh into a scratch root for each test, so a test may run or change what
// it finds there without touching another test or the system. Nothing is installed: programs are
// started by their path below root_, while deb_ stays at hand for the questions that only the
// archive can answer.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deb_ = theDeb();
    // A fatal failure in SetUp keeps the test's body from running, so the bodies may rely on deb_
    // and on a filled root_.
    ASSERT_FALSE(deb_.empty()) << "no .deb in " << DEB_DIR;
    int status = 0;
    // Option -x only lays out the files: no maintainer script runs and no dependency is checked,
    // so an ordinary user can do it.
    capture("dpkg-deb -x " + quoted(deb_) + " " + quoted(root_.path()), status);
    ASSERT_EQ(status, 0);
  }
  fs::path deb_;
  ScratchDir root_{"murivex-root"};
};

TEST_F(PackageTest, DeclaresWhatThePackageToolsFoundAndHoldsEveryFile) {
  int status = 0;
  std::string depends = capture("dpkg-deb -f " + quoted(deb_) + " Depends", status);
  ASSERT_EQ(status, 0);
  // Only the names are looked for, since the field also carries version bounds that change with
  // the build machine, as in "libc6 (>= 2.34)".
  EXPECT_NE(depends.find("libtelnet"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_EQ(capture("dpkg-deb -f " + quoted(deb_) + " Package", status), "murivex\n");
  for (const char* file :
       {"usr/bin/wallmodule", "usr/bin/coloredit", "usr/bin/murivex",
        "usr/share/man/man1/wallmodule.1.gz", "usr/share/man/man1/coloredit.1.gz",
        "usr/share/man/man1/murivex.1.gz", "usr/share/doc/murivex/README.md"}) {
    EXPECT_TRUE(fs::is_regular_file(root_.path() / file)) << file;
  }
  // Each page reads as a manual page.
  for (const char* page : {"wallmodule", "coloredit", "murivex"}) {
    std::string text = capture(
        "gzip -dc " + quoted(root_.path() / "usr/share/man/man1" / (std::string(page) + ".1.gz")),
        status);
    // rfind with position 0 matches at the very start or not at all, so the title line must be the
    // page's first.
    EXPECT_EQ(text.rfind(".TH ", 0), 0u) << page;
  }
}

// Debian's own checker of packages finds no error in it.
TEST_F(PackageTest, LintianFindsNoError) {
  int status = 0;
  // Standard error is folded in so that a lintian that is missing or fails to start explains
  // itself in the failure message.
  std::string found = capture("lintian --fail-on error " + quoted(deb_) + " 2>&1", status);
  EXPECT_EQ(status, 0) << "lintian (scripts/setup installs it):\n" << found;
  EXPECT_EQ(found.find("\nE: "), std::string::npos) << found;
}

// The project's one version names the package and its file, heads each
// manual page and the changelog, and is what every installed program says.
TEST_F(PackageTest, OneVersionEverywhere) {
  const std::string version = MURIVEX_VERSION;
  int status = 0;
  std::string control = capture("dpkg-deb -f " + quoted(deb_) + " Version", status);
  // The dash after the version is part of the match: without it, version 1.0 would also accept a
  // package of 1.02-1.
  EXPECT_EQ(control.rfind(version + "-", 0), 0u) << control;
  // The field's output ends in a newline, which must go before the value is used in a file name:
  // "1.02-1\n" becomes "1.02-1", and the file murivex_1.02-1_ARCH.deb.
  std::string debianVersion = control.substr(0, control.find('\n'));
  EXPECT_EQ(deb_.filename().string(), "murivex_" + debianVersion + "_" + DEB_ARCH + ".deb");
  fs::path doc = root_.path() / "usr/share/doc/murivex";
  EXPECT_EQ(capture("gzip -dc " + quoted(doc / "changelog.Debian.gz") + " | head -1", status),
            "murivex (" + debianVersion + ") unstable; urgency=medium\n");
  EXPECT_EQ(
      readFile(doc / "copyright")
          .rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
      0u);
  for (const char* page : {"wallmodule", "coloredit", "murivex"}) {
    std::string head = capture(
        "gzip -dc " + quoted(root_.path() / "usr/share/man/man1" / (std::string(page) + ".1.gz")) +
            " | head -1",
        status);
    // The closing quote is matched too, so that a longer version beginning with the same digits
    // does not pass.
    EXPECT_NE(head.find("\"Murivex " + version + "\""), std::string::npos) << head;
  }
  fs::path bin = root_.path() / "usr/bin";
  struct Program {
    const char* name;
    std::string says;
  };
  for (const Program& program :
       {Program{"wallmodule", "Murivex " + version + "\n"},
        Program{"murivex", "murivex " + version + "\n"},
        Program{"coloredit", "coloredit v" + version +
                                 "  Made by the Murivex developers, 2026 May 09 1995\n"}}) {
    // The whole output is compared, so an extra line or a missing newline fails as well as a wrong
    // number.
    EXPECT_EQ(capture(run(bin / program.name) + " --version", status), program.says);
    EXPECT_EQ(status, 0) << program.name;
  }
}

// The copyright file grants the project's licence to every file of the
// package: the MIT licence (Expat, as Debian names it) in LICENSE's words,
// after its title and copyright line, indented as DEP-5 writes a licence.
TEST_F(PackageTest, TheCopyrightFileGrantsTheLicenceInItsOwnWords) {
  const std::string copyright = readFile(root_.path() / "usr/share/doc/murivex/copyright");
  EXPECT_NE(
      copyright.find("\n\nFiles: *\nCopyright: 2026 The Murivex developers\nLicense: Expat\n"),
      std::string::npos)
      << copyright;
  const std::string licence = readFile(SOURCE_LICENSE);
  const std::string head = "MIT License\n\nCopyright (c) 2026 The Murivex developers\n\n";
  // Fatal, because the substr below cuts off head by its length and would take the wrong text, or
  // throw, if the licence began otherwise.
  ASSERT_EQ(licence.rfind(head, 0), 0u) << licence;
  std::string indented;
  std::istringstream lines(licence.substr(head.size()));
  for (std::string line; std::getline(lines, line);) {
    indented += line.empty() ? " .\n" : " " + line + "\n";
  }
  EXPECT_NE(copyright.find("\n\nLicense: Expat\n" + indented), std::string::npos) << copyright;
}

// Each program's manual page gives every exit status of README's table for
// that program (the table's rows "| N | when |" after its lead-in).
TEST_F(PackageTest, ManualPagesGiveEveryExitStatusOfReadme) {
  const std::string readme = readFile(root_.path() / "usr/share/doc/murivex/README.md");
  struct Page {
    const char* name;
    std::string leadIn;
  };
  for (const Page& page :
       {Page{"wallmodule", "Exit statuses:\n"}, Page{"murivex", "Exit status:\n"}}) {
    std::size_t at = readme.find(page.leadIn);
    ASSERT_NE(at, std::string::npos) << page.leadIn;
    std::vector<std::string> statuses;
    std::istringstream lines(readme.substr(at + page.leadIn.size()));
    // Takes the number from a row such as "| 2 | when |". The table's heading and its dashes do
    // not match, but they start with a bar, so the loop passes over them.
    const std::regex row(R"(^\| (\d+) \|)");
    for (std::string line; std::getline(lines, line);) {
      // Empty lines are skipped only before the first status; after it, the first line without a
      // leading bar ends the table.
      if (line.empty() && statuses.empty()) continue;
      if (line.rfind("|", 0) != 0) break;
      if (std::smatch m; std::regex_search(line, m, row)) statuses.push_back(m[1]);
    }
    // Without a least number, a table whose form had changed would give no statuses and the loop
    // below would pass without checking anything.
    ASSERT_GE(statuses.size(), 3u) << page.name;
    // The page as man lays it out (groff comes with man-db, which lintian
    // needs), its section's words on one line.
    int status = 0;
    // The letters after -P go to the terminal driver and turn off colour, bold, overstriking and
    // underlining, whose control bytes would otherwise sit inside the words searched for.
    std::string text = capture(
        "gzip -dc " +
            quoted(root_.path() / "usr/share/man/man1" / (std::string(page.name) + ".1.gz")) +
            " | groff -t -man -Tascii -P-cbou",
        status);
    ASSERT_EQ(status, 0) << page.name;
    // The heading with its two newlines is 13 characters long, and the section begins right after
    // them.
    std::size_t begin = text.find("\nEXIT STATUS\n");
    ASSERT_NE(begin, std::string::npos) << page.name;
    // Up to the next heading, the first line that is not indented.
    std::string section = text.substr(begin + 13);
    // An empty line inside the section does not end it, because the newline must be followed by
    // something that is not white space.
    if (std::smatch next; std::regex_search(section, next, std::regex(R"(\n\S)"))) {
      section.resize(static_cast<std::size_t>(next.position(0)));
    }
    // The text is indented, so the joined section starts with one space, which the pattern below
    // counts on.
    section = std::regex_replace(section, std::regex(R"(\s+)"), " ");
    for (const std::string& code : statuses) {
      // A status counts only at the section's start or after a semicolon, as in " 0 when done; 1
      // when not", so a number in the middle of a sentence is not mistaken for one.
      EXPECT_TRUE(std::regex_search(section, std::regex("(^ |; )" + code + " ")))
          << page.name << " does not give status " << code << ":\n"
          << section;
    }
  }
}

TEST_F(PackageTest, InstalledDoorAndToolOnAScratchBoard) {
  ScratchDir board("murivex-board");
  fs::path module = board.path() / "WALL";
  // The door is started through the link, and its files lie beside the link under the link's name,
  // here WALL.DEF, not beside the program in the package.
  fs::create_symlink(root_.path() / "usr/bin/wallmodule", module);
  // Two templates, so that the answer 2 given at the template prompt below is a valid choice.
  std::ofstream(module.string() + ".DEF", std::ios::binary)
      << templateRecord({0x0C, 0x0E, 0x0A}, false) + templateRecord({0x0B}, false);

  PtyScreen::Options options;
  options.cwd = board.path().string();
  options.env = {"USER=Sysop", "TZ=UTC"};
  {
    std::vector<std::string> argv = runArgv(module);
    argv.push_back("--local");
    PtyScreen door(argv, options);
    // Every step waits for its prompt before it types, so no key arrives before the door asks for
    // it.
    ASSERT_TRUE(door.waitForText("[Q/Enter] Quit")) << door.screenText();
    EXPECT_TRUE(door.waitForText("AAAAAAAACK! You brute!")) << door.screenText();
    door.send("A");
    ASSERT_TRUE(door.waitForText("Line: "));
    door.send("Installed from the package\r");
    ASSERT_TRUE(door.waitForText("Signature"));
    door.send("Packager\r");
    ASSERT_TRUE(door.waitForText("Select a color template: "));
    door.send("2\r");
    ASSERT_TRUE(door.waitForText("Installed from the package")) << door.screenText();
    door.send("Q");
    EXPECT_EQ(door.waitExit(10000), 0);
  }

  int status = 0;
  // The quoted program and its --module option form a prefix for each tool call below, so they all
  // work on the wall the door has just written.
  std::string tool = run(root_.path() / "usr/bin/murivex") + " --module=" + quoted(module);
  std::string list = capture(tool + " list", status);
  EXPECT_EQ(status, 0);
  // The new line must stand at the very start as number 1, with the poster's name taken from the
  // USER given to the door; the older line has moved to 2.
  EXPECT_EQ(list.rfind(" 1. Installed from the package\n    Packager (posted by Sysop), ", 0), 0u)
      << list;
  EXPECT_NE(list.find(" 2. AAAAAAAACK!"), std::string::npos) << list;
  EXPECT_EQ(capture(tool + " delete 2 --text='AAAAAAAACK! You brute! Knock before entering a "
                           "ladies room!'",
                    status)
                .rfind("Deleted line 2: ", 0),
            0u);
  EXPECT_EQ(status, 0);
  std::string json = capture(tool + " list --json", status);
  EXPECT_NE(json.find("\"Installed from the package\""), std::string::npos);
  EXPECT_EQ(json.find("AAAAAAAACK"), std::string::npos);
  // The 7 is the length of the searched text, so idAt points at the id's first character and the
  // id runs up to the next quote. One line is left on the wall, so the first id found is its id.
  std::size_t idAt = json.find("\"id\": \"") + 7;
  std::string id = json.substr(idAt, json.find('"', idAt) - idAt);
  // The delete's own output is not looked at; the empty list that follows shows that an id works
  // as well as a number.
  capture(tool + " delete " + id + " 2>/dev/null; " + tool + " list", status);
  EXPECT_EQ(capture(tool + " list", status), "The wall is empty.\n");
}

TEST_F(PackageTest, ANewBoardMadeByInitOpensAtOnce) {
  ScratchDir board("murivex-board");
  // The doors directory does not exist yet, so init has to make it along with the module.
  fs::path module = board.path() / "doors" / "WALL";
  int status = 0;
  std::string init = capture(
      run(root_.path() / "usr/bin/murivex") + " --module=" + quoted(module) + " init 2>/dev/null",
      status);
  EXPECT_EQ(status, 0) << init;
  // read_symlink throws when the module is not a link, which also fails the test.
  EXPECT_EQ(fs::read_symlink(module), root_.path() / "usr/bin/wallmodule");
  // The package's samples are the files init writes.
  for (const char* sample : {".DEF", ".CFG"}) {
    EXPECT_EQ(readFile(root_.path() / "usr/share/murivex" / (std::string("WALL") + sample)),
              readFile(module.string() + sample))
        << sample;
  }
  PtyScreen::Options options;
  options.cwd = module.parent_path().string();
  options.env = {"USER=Sysop", "TZ=UTC"};
  std::vector<std::string> argv = runArgv(module);
  argv.push_back("--local");
  PtyScreen door(argv, options);
  EXPECT_TRUE(door.waitForText("AAAAAAAACK! You brute!")) << door.screenText();
  door.send("Q");
  EXPECT_EQ(door.waitExit(10000), 0);
}

}  // namespace
