// murivex run as a sysop runs it: on a module's files in a directory of its
// own, its output, status, the wall file, the log and the exports looked at.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ftn/net_state.h"
#include "ftn/outbound.h"
#include "ftn/packet.h"
#include "testing/child_process.h"
#include "testing/program_copy.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

using ToolRun = ChildRun;

class ToolTest : public ::testing::Test {
 protected:
  // module_ is built from dir_, and members are initialised in the order they are declared, so
  // dir_ has to stay declared before module_.
  ToolTest() : dir_("murivex-tool"), module_((dir_.path() / "WALL").string()) {}

  // Writes the .DEF and .DAT files and nothing else, so a module starts without .CFG, .NET or a
  // log. Some tests call it again inside a loop to put these two files back; whatever else an
  // earlier round left has to be removed by hand.
  void SetUp() override {
    std::string templates = templateRecord({0x0C, 0x0E, 0x0A}, false) +
                            templateRecord({0x1F, 0x2E}, true) + templateRecord({0x0B}, false);
    writeBytes(module_ + ".DEF", templates);
    writeWall({wallRecord("The oldest line", "Ann", 826621500, 0),
               wallRecord("A middle line", "Bob", 1700000000, 1),
               wallRecord("The newest line", "Cy", 1750000000, 2)});
  }

  void writeBytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before a child starts. Opening it this way replaces the old contents, and the directory must
    // exist already.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Replaces the whole wall. An empty vector leaves a .DAT of zero bytes, which the tool takes as
  // a wall with no lines; that is a different case from a missing .DAT, which most commands
  // refuse.
  void writeWall(const std::vector<std::string>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += r;
    writeBytes(module_ + ".DAT", bytes);
  }
  std::string wall() const { return readFile(module_ + ".DAT"); }

  // Runs murivex with the arguments (--module first unless told not to).
  ToolRun run(std::vector<std::string> args, const std::string& input = "",
              bool withModule = true) {
    if (withModule) args.insert(args.begin(), "--module=" + module_);
    args.insert(args.begin(), program_);
    args.insert(args.begin(), emulator_.begin(), emulator_.end());
    ChildSpec plan;
    plan.argv = std::move(args);
    plan.input = input;
    plan.environment = environment_;
    return runChild(plan);
  }

  // The names in the module's directory.
  std::vector<std::string> files() const {
    // Lists the names of the top level alone, so comparing two results shows a file that came or
    // went, but not one whose contents changed or one inside a subdirectory.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    // A directory iterator gives names in no set order; without the sort two equal directories
    // could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
  }

  ScratchDir dir_;
  std::string module_;
  std::string program_ = MURIVEX;
  std::vector<std::string> emulator_;  // what program_ runs under, if anything
  std::vector<std::pair<std::string, std::string>> environment_ = {{"LC_ALL", "C.UTF-8"},
                                                                   {"TZ", "UTC"}};
};

// Text with its colour sequences taken out.
std::string withoutSgr(std::string text) {
  // Starts again from the front after each erase, since the text has moved up. Every pass cuts
  // from an escape through the next 'm': "\x1b[1;31mHi\x1b[0m" becomes "Hi\x1b[0m", then "Hi". The
  // text must hold only sequences that end in 'm'.
  for (std::size_t at; (at = text.find('\x1b')) != std::string::npos;) {
    text.erase(at, text.find('m', at) - at + 1);
  }
  return text;
}

