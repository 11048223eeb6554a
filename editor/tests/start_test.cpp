// How coloredit starts: what its arguments do, and what becomes of the
// template files a run finds in its directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pipe_run.h"

namespace editor {

namespace {

namespace fs = std::filesystem;

// Saves one template of one colour, 7, and ends.
const std::string kSaveOne = "1\rnn7\nynn";

// The two contents differ in length and values, so a check can tell which of them ended up in
// which file. In both, no record equals the one kSaveOne leaves, record(1, 0, {7}), whose 0 goes
// with the "n" given to the restart question.
const std::string kOld = record(2, 1, {4, 5}) + record(1, 0, {9});
const std::string kOlder = record(3, 0, {1, 2, 3});

TEST(Start, HelpAndVersionAnswerAndAnythingElseIsRefused) {
  PipeRun help;
  help.arguments = {"--help"};
  PipeRun::write(help.dir() / "COLOR.DEF", kOld);
  // The script would save a template if the dialogue started, so feeding it here makes a run that
  // wrongly goes on past its argument show up in the checks.
  help.run(kSaveOne);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: coloredit [--help | --version]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("COLOR.BAK"), std::string::npos);
  EXPECT_EQ(help.err, "");
  // The text printed by this first run becomes the expected text of the table below: on standard
  // output with status 0 for --help, and behind the error line on standard error with status 2 for
  // a refused argument.
  const std::string usage = help.out;

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      // --version gives the package's version; the banner keeps the dialogue's own.
      {{"--version"},
       0,
       "coloredit v" MURIVEX_VERSION "  Made by the Murivex developers, 2026 May 09 1995\n",
       ""},
      {{"-h"}, 2, "", "coloredit: unknown argument: -h\n" + usage},
      {{"COLOR.DEF"}, 2, "", "coloredit: unknown argument: COLOR.DEF\n" + usage},
      {{"--help", "--version"}, 2, "", "coloredit: unknown argument: --help\n" + usage},
      {{"--"}, 2, "", "coloredit: unknown argument: --\n" + usage},
      {{""}, 2, "", "coloredit: unknown argument: \n" + usage},
  };
  for (const Case& c : cases) {
    // Reads the first argument unchecked, so a case added to the table needs at least one, even if
    // it is an empty string.
    std::string what = c.arguments[0] + (c.arguments.size() > 1 ? " ..." : "");
    PipeRun run;
    run.arguments = c.arguments;
    PipeRun::write(run.dir() / "COLOR.DEF", kOld);
    PipeRun::write(run.dir() / "COLOR.BAK", kOlder);
    run.run(kSaveOne);
    EXPECT_EQ(run.status, c.status) << what;
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, c.err) << what;
    EXPECT_EQ(run.file(), kOld) << what;
    EXPECT_EQ(run.backup(), kOlder) << what;
    // The count catches a temporary or extra file left behind, which the content checks above
    // would miss.
    EXPECT_EQ(std::distance(fs::directory_iterator(run.dir()), fs::directory_iterator()), 3)
        << what << ": COLOR.DEF, COLOR.BAK and the script only";
  }
}

TEST(Start, TemplatesFoundAreKeptAsTheBackup) {
  const std::optional<std::string> kNone;
  struct Case {
    const char* what;
    // No value and "" are different cases: the first creates no file, the second creates one of
    // zero bytes.
    std::optional<std::string> def;  // nothing: no such file
    std::optional<std::string> bak;
    std::string wantBak;
  } cases[] = {
      {"templates", kOld, kNone, kOld},
      {"templates and an older backup", kOld, kOlder, kOld},
      {"an empty file: the backup stays", "", kOlder, kOlder},
      {"no file: the backup stays", kNone, kOlder, kOlder},
  };
  for (const Case& c : cases) {
    PipeRun run;
    if (c.def) PipeRun::write(run.dir() / "COLOR.DEF", *c.def);
    if (c.bak) PipeRun::write(run.dir() / "COLOR.BAK", *c.bak);
    run.run(kSaveOne);
    EXPECT_EQ(run.status, 0) << c.what;
    // The banner goes to standard error on a good run too, so equality with it means that no
    // message followed.
    EXPECT_EQ(run.err, kBanner) << c.what;
    // The new file holds just the saved record: the old templates are replaced, not added to.
    EXPECT_EQ(run.file(), record(1, 0, {7})) << c.what;
    EXPECT_EQ(run.backup(), c.wantBak) << c.what;
  }
}

// Two runs share one directory. The first moves kOld to the backup and leaves an empty COLOR.DEF;
// the second finds that empty file and must not back it up, or kOld would be lost.
TEST(Start, ARunThatSavesNothingNeverPushesOutTheBackup) {
  PipeRun run;
  fs::path def = run.dir() / "COLOR.DEF";
  PipeRun::write(def, kOld);
  // Mode 0640 differs from the 0644 that a plain new file commonly gets under umask 022, so
  // finding it again shows that the mode was carried over.
  fs::permissions(def, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  run.run("");  // ends at once: nothing saved
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.file(), "");
  EXPECT_EQ(run.backup(), kOld);
  // The mask perms::all is 0777, so set-id and sticky bits stay out of the comparison.
  EXPECT_EQ(fs::status(def).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
      << "the new file has the old one's permissions";

  run.run(kSaveOne);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.file(), record(1, 0, {7}));
  EXPECT_EQ(run.backup(), kOld);
}