// One line on standard error, with the program's name.
void expectOneErrorLine(const ToolRun& r, const std::string& fault) {
  // rfind with position 0 can match at the very start only, which makes it a test for a prefix.
  EXPECT_EQ(r.err.rfind("murivex: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(fault), std::string::npos) << r.err;
  // The first line end must also be the last byte, so a second line or a missing line end fails.
  // For empty output both sides come to npos, and it is the prefix check above that catches
  // silence.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(ToolTest, ListsNewestFirstAsCallersNumberThem) {
  ToolRun r = run({"list"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " 1. The newest line\n    Cy, 2025-06-15 15:06, template 3, id a8f034851f50bc02\n"
            " 2. A middle line\n    Bob, 2023-11-14 22:13, template 2, id 90fadaad512a1580\n"
            " 3. The oldest line\n    Ann, 1996-03-12 09:05, template 1, id 5d9071c233ca294a\n");
  ToolRun json = run({"list", "--json"});
  EXPECT_EQ(json.status, 0);
  EXPECT_LT(json.out.find("The newest line"), json.out.find("The oldest line"));
  EXPECT_NE(json.out.find("\"murivex-wall\": 1"), std::string::npos);
  EXPECT_NE(
      json.out.find(
          "\"number\": 1,\n      \"id\": \"a8f034851f50bc02\",\n      \"text\": \"The newest"),
      std::string::npos)
      << json.out;
  writeWall({});
  ToolRun none = run({"list"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "The wall is empty.\n");
  EXPECT_EQ(wall(), "");  // reading writes nothing, not even the starter
}

// Files written on another machine, kept as bytes in the source tree (not
// made by the code under test): every architecture reads the same lines from
// them, dates past 2038 and code page 437 bytes included, and a change writes
// the records back byte for byte.
TEST_F(ToolTest, BoardFilesFromAnotherMachineReadAndWriteTheSame) {
  const fs::path fixtures = FIXTURES;
  // SetUp has already written both files, and copy_file reports an error for an existing target
  // unless told to overwrite.
  fs::copy_file(fixtures / "WALL.DAT", module_ + ".DAT", fs::copy_options::overwrite_existing);
  fs::copy_file(fixtures / "WALL.DEF", module_ + ".DEF", fs::copy_options::overwrite_existing);

  ToolRun list = run({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  // The expected texts stop at "id ", so the ids are left unchecked here. The third line's time,
  // 03:14 on 2038-01-19, is the last minute a signed 32-bit time reaches, and the second line lies
  // far past it.
  const std::string shownLines[] = {
      " 1. The newest line\n    Pi, 2025-06-15 15:06, template 3, id ",
      " 2. Dated after January 2038\n    " + std::string(35, 'A') +
          ", 2097-08-05 09:04, template 1, id ",
      " 3. Box \u2588\u2588 and caf\u00e9 in code page 437\n    Zed, 2038-01-19 03:14, template 2, "
      "id "};
  for (const std::string& shown : shownLines) {
    EXPECT_NE(list.out.find(shown), std::string::npos) << shown << "\n" << list.out;
  }
  // The JSON carries seconds where the list stops at minutes, so 03:14:07, which is 2147483647 and
  // the largest signed 32-bit value, can be checked exactly here.
  ToolRun json = run({"list", "--json"});
  for (const char* date : {"\"2097-08-05T09:04:00Z\"", "\"2038-01-19T03:14:07Z\""}) {
    EXPECT_NE(json.out.find(date), std::string::npos) << date << "\n" << json.out;
  }
  ToolRun templates = run({"templates"});
  EXPECT_EQ(templates.status, 0) << templates.err;
  // The templates command prints one row for each template, so eight line ends mean eight
  // templates were read.
  EXPECT_EQ(std::count(templates.out.begin(), templates.out.end(), '\n'), 8);

  ToolRun del = run({"delete", "2", "--text=Dated after January 2038"});
  EXPECT_EQ(del.status, 0) << del.err;
  EXPECT_EQ(wall(), readFile(fixtures / "WALL-2-deleted.DAT"));
  // Deleting a line leaves the template file alone.
  EXPECT_EQ(readFile(module_ + ".DEF"), readFile(fixtures / "WALL.DEF"));
}

TEST_F(ToolTest, DeleteRemovesThatLineLogsItAndRefreshesTheExports) {
  // One export is a bare name and the other a full path. The bare one is looked for in the
  // module's directory below, the other in the subdirectory made next.
  writeBytes(module_ + ".CFG", "# exports\nexport = wall.ans\nexport = " +
                                   (dir_.path() / "web" / "wall.json").string() + "\n");
  fs::create_directory(dir_.path() / "web");
  ToolRun r = run({"delete", "2", "--text=A middle line"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Deleted line 2: \"A middle line\" by Bob\n");
  // What is left must be the other two records, still oldest first and joined without a gap.
  EXPECT_EQ(wall(), wallRecord("The oldest line", "Ann", 826621500, 0) +
                        wallRecord("The newest line", "Cy", 1750000000, 2));
  std::string log = readFile(dir_.path() / "murivex.log");
  EXPECT_NE(log.find("----------  "), std::string::npos);
  EXPECT_NE(log.find("deleted line 2: \"A middle line\" by Bob"), std::string::npos);
  std::string ans = readFile(dir_.path() / "wall.ans");
  EXPECT_NE(ans.find("The newest line"), std::string::npos);
  EXPECT_EQ(ans.find("A middle line"), std::string::npos);
  // An ANSI file with a SAUCE record carries it in its last 128 bytes, starting with the letters
  // SAUCE and the version 00, hence the seven characters taken from that place.
  EXPECT_EQ(ans.substr(ans.size() - 128, 7), "SAUCE00");
  // Each export is checked both for the deleted line being gone and for another line being
  // present, so an empty or stale file would not pass.
  EXPECT_EQ(readFile(dir_.path() / "web" / "wall.json").find("A middle line"), std::string::npos);
  EXPECT_NE(readFile(dir_.path() / "web" / "wall.json").find("The oldest line"), std::string::npos);
}

// Who posted a line, as the door keeps it beside the wall: shown by list,
// logged by delete, never in an export; a line with none kept shows none.
TEST_F(ToolTest, ListAndDeleteNameWhoPostedTheLine) {
  // The file beside the wall finds a line by its whole record, so these bytes must be the same as
  // the ones SetUp stored for Cy.
  std::string newest = wallRecord("The newest line", "Cy", 1750000000, 2);
  std::string key;
  // Spells the record in lower-case hex, high half first: the byte 0x54 gives "54". The loop
  // variable is unsigned because a negative char shifted right would index before the digits. A
  // record of 112 bytes gives a key of 224 digits.
  for (unsigned char c : newest) {
    key += "0123456789abcdef"[c >> 4];
    key += "0123456789abcdef"[c & 0x0F];
  }
  // One row: the key, a tab, then the name of the poster.
  writeBytes(module_ + ".DAT.WHO", key + "\tAlice\n");

  ToolRun list = run({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find(" 1. The newest line\n    Cy (posted by Alice), "), std::string::npos)
      << list.out;
  // The first and last places found are the same, so the words occur once: the two lines without a
  // poster show none.
  EXPECT_EQ(list.out.find("posted by"), list.out.rfind("posted by")) << list.out;
  ToolRun json = run({"list", "--json"});
  EXPECT_NE(json.out.find("\"templateIndex\": 2,\n      \"poster\": \"Alice\"\n"),
            std::string::npos)
      << json.out;
  // The same single-occurrence check for the JSON, where a line without a poster has no such key
  // at all.
  EXPECT_EQ(json.out.find("\"poster\""), json.out.rfind("\"poster\""));
  // With "-" the export goes to standard output, where the name must not appear.
  EXPECT_EQ(run({"export", "-"}).out.find("Alice"), std::string::npos);

  EXPECT_EQ(run({"delete", "1", "--text=The newest line"}).status, 0);
  EXPECT_NE(readFile(dir_.path() / "murivex.log")
                .find("deleted line 1: \"The newest line\" by Cy (posted by Alice)"),
            std::string::npos);
  EXPECT_EQ(readFile(module_ + ".DAT.WHO"), "");  // kept for the lines on the wall only
}

TEST_F(ToolTest, DeleteOfALineThatIsNotThereChangesNothing) {
  std::string before = wall();
  struct Case {
    std::string which;
    int status;
    std::string fault;
  } cases[] = {
      {"4", 1, "there is no line 4: the wall holds 3"},
      {"0123456789abcdef", 1, "no line has the id 0123456789abcdef"},
      {"0", 2, "0 is no line number"},
      {"10", 2, "10 is no line number"},
      {"x", 2, "x is no line number"},
      // A number is digits alone.
      {"+2", 2, "+2 is no line number"},
      {" 2", 2, " 2 is no line number"},
      {"1x", 2, "1x is no line number"},
      {"30ee7d6", 2, "30ee7d6 is no line number"},
      // An id is all 16 digits: neither a part of one nor the short ids of old.
      {"90fadaad512a158", 2, "90fadaad512a158 is no line number"},
      {"30ee7d64", 2, "and no line's id (16 characters)"},
  };
  for (const auto& c : cases) {
    ToolRun r = run({"delete", c.which, "--text=A middle line"});
    EXPECT_EQ(r.status, c.status) << c.which;
    expectOneErrorLine(r, c.fault);
    EXPECT_EQ(wall(), before);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "murivex.log"));
}

TEST_F(ToolTest, DeleteNeverTakesALineThatArrivedSinceTheList) {
  // The sysop lists, means "The newest line"; then a caller adds one.
  writeWall({wallRecord("The oldest line", "Ann", 826621500, 0),
             wallRecord("A middle line", "Bob", 1700000000, 1),
             wallRecord("The newest line", "Cy", 1750000000, 2),
             wallRecord("An innocent line", "Di", 1760000000, 0)});
  std::string before = wall();

  ToolRun bare = run({"delete", "1"});
  EXPECT_EQ(bare.status, 2);
  expectOneErrorLine(bare, "line 1 is now ");  // with its id, to delete it by
  ToolRun checked = run({"delete", "1", "--text=The newest line"});
  EXPECT_EQ(checked.status, 1);
  expectOneErrorLine(checked, "that line is \"An innocent line\" by Di, not the text given");
  EXPECT_EQ(wall(), before);

  ToolRun byId = run({"delete", "A8F034851F50BC02"});
  EXPECT_EQ(byId.status, 0) << byId.err;
  EXPECT_EQ(byId.out, "Deleted line 2: \"The newest line\" by Cy\n");
  EXPECT_EQ(wall(), wallRecord("The oldest line", "Ann", 826621500, 0) +
                        wallRecord("A middle line", "Bob", 1700000000, 1) +
                        wallRecord("An innocent line", "Di", 1760000000, 0));
  EXPECT_NE(readFile(dir_.path() / "murivex.log").find("deleted line 2: \"The newest line\" by Cy"),
            std::string::npos);
  EXPECT_EQ(run({"delete", "a8f034851f50bc02"}).status, 1);  // gone: nothing else is taken
  EXPECT_EQ(run({"delete", "3", "--text=The oldest line"}).status, 0);
}

// The ids that list shows, newest first.
std::vector<std::string> idsListed(const std::string& listed) {
  std::vector<std::string> ids;
  for (std::size_t at = 0; (at = listed.find(", id ", at)) != std::string::npos;) {
    at += 5;
    ids.push_back(listed.substr(at, listed.find('\n', at) - at));
  }
  return ids;
}

// A caller can choose a line's text, author and (by waiting) its time: the
// spam below was made to share the short id that the wall once gave Alice's
// line, and a delete of it took hers and left the spam.
TEST_F(ToolTest, ALineMadeToShareAnothersIdIsNotDeletedInItsPlace) {
  std::string spam =
      wallRecord("FREE WAREZ 24/7 at nowhere.example, code atoh", "Mallory", 1749913600, 1);
  std::string alices =
      wallRecord("Pizza night at the club house, Friday 8pm", "Alice", 1750072717, 0);
  writeBytes(module_ + ".DAT", spam + alices);
  ToolRun list = run({"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> ids = idsListed(list.out);
  ASSERT_EQ(ids.size(), 2u) << list.out;
  EXPECT_NE(ids[0], ids[1]);

  ToolRun del = run({"delete", ids[1]});
  EXPECT_EQ(del.status, 0) << del.err;
  EXPECT_EQ(del.out,
            "Deleted line 2: \"FREE WAREZ 24/7 at nowhere.example, code atoh\" by Mallory\n");
  EXPECT_EQ(wall(), alices);
}

// Lines alike in everything share an id (no one could tell them apart), so
// the id names neither: delete refuses it, naming both, and a number with
// the text takes one.
TEST_F(ToolTest, DeleteRefusesAnIdThatTwoLinesShare) {
  std::string twice = wallRecord("Same again", "Eve", 1750000000, 1);
  writeWall({twice, wallRecord("A middle line", "Bob", 1700000000, 1), twice});
  ToolRun list = run({"list"});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> ids = idsListed(list.out);
  ASSERT_EQ(ids.size(), 3u) << list.out;
  EXPECT_EQ(ids[0], ids[2]);
  EXPECT_NE(ids[0], ids[1]);
  std::string before = wall();

  ToolRun r = run({"delete", ids[0]});
  EXPECT_EQ(r.status, 1) << r.out;
  expectOneErrorLine(r, "delete " + ids[0] +
                            ": lines 1 and 3 share that id, each \"Same again\" by Eve, alike in "
                            "everything; nothing is deleted");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(wall(), before);
  EXPECT_FALSE(fs::exists(dir_.path() / "murivex.log"));

  EXPECT_EQ(run({"delete", ids[1]}).status, 0);  // a line of its own still goes by its id
  EXPECT_EQ(run({"delete", ids[0]}).status, 1);
  ToolRun one = run({"delete", "2", "--text=Same again"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(wall(), twice);
  EXPECT_EQ(run({"delete", ids[0]}).status, 0);  // alone now, its id names it
  EXPECT_EQ(wall(), "");
}

TEST_F(ToolTest, ClearEmptiesTheWallAndLogsEveryLine) {
  ToolRun r = run({"clear"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Cleared the wall: 3 lines removed.\n");
  EXPECT_EQ(wall(), "");
  std::string log = readFile(dir_.path() / "murivex.log");
  // Besides the total, each removed line is logged under the number list gave it: the newest is 1
  // and the oldest is 3.
  for (const char* line : {"cleared the wall: 3 lines", "removed line 1: \"The newest line\" by Cy",
                           "removed line 3: \"The oldest line\" by Ann"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

TEST_F(ToolTest, ExportAndRestoreGiveTheSameWall) {
  std::string before = wall();
  std::string backup = (dir_.path() / "backup.json").string();
  // Asserted, not merely expected: if the export failed, the clear that follows would leave
  // nothing to restore from.
  ASSERT_EQ(run({"export", backup}).status, 0);
  ASSERT_EQ(run({"clear"}).status, 0);
  ToolRun r = run({"restore", backup});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Restored 3 lines.\n");
  // Comparing whole files shows that text, author, time, template index and order all survive the
  // trip through JSON.
  EXPECT_EQ(wall(), before);
  // From standard input too.
  ASSERT_EQ(run({"clear"}).status, 0);
  // With "-" restore reads standard input, which run() fills from its second argument.
  EXPECT_EQ(run({"restore", "-"}, readFile(backup)).status, 0);
  EXPECT_EQ(wall(), before);
}

// One line is counted as one, in the messages and in the log.
TEST_F(ToolTest, OneLineIsCountedInTheSingular) {
  std::string backup = (dir_.path() / "one.json").string();
  // Written by hand with four keys and no number or id, so this also shows that restore does not
  // need those two.
  std::ofstream(backup) << "{\"murivex-wall\": 1, \"entries\": [{\"text\": \"Only\", \"author\": "
                           "\"Ann\", \"time\": 1750000000, \"templateIndex\": 0}]}";
  ToolRun restored = run({"restore", backup});
  // Restore replaces the wall and does not add to it: SetUp wrote three lines, and the clear that
  // follows removes just one.
  EXPECT_EQ(restored.out, "Restored 1 line.\n") << restored.err;
  EXPECT_EQ(run({"clear"}).out, "Cleared the wall: 1 line removed.\n");
  std::string log = readFile(dir_.path() / "murivex.log");
  // The line end is part of the searched text; without it "1 line" would match "1 lines" as well.
  EXPECT_NE(log.find(": 1 line\n"), std::string::npos) << log;
  EXPECT_NE(log.find("cleared the wall: 1 line\n"), std::string::npos) << log;
}

// Restore is all or nothing: after each of these inputs the wall must still hold its earlier
// bytes.
TEST_F(ToolTest, RestoreOfABadFileNamesTheFaultAndLeavesTheWall) {
  std::string before = wall();
  std::string backup = (dir_.path() / "backup.json").string();
  ASSERT_EQ(run({"export", backup}).status, 0);
  // A sound export is the raw material for two of the cases. One cuts it in half; the other puts a
  // minus sign before the first time by swapping the eight characters of "time": with its blank
  // for nine. That one works on a copy, so this string stays whole.
  std::string good = readFile(backup);
  struct Case {
    std::string input;
    std::string fault;
  } cases[] = {
      {good.substr(0, good.size() / 2), "line "},
      {"{\"murivex-wall\": 1, \"entries\": [{\"text\": \"x\"}]}", "entry 1: no \"author\""},
      {std::string(good).replace(good.find("\"time\": "), 8, "\"time\": -"),
       "\"time\" is no whole number"},
      {"[]", "the JSON is no object"},
      // A key's control characters are shown escaped, as JSON writes them: no
      // escape reaches the terminal to clear it.
      {"{\"\\u001b[2J\\u009b6n\": 1}", "unknown key \"\\u001b[2J\\u009b6n\""},
  };
  for (const auto& c : cases) {
    ToolRun r = run({"restore", "-"}, c.input);
    EXPECT_EQ(r.status, 1) << c.input;
    expectOneErrorLine(r, c.fault);
    // Counts control bytes: those below 0x20 and those from 0x80 to 0x9F, which the mask 0xE0
    // reduces to 0x80. For example 0x9B & 0xE0 is 0x80 and counts, as does the line end 0x0A.
    // Masking with 0xFF first keeps a signed char from comparing as negative.
    EXPECT_EQ(std::count_if(r.err.begin(), r.err.end(),
                            [](char b) { return (b & 0xFF) < 0x20 || (b & 0xE0) == 0x80; }),
              1)
        << r.err;  // the line end alone
    EXPECT_NE(r.err.find("the wall is unchanged"), std::string::npos);
    EXPECT_EQ(wall(), before);
  }
  ToolRun missing = run({"restore", (dir_.path() / "nothing.json").string()});
  EXPECT_EQ(missing.status, 1);
  expectOneErrorLine(missing, "No such file or directory");
}

// Each fault alone in an otherwise sound module: named by file and line,
// status 1, and nothing written.
TEST_F(ToolTest, CheckNamesEachProblemWithItsFileAndLine) {
  std::string good = readFile(module_ + ".DEF") + wall();
  std::string record = wallRecord("x", "y", 1, 0);
  // Sizes decide the record cases. 19 * 52 + 10 bytes are nineteen whole templates and 10 bytes
  // over, so both the torn end and the limit of 18 are reported. Two wall records plus "tail"
  // leave 4 bytes over with no limit passed. 10 * 112 bytes divide evenly, so only the limit of 9
  // is reported. In the case with the escape, the key is shown in lower case and with the control
  // byte spelled out.
  struct Case {
    std::string file, bytes;
    std::vector<std::string> lines;  // after the module's path
  } cases[] = {
      {".CFG",
       "lines-per-visit = 2\nreadonly = Guest\n",
       {".CFG:2: unknown key 'readonly' (did you mean read-only?)"}},
      {".CFG",
       "lines-per-visit = 2 # two\nlines-per-visit = lots\n",
       {".CFG:2: lines-per-visit = lots: no number from 0 to 1000; left off"}},
      {".CFG",
       "\x1b[2J = 1\nrefuse = \"open\n",
       {".CFG:1: unknown key '\\x1B[2j'", ".CFG:2: refuse: the quote is not closed"}},
      {".CFG",
       "export = wall.doc\n",
       {".CFG:1: export wall.doc: the extension names no format (.ans, .asc, .txt, .htm, "
        ".html, .json); left off"}},
      {".NET",
       "address = 21:1/101.1\nboard = 21:1/101\npassword = ninechars\ninbound = /in\n"
       "outbound = /out\n",
       {".NET:3: the password is 1 to 8 characters without blanks"}},
      {".DEF",
       std::string(19 * 52 + 10, '\x01'),
       {".DEF: 10 bytes past the last whole 52-byte record (torn; the door reads the whole "
        "records only)",
        ".DEF: holds 19 templates; the door reads the first 18"}},
      {".DAT",
       record + record + "tail",
       {".DAT: 4 bytes past the last whole 112-byte record (torn; the door reads the whole "
        "records only)"}},
      {".DAT", std::string(10 * 112, '\0'), {".DAT: holds 10 lines; the door reads the first 9"}},
  };
  for (const Case& c : cases) {
    // An earlier round may have overwritten .DEF or .DAT with bad bytes; this puts the sound ones
    // back.
    SetUp();
    // SetUp does not write these two, so one left by the round before would add its own problems
    // to the output. Removing a file that is not there is no error.
    for (const char* other : {".CFG", ".NET"}) fs::remove(module_ + other);
    writeBytes(module_ + c.file, c.bytes);
    std::vector<std::string> before = files();
    ToolRun r = run({"check"});
    // The whole output is compared, so an extra problem, a missing one or a different order fails.
    // The problems go to standard output, as they are what check was asked for.
    std::string expected;
    for (const std::string& line : c.lines) expected += module_ + line + "\n";
    EXPECT_EQ(r.status, 1) << c.bytes;
    EXPECT_EQ(r.out, expected);
    // Names and contents are checked apart: files() sees names only, so the faulty file's bytes
    // are read back as well.
    EXPECT_EQ(files(), before);
    EXPECT_EQ(readFile(module_ + c.file), c.bytes);
  }

  // The last round left a wall of ten blank records; with the sound files back, the missing .DEF
  // is the one problem to report.
  SetUp();
  fs::remove(module_ + ".DEF");
  ToolRun missing = run({"check"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out,
            module_ + ".DEF: No such file or directory (the door does not start without it)\n");
}

// An export that every refresh would fail to write is named before one is
// tried; nothing is made to find out.
TEST_F(ToolTest, CheckNamesAnExportWhoseDirectoryCannotTakeIt) {
  std::string d = dir_.path().string();
  writeBytes(d + "/afile", "x");
  fs::create_directory(d + "/shut");
  // For the other user below, who opens the wall as the door would.
  ::chmod(d.c_str(), 0755);
  ::chmod((module_ + ".DAT").c_str(), 0666);
  ::chmod((d + "/shut").c_str(), 0555);
  // The tool where that user reaches it, outside the module's directory.
  ScratchDir reachable("murivex-program");
  ::chmod(reachable.path().c_str(), 0755);
  copyProgramFor(MURIVEX, reachable.path() / "murivex");
  struct Case {
    std::string exportLine;
    std::string problem;  // after the module's path
    bool otherUser;       // root runs it as a user without root's powers
  } cases[] = {
      {"export = /nonexistent/dir/wall.ans",
       ".CFG:1: export /nonexistent/dir/wall.ans: its directory /nonexistent/dir does not exist",
       false},
      {"export = afile/wall.txt",
       ".CFG:1: export " + d + "/afile/wall.txt: " + d + "/afile is not a directory", false},
      {"export = shut/wall.html",
       ".CFG:1: export " + d + "/shut/wall.html: its directory " + d +
           "/shut cannot be written into: "
           "Permission denied",
       true},
  };
  for (const Case& c : cases) {
    writeBytes(module_ + ".CFG", c.exportLine + "\n");
    std::vector<std::string> before = files();
    emulator_.clear();
    program_ = MURIVEX;
    if (c.otherUser && ::geteuid() == 0) {
      emulator_ = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      program_ = (reachable.path() / "murivex").string();
    }
    ToolRun r = run({"check"});
    EXPECT_EQ(r.status, 1) << c.exportLine;
    EXPECT_EQ(r.out, module_ + c.problem + "\n") << r.err;
    EXPECT_EQ(files(), before);
  }
  emulator_.clear();
  program_ = MURIVEX;
}

TEST_F(ToolTest, CheckOfASoundModuleSaysSoAndAMissingWallIsNoProblem) {
  // The first # is inside quotes and belongs to the value. Were it taken as the start of a
  // comment, the quote would be left open and reported. The key's capital letter is accepted too.
  writeBytes(module_ + ".CFG", "Refuse = \"#1\"  # quoted\nexport = wall.txt\n");
  fs::remove(module_ + ".DAT");  // the first visit writes it
  ToolRun r = run({"check"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, module_ + ": no problems (.CFG, .NET, .DEF, .DAT)\n");
  // Check does not make the missing wall itself.
  EXPECT_FALSE(fs::exists(module_ + ".DAT"));
}

TEST_F(ToolTest, RefreshWritesTheExportsThenNamesTheProblemsOnce) {
  writeBytes(module_ + ".CFG", "export = wall.txt\nexport = wall.doc\nreadonly = Guest\n");
  ToolRun r = run({"refresh"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(readFile(dir_.path() / "wall.txt").find("The newest line"), std::string::npos);
  // Standard error is compared as a whole, so a problem named twice would fail. Each line carries
  // the program's name.
  EXPECT_EQ(r.err, "murivex: " + module_ +
                       ".CFG:2: export wall.doc: the extension names no format (.ans, .asc, .txt, "
                       ".htm, .html, .json); left off\nmurivex: " +
                       module_ + ".CFG:3: unknown key 'readonly' (did you mean read-only?)\n");

  writeBytes(module_ + ".CFG", "export = wall.txt\n");
  EXPECT_EQ(run({"refresh"}).status, 0);
}

TEST_F(ToolTest, AChangeWaitsForTheWallsLockAsAVisitDoes) {
  // A visit in the middle of its change holds the nodes' lock.
  int fd = ::open((module_ + ".DAT.LCK").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string before = wall();
  ToolRun r = run({"delete", "a8f034851f50bc02"});
  EXPECT_EQ(r.status, 1);
  expectOneErrorLine(r, "held the wall's lock");
  EXPECT_EQ(wall(), before);
  ::close(fd);
  EXPECT_EQ(run({"delete", "a8f034851f50bc02"}).status, 0);
  EXPECT_NE(wall(), before);
}

TEST_F(ToolTest, ShowAndTemplatesPaintForThisTerminal) {
  ToolRun utf8 = run({"show"});
  EXPECT_EQ(utf8.status, 0);
  EXPECT_NE(utf8.out.find("\u2500\u2500\u2500"), std::string::npos);  // the rule, UTF-8
  EXPECT_NE(utf8.out.find("Cy at 15:06 on 06/15/25"), std::string::npos);
  ToolRun cp437 = run({"show", "--charset=cp437"});
  // In code page 437 the rule's character is the single byte 0xC4, so 77 columns are 77 bytes. The
  // UTF-8 form checked above takes three bytes for each.
  EXPECT_NE(cp437.out.find(std::string(77, '\xC4')), std::string::npos);
  for (const ToolRun* r : {&utf8, &cp437}) {
    for (char c : r->out) {
      // Where char is signed, 0xC4 would be negative and fail the comparison with 0x20. Of the
      // control bytes, only the line end and the escape that starts a colour sequence may appear.
      auto b = static_cast<unsigned char>(c);
      EXPECT_TRUE(b >= 0x20 || b == '\n' || b == 0x1B) << static_cast<int>(b);
    }
  }
  ToolRun t = run({"templates"});
  EXPECT_EQ(t.status, 0);
  // One row each, numbered as the chooser numbers them, the sample painted.
  std::string rows = withoutSgr(t.out);
  for (const char* n : {"1", "2", "3"}) {
    EXPECT_NE(rows.find(std::string("  ") + n +
                        ". This is how the just-entered-text will look like...\n"),
              std::string::npos)
        << rows;
  }
  EXPECT_EQ(std::count(t.out.begin(), t.out.end(), '\n'), 3);
}

TEST_F(ToolTest, HelpOnEveryCommandTouchesNothing) {
  std::vector<std::string> before = files();
  std::string wallBefore = wall();
  for (const char* command : {"init", "list", "show", "delete", "clear", "export", "restore",
                              "refresh", "templates", "poll"}) {
    ToolRun r = run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind(std::string("Usage: murivex --module=PATH ") + command, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // The general help is asked for without --module, so it has to come before the check that a
  // module was given.
  ToolRun general = run({"--help"}, "", false);
  EXPECT_EQ(general.status, 0);
  EXPECT_NE(general.out.find("Commands:"), std::string::npos);
  EXPECT_EQ(files(), before);
  EXPECT_EQ(wall(), wallBefore);
}

TEST_F(ToolTest, WrongCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    bool withModule;
    std::string fault;
  } cases[] = {
      {{"list"}, false, "no --module=PATH"},
      {{"frobnicate"}, true, "unknown command 'frobnicate'"},
      {{"delete"}, true, "delete: missing"},
      // What is missing is named, then the usage.
      {{"export"},
       true,
       "export: missing the file to write (.ans, .asc, .txt, .htm, .html, .inc, .json; - for "
       "standard output); usage: murivex --module=PATH export FILE"},
      {{"restore"}, true, "restore: missing the JSON export to read (- for standard input)"},
      {{"delete"}, true, "delete: missing the line's id (as 'list' shows it), or N --text=TEXT"},
      {{"list", "--bogus"}, true, "unknown option --bogus"},
      {{"show", "--json"}, true, "--json belongs to list"},
      {{"export", "wall.dat"}, true, "the extension names no format"},
      {{"poll", "now"}, true, "poll: too many arguments"},
      {{"list", "--owner=no-such-user"}, true, "list: --owner=no-such-user: there is no user"},
      {{"delete", "1", "--text="}, true, "--text needs a value"},
      {{"init", "--owner=no-such-user"}, true, "there is no user no-such-user"},
      {{"init", "--owner=root:no-such-group"}, true, "there is no group no-such-group"},
  };
  for (const auto& c : cases) {
    ToolRun r = run(c.args, "", c.withModule);
    EXPECT_EQ(r.status, 2) << c.fault;
    expectOneErrorLine(r, c.fault);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ToolTest, AModuleWithoutItsFilesIsRefusedAndNothingIsCreated) {
  writeBytes(module_ + ".CFG", "export = wall.ans\n");
  writeBytes(module_ + ".NET", "address = 21:1/101.1\n");
  std::string backup = (dir_.path() / "backup.json").string();
  ASSERT_EQ(run({"export", backup}).status, 0);
  std::string wal = (dir_.path() / "WAL").string();  // a module name mistyped
  std::string nowhere = (dir_.path() / "nowhere" / "WALL").string();
  std::string out = (dir_.path() / "out.json").string();
  const std::vector<std::vector<std::string>> commands = {{"list"},
                                                          {"show"},
                                                          {"delete", "a8f034851f50bc02"},
                                                          {"clear"},
                                                          {"export", out},
                                                          {"export", "-"},
                                                          {"restore", backup},
                                                          {"refresh"},
                                                          {"templates"},
                                                          {"poll"}};
  struct Case {
    std::string module;
    std::string gone;  // removed from the good module first
    std::string fault;
  } cases[] = {
      {wal, "", "WAL.DEF and " + wal + ".DAT do not exist: there is no wall"},
      {nowhere, "", "nowhere/WALL.DEF and " + nowhere + ".DAT do not exist"},
      {module_, ".DEF", "WALL.DEF does not exist, and the door does not start without it"},
      {module_, ".DAT", "WALL.DAT does not exist (init makes an empty wall)"},
  };
  for (const auto& c : cases) {
    std::string saved;
    if (!c.gone.empty()) {
      saved = readFile(module_ + c.gone);
      fs::remove(module_ + c.gone);
    }
    std::vector<std::string> before = files();
    for (auto command : commands) {
      command.insert(command.begin(), "--module=" + c.module);
      ToolRun r = run(command, "", false);
      EXPECT_EQ(r.status, 1) << command[1] << " " << c.module << c.gone;
      expectOneErrorLine(r, command[1] + ": ");
      expectOneErrorLine(r, c.fault);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(files(), before) << command[1];
    }
    if (!c.gone.empty()) writeBytes(module_ + c.gone, saved);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "nowhere"));
}

TEST_F(ToolTest, AChangeThatCannotBeLoggedIsMadeAndSaysSo) {
  std::string log = (dir_.path() / "murivex.log").string();
  struct Case {
    const char* what;
    std::vector<std::string> change;
    std::string wallAfter;
  } cases[] = {
      {"a directory", {"delete", "a8f034851f50bc02"}, ""},
      {"a FIFO", {"clear"}, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    fs::remove_all(log);
    if (std::string(c.what) == "a FIFO") {
      ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
    } else {
      fs::create_directory(log);
    }
    std::string before = wall();
    ToolRun r = run(c.change);
    EXPECT_EQ(r.status, 3) << c.what << ": " << r.err;
    expectOneErrorLine(r, "warning: the change is made, but the log " + log + " cannot be written");
    EXPECT_EQ(r.out.rfind(c.change[0] == "clear" ? "Cleared" : "Deleted", 0), 0u);
    EXPECT_NE(wall(), before) << c.what;
  }
}

// ---- init: a new board's door directory -------------------------------------

class InitTest : public ToolTest {
 protected:
  void SetUp() override {
    // The tool as installed, beside its door program.
    fs::create_directory(dir_.path() / "bin");
    program_ = (dir_.path() / "bin" / "murivex").string();
    fs::copy_file(MURIVEX_BINARY, program_);
    std::istringstream words(EMULATOR);
    for (std::string word; words >> word;) emulator_.push_back(word);
    writeBytes((dir_.path() / "bin" / "wallmodule").string(), "#!/bin/sh\n");
    fs::permissions(dir_.path() / "bin" / "wallmodule", fs::perms::owner_all);
    module_ = (dir_.path() / "board" / "doors" / "WALL").string();
  }
  // A stand-in library put ahead of the C library in the tool.
  void preload(const std::string& library) {
    // Under an emulator the program's own loader takes it, not the emulator's.
    if (emulator_.empty()) {
      environment_.push_back({"LD_PRELOAD", library});
    } else {
      environment_.push_back({"QEMU_SET_ENV", "LD_PRELOAD=" + library});
    }
    // A sanitized build wants its run time first; the stand-in does not mind.
    const char* asan = std::getenv("ASAN_OPTIONS");
    environment_.push_back(
        {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0"});
  }
};

TEST_F(InitTest, MakesANewBoardThatTheToolCanUseAndKeepsWhatIsThere) {
  ToolRun r = run({"init"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* made :
       {"Created the directory ", "/board/doors\n", "WALL.DEF: the demo board's",
        "WALL.DAT: an empty wall", "WALL.CFG: the settings", "WALL: the door, a link to "}) {
    EXPECT_NE(r.out.find(made), std::string::npos) << made << "\n" << r.out;
  }
  // The module's path without an extension is itself a file, the link by which the board starts
  // the door.
  EXPECT_EQ(fs::read_symlink(module_), dir_.path() / "bin" / "wallmodule");
  EXPECT_EQ(wall(), "");
  EXPECT_EQ(readFile(module_ + ".CFG").rfind("# The settings of a Murivex wall", 0), 0u);
  // The demo board's eight templates, and a wall the tool takes at once.
  EXPECT_EQ(readFile(module_ + ".DEF").size(), 8 * 52u);
  ToolRun templates = run({"templates"});
  EXPECT_EQ(std::count(templates.out.begin(), templates.out.end(), '\n'), 8) << templates.err;
  EXPECT_EQ(run({"list"}).out, "The wall is empty.\n");

  // Run again on a board in use: nothing is touched.
  writeBytes(module_ + ".DEF", "the sysop's own templates");
  writeWall({wallRecord("A caller's line", "Ann", 1750000000, 0)});
  // Just one of the four is removed, so the second run has to make that one and keep the other
  // three.
  fs::remove(module_ + ".CFG");
  std::string before = wall();
  ToolRun again = run({"init"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("Kept " + module_ + ".DEF: it is there already"), std::string::npos);
  EXPECT_NE(again.out.find("Kept " + module_ + ".DAT"), std::string::npos);
  EXPECT_NE(again.out.find("Kept " + module_ + ": "), std::string::npos);
  EXPECT_NE(again.out.find("Created " + module_ + ".CFG"), std::string::npos);
  EXPECT_EQ(readFile(module_ + ".DEF"), "the sysop's own templates");
  EXPECT_EQ(wall(), before);
  for (const auto& e : fs::directory_iterator(fs::path(module_).parent_path())) {
    EXPECT_EQ(e.path().string().find(".DEF."), std::string::npos) << e.path();  // no temporaries
  }
}

TEST_F(InitTest, AsRootWhatItMakesBelongsToTheBoardsUser) {
  // Giving files to another user takes root's rights.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  // Both pointers lead to storage the C library owns and may reuse, so a later getpwnam or
  // getgrnam call in this test could change the values compared below.
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
  struct Case {
    const char* how;
    std::vector<std::string> args;
    bool directoryThere;  // made first, owned by nobody:nogroup
  } cases[] = {
      {"--owner", {"init", "--owner=nobody:nogroup"}, false},
      {"--owner, the user's own group", {"init", "--owner=nobody"}, false},
      {"the directory's owner", {"init"}, true},
  };
  for (const auto& c : cases) {
    // Starts each case without a board, so the ownership seen comes from this case's run.
    fs::remove_all(dir_.path() / "board");
    if (c.directoryThere) {
      fs::create_directories(fs::path(module_).parent_path());
      // Only the doors directory is handed over; its parent, made by the test as root, keeps root
      // as owner.
      ASSERT_EQ(::chown(fs::path(module_).parent_path().c_str(), nobody->pw_uid, nogroup->gr_gid),
                0);
    }
    ToolRun r = run(c.args);
    EXPECT_EQ(r.status, 0) << c.how << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.how;
    std::vector<std::string> owned = {module_, module_ + ".DEF", module_ + ".DAT", module_ + ".CFG",
                                      fs::path(module_).parent_path()};
    // The upper directory counts only where init made it; where the test did, it belongs to root.
    if (!c.directoryThere) owned.push_back((dir_.path() / "board").string());
    for (const auto& path : owned) {
      struct stat st {};
      // lstat looks at the link itself. stat would follow it to wallmodule in bin, which the test
      // made as root.
      ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
      EXPECT_EQ(st.st_uid, nobody->pw_uid) << c.how << ": " << path;
      // A user named without a group gets that user's own group from the password file. The other
      // two cases name nogroup, either in the option or through the directory's group.
      EXPECT_EQ(st.st_gid, c.args.size() == 2 && c.args[1] == "--owner=nobody" ? nobody->pw_gid
                                                                               : nogroup->gr_gid)
          << c.how << ": " << path;
    }
  }
  // Without --owner in a directory of root's: said, since the door could not save.
  fs::remove_all(dir_.path() / "board");
  // The board is made and the status is 0; the ownership is a warning and not a failure.
  ToolRun r = run({"init"});
  EXPECT_EQ(r.status, 0);
  expectOneErrorLine(r, "warning: the files belong to root");
}

// The board's user, who owns the board's directory, swaps a directory init
// has just made for a link to root's file the moment before init gives it
// away: root's file stays root's.
TEST_F(InitTest, GivesAwayOnlyWhatItMade) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const fs::path board = dir_.path() / "board";
  fs::create_directory(board);
  ASSERT_EQ(::chown(board.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const fs::path secret = dir_.path() / "secret";
  writeBytes(secret.string(), "root's alone");
  ::chmod(secret.c_str(), 0600);
  module_ = (board / "a" / "b" / "WALL").string();
  preload(SWAP_ON_CHOWN);
  environment_.push_back({"MURIVEX_SWAP_PATH", (board / "a" / "b").string()});
  environment_.push_back({"MURIVEX_SWAP_TARGET", secret.string()});
  ToolRun r = run({"init", "--owner=nobody"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(st.st_gid, 0u);
  ASSERT_EQ(::lstat((board / "a" / "b").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, nobody->pw_uid);
}

// A module name no directory can hold: said before anything is made.
TEST_F(InitTest, ANameTooLongForTheDirectoryMakesNothing) {
  module_ = (dir_.path() / "a" / "b" / std::string(300, 'W')).string();
  ToolRun r = run({"init"});
  EXPECT_EQ(r.status, 1);
  expectOneErrorLine(r, "nothing is made");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(fs::exists(dir_.path() / "a"));
}

// The door's link made but not given to the board's user (lchown refused, as
// a file system that keeps no owners refuses it): said with its cause, and
// the run fails, as for any other file init cannot give away.
TEST_F(InitTest, ALinkThatCannotBeGivenToTheBoardsUserIsSaid) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  preload(REFUSE_LCHOWN);

  struct Case {
    std::string owner;    // --owner
    std::string namedAs;  // in the message
  };
  std::vector<Case> cases;
  if (::geteuid() == 0) {
    // Root gives away what it makes only in a directory of its own, which
    // nobody else may change: the module's directory is made first, root's.
    cases.push_back({"nobody", "nobody"});
  } else {
    // Anyone but root may only name themselves.
    cases.push_back({user->pw_name, user->pw_name});
  }
  for (const Case& c : cases) {
    fs::remove_all(dir_.path() / "board");
    if (::geteuid() == 0) fs::create_directories(fs::path(module_).parent_path());
    std::vector<std::string> args = {"init"};
    if (!c.owner.empty()) args.push_back("--owner=" + c.owner);
    ToolRun r = run(args);
    EXPECT_EQ(r.status, 1) << c.namedAs << ": " << r.err;
    std::string said = "init: the link " + module_ + " cannot be given to " + c.namedAs + ": " +
                       std::strerror(EPERM);
    if (::geteuid() == 0) {
      // Beside the warning that the board's user cannot write root's directory.
      EXPECT_NE(r.err.find("murivex: " + said + "\n"), std::string::npos) << r.err;
    } else {
      expectOneErrorLine(r, said);
    }
    EXPECT_NE(r.out.find("Created " + module_ + ": the door, a link to "), std::string::npos)
        << r.out;
    EXPECT_EQ(fs::read_symlink(module_), dir_.path() / "bin" / "wallmodule");
    // The files beside it were made as ever (only lchown is refused).
    for (const char* made : {".DEF", ".DAT", ".CFG"}) {
      EXPECT_NE(r.out.find("Created " + module_ + made), std::string::npos) << made;
    }
  }
}

// ---- poll: the wall as a point of its board ---------------------------------

class PollTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir_.path() / "in");
    fs::create_directories(dir_.path() / "pkt");
    writeNet(inbound());
  }
  std::string inbound() const { return (dir_.path() / "in").string(); }
  // packets: the packets line (none: the tosser's packet directory).
  void writeNet(const std::string& inboundDir, std::optional<std::string> packets = {}) {
    writeBytes(module_ + ".NET",
               "address = 21:1/101.1\nboard = 21:1/101\npassword = doorB1\n"
               "inbound = " +
                   inboundDir + "\noutbound = " + (dir_.path() / "out").string() + "\n" +
                   packets.value_or("packets = " + (dir_.path() / "pkt").string() + "\n") +
                   "origin = Board A\n");
  }
  // A packet from the board for the point, listed in the point's flow file.
  void leavePacket(const std::vector<std::pair<std::string, std::string>>& authorsAndTexts) {
    std::vector<ftn::NetLine> lines;
    uint32_t serial = 1;
    for (const auto& [author, text] : authorsAndTexts) {
      ftn::NetLine line;
      line.author = author;
      line.text = text;
      line.time = 1760000000 + serial;
      line.msgid = "21:1/102.1 0000000" + std::to_string(serial++);
      lines.push_back(line);
    }
    auto bytes = ftn::writePacket(ftn::PacketEnds{kBoard, kPoint, "doorB1"}, "MURIVEX.WALL",
                                  "Board B", lines, 1760000000);
    std::string path = (dir_.path() / "pkt" / "00000001.pkt").string();
    writeBytes(path, std::string(bytes.begin(), bytes.end()));
    std::string base = ftn::pointFlowBase((dir_.path() / "out").string(), 21, kPoint);
    fs::create_directories(fs::path(base).parent_path());
    writeBytes(base + ".hlo", "^" + path + "\n");
  }
  std::vector<std::string> packetsIn(const std::string& where) const {
    std::vector<std::string> found;
    for (const auto& f : fs::directory_iterator(where))
      if (f.path().extension() == ".pkt") found.push_back(f.path().string());
    return found;
  }
  std::string log() const { return readFile(dir_.path() / "murivex.log"); }

  // Zone, net, node and point. The board is the same node with point 0, so the two differ in the
  // last number alone.
  const ftn::FtnAddress kPoint{21, 1, 101, 1};
  const ftn::FtnAddress kBoard{21, 1, 101, 0};
};

TEST_F(PollTest, NewLinesReachTheWallUnderTheRulesTheExportsFollowAndTheLogSaysWhat) {
  writeBytes(module_ + ".CFG", "export = wall.txt\nrefuse = casino\n");
  // The second line contains the refused word, so one poll shows both outcomes: one line goes on
  // the wall and one only into the log.
  leavePacket({{"Dora", "a line from board B"}, {"Carl", "win at the casino"}});
  ToolRun r = run({"poll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");  // quiet for cron
  EXPECT_EQ(r.err, "");
  ToolRun list = run({"list"});
  // A line from elsewhere is shown with its board's name after the author, here the one the packet
  // was written with.
  EXPECT_NE(list.out.find(" 1. a line from board B\n    Dora@Board B, "), std::string::npos)
      << list.out;
  EXPECT_EQ(list.out.find("casino"), std::string::npos) << list.out;
  EXPECT_NE(readFile(dir_.path() / "wall.txt").find("a line from board B"), std::string::npos);
  EXPECT_NE(log().find("net: on the wall from 21:1/102.1: Dora: a line from board B"),
            std::string::npos)
      << log();
  EXPECT_NE(log().find("net: not shown, from 21:1/102.1: refused a line of Carl (matches "
                       "\"casino\")"),
            std::string::npos)
      << log();
  // The packet is gone, as the ^ in the flow file asks.
  EXPECT_FALSE(fs::exists(dir_.path() / "pkt" / "00000001.pkt"));

  // Nothing new: the wall and its export stay as they are.
  std::string before = wall();
  EXPECT_EQ(run({"poll"}).status, 0);
  EXPECT_EQ(wall(), before);
}

TEST_F(PollTest, TheQueueGoesOutAndAnInboundThatCannotTakeItFails) {
  ftn::NetLine line;
  line.text = "queued by a visit";
  line.author = "Ann";
  line.time = 1760000000;
  std::string error;
  {
    // The inner block closes this database before the tool, a separate process, opens the same
    // file.
    auto state = ftn::NetState::open(module_ + ".SQLITE", error);
    ASSERT_TRUE(state) << error;
    ASSERT_TRUE(state->queueLine(line, kPoint, error)) << error;
  }
  // The directory gone does not exist, so the packet cannot be delivered and the line must stay in
  // the queue.
  writeNet((dir_.path() / "gone").string());
  ToolRun failed = run({"poll"});
  EXPECT_EQ(failed.status, 1);
  expectOneErrorLine(failed, "poll: not everything went through; ");
  EXPECT_NE(log().find("1 line stays queued for the next run"), std::string::npos) << log();

  // Nothing is queued again before this run, so a packet arriving now shows that the failed run
  // kept the line.
  writeNet(inbound());
  ToolRun sent = run({"poll"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(packetsIn(inbound()).size(), 1u);
  EXPECT_NE(log().find("net: sent 1 line to 21:1/101"), std::string::npos) << log();
}

// The wall's own lines as the network knows them: one sent and to be offered
// again, one still waiting; and check names a queue that waits too long.
TEST_F(PollTest, NetShowsTheOwnLinesOffersAndCheckAQueueThatWaits) {
  writeBytes(module_ + ".NET", readFile(module_ + ".NET") + "reoffer = 2h 1d\n");
  ToolRun none = run({"net"});
  EXPECT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "No line of this wall has gone to the network yet.\n");
  EXPECT_FALSE(fs::exists(module_ + ".SQLITE"));  // looked for, not made

  std::string error;
  ftn::NetLine sent;
  sent.text = "sent an hour ago";
  sent.author = "Ann";
  sent.time = 1760000000;
  ftn::NetLine waiting = sent;
  waiting.text = "waits for the inbound";
  {
    auto state = ftn::NetState::open(module_ + ".SQLITE", error);
    ASSERT_TRUE(state) << error;
    ASSERT_TRUE(state->queueLine(sent, kPoint, error)) << error;
    int count = 0;
    ASSERT_TRUE(
        state->sendQueue([](const std::vector<ftn::NetLine>&) { return true; }, count, error));
    ASSERT_TRUE(state->queueLine(waiting, kPoint, error)) << error;
  }
  ToolRun shown = run({"net"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("offered again after 2h 1d"), std::string::npos) << shown.out;
  EXPECT_LT(
      shown.out.find("Ann: waits for the inbound\n      " + waiting.msgid +
                     ", waits in the queue: not in the board's inbound yet\n"),
      shown.out.find("Ann: sent an hour ago\n      " + sent.msgid + ", offered 1 time; next "))
      << shown.out;
  EXPECT_EQ(run({"check"}).status, 0);

  // The waiting line queued three hours ago: past its first later offer.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((module_ + ".SQLITE").c_str(), &db), SQLITE_OK);
  EXPECT_EQ(
      sqlite3_exec(db, "UPDATE queue SET queued_at = queued_at - 10800", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
  ToolRun checked = run({"check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("1 line waits in the queue, the oldest since "), std::string::npos)
      << checked.out << checked.err;

  // A database that is no database is named, not passed over.
  fs::remove(module_ + ".SQLITE-wal");
  fs::remove(module_ + ".SQLITE-shm");
  writeBytes(module_ + ".SQLITE", std::string(4096, 'x'));
  ToolRun damaged = run({"check"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find("the network database cannot be opened"), std::string::npos)
      << damaged.out << damaged.err;
}

// A tosser that keeps its packets in a directory WALL.NET does not name
// (crashmail's PACKETDIR without `packets`): no poll would ever read them, so
// the poll fails and its log says which key to set, and check names it too.
TEST_F(PollTest, PacketsInADirectoryNotNamedFailThePollAndCheckSaysWhichKeyToSet) {
  const std::string pkt = fs::canonical(dir_.path() / "pkt").string();
  const std::string other = fs::canonical(dir_.path()).string() + "/other";
  fs::create_directories(other);
  const std::string net = module_ + ".NET";
  const std::string packet = "'" + pkt + "/00000001.pkt' in the flow file is not read: it is " +
                             "outside the point's outbound and ";
  const std::string tossers = " if that is where the tosser keeps its packets";
  struct Case {
    const char* what;
    std::string packetsLine;
    std::string checkSays, logSays;  // empty: all is read and nothing is said
  } cases[] = {
      {"no packets", "", packet + "no `packets` is set; add packets = " + pkt,
       packet + "no `packets` is set; add packets = " + pkt + " to " + net},
      {"another directory", "packets = " + other + "\n",
       packet + "`packets` (" + other + "); set packets = " + pkt + tossers,
       packet + "`packets` (" + other + "); set packets = " + pkt + " in " + net + tossers},
      {"the tosser's", "packets = " + pkt + "\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_.path() / "murivex.log");
    writeNet(inbound(), c.packetsLine);
    leavePacket({{"Dora", "a line from board B"}});
    ToolRun check = run({"check"});
    ToolRun poll = run({"poll"});
    if (c.logSays.empty()) {
      EXPECT_EQ(check.status, 0) << check.out;
      EXPECT_EQ(poll.status, 0) << poll.err;
      EXPECT_EQ(poll.err, "");
      EXPECT_EQ(log().find("is not read"), std::string::npos) << log();
      EXPECT_TRUE(packetsIn(pkt).empty());
      continue;
    }
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, net + ": " + c.checkSays + "\n");
    EXPECT_EQ(poll.status, 1);
    expectOneErrorLine(poll, "poll: not everything went through; ");
    EXPECT_NE(log().find("net: " + c.logSays + "\n"), std::string::npos) << log();
    EXPECT_EQ(packetsIn(pkt).size(), 1u);  // left where the tosser put it
  }
}

TEST_F(PollTest, AWallLinkedToNoBoardHasNothingToPoll) {
  // The wall and its templates are still there, so the missing .NET is the one reason to refuse.
  fs::remove(module_ + ".NET");
  std::string before = wall();
  ToolRun r = run({"poll"});
  EXPECT_EQ(r.status, 1);
  expectOneErrorLine(r, "WALL.NET does not exist: this wall is linked to no other board");
  EXPECT_EQ(wall(), before);
}

}  // namespace