TEST(Start, ABackupThatCannotBeMadeChangesNothing) {
  PipeRun run;
  PipeRun::write(run.dir() / "COLOR.DEF", kOld);
  // A directory holds the backup's name because a regular file cannot be renamed over one,
  // whatever the user's rights.
  fs::create_directory(run.dir() / "COLOR.BAK");
  run.run(kSaveOne);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, kBanner +
                         "coloredit: couldn't keep COLOR.DEF as COLOR.BAK (Is a directory); no "
                         "file was changed.");
  // No prompt was written, so the run gave up before the dialogue began.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.file(), kOld);
  EXPECT_TRUE(fs::is_directory(run.dir() / "COLOR.BAK"));
}

// Covers a link at either name, with and without a target. The last case differs: an empty
// COLOR.DEF needs no backup, so the link at COLOR.BAK is no obstacle and the run succeeds.
TEST(Start, PlantedLinksAreRefusedAndTheirTargetsLeftAlone) {
  struct Case {
    const char* what;
    const char* link;                // the name that is a link to "target"
    bool targetExists;               // else the link dangles
    std::optional<std::string> def;  // a real COLOR.DEF beside the link
    int status;
    std::string message;
  } cases[] = {
      {"COLOR.DEF to a file", "COLOR.DEF", true, std::nullopt, 1,
       "coloredit: COLOR.DEF is a symbolic link; no file was changed."},
      {"COLOR.DEF dangling", "COLOR.DEF", false, std::nullopt, 1,
       "coloredit: COLOR.DEF is a symbolic link; no file was changed."},
      {"COLOR.BAK when a backup is due", "COLOR.BAK", true, kOld, 1,
       "coloredit: COLOR.BAK is a symbolic link; no file was changed."},
      {"COLOR.BAK dangling when a backup is due", "COLOR.BAK", false, kOld, 1,
       "coloredit: COLOR.BAK is a symbolic link; no file was changed."},
      {"COLOR.BAK with nothing to back up", "COLOR.BAK", true, "", 0, ""},
  };
  for (const Case& c : cases) {
    PipeRun run;
    fs::path target = run.dir() / "target";
    if (c.targetExists) {
      PipeRun::write(target, kOlder);
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
    // The link's text is relative and resolves from the directory that holds the link, so it means
    // the target path above.
    fs::create_symlink("target", run.dir() / c.link);
    // Cases that set def have their link at COLOR.BAK; with a link at COLOR.DEF this write would
    // go through it and spoil the setup.
    if (c.def) PipeRun::write(run.dir() / "COLOR.DEF", *c.def);

    run.run(kSaveOne);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, kBanner + c.message) << c.what;
    EXPECT_TRUE(fs::is_symlink(run.dir() / c.link)) << c.what;
    // For a dangling link this proves that nothing was created through it, as a plain open for
    // writing with creation would do.
    EXPECT_EQ(fs::exists(target), c.targetExists) << c.what;
    if (c.targetExists) {
      EXPECT_EQ(readFile(target), kOlder) << c.what;
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << c.what;
    }
    if (c.def) {
      // Status 0 means that the one template was saved, so record(1, 0, {7}) is expected; after a
      // refusal the file must still hold what the setup wrote.
      EXPECT_EQ(run.file(), c.status == 0 ? record(1, 0, {7}) : *c.def) << c.what;
    }
  }
}

TEST(Start, AClosedStandardStreamNeverBecomesTheTemplateFile) {
  // With standard output or error closed, the first file opened would take
  // its descriptor and receive the dialogue's text or its error message. The
  // run saves one template and then meets the end of its input, so it writes
  // to both streams after the file is open.
  const std::string saveOneThenEnd = "1\rnn7\nyy";
  struct Case {
    const char* what;
    // Descriptor numbers the program starts without: 1 is standard output, 2 is standard error.
    std::vector<int> closed;
    // Empty where descriptor 2 is closed, since neither the banner nor the message can then
    // arrive.
    std::string err;
  } cases[] = {
      {"standard output", {1}, kBanner + "coloredit: input ended before the dialogue did\n"},
      {"standard error", {2}, ""},
      {"both", {1, 2}, ""},
  };
  for (const Case& c : cases) {
    PipeRun run;
    run.closed = c.closed;
    run.run(saveOneThenEnd);
    EXPECT_EQ(run.status, 1) << c.what;
    // Comparing the whole content matters here: a single stray byte of prompt or message in the
    // file makes it fail.
    EXPECT_EQ(run.file(), record(1, 0, {7})) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
  }
}

}  // namespace

}  // namespace editor
