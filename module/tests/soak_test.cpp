// A thousand visits in a row with random keys and lines. Run under the
// sanitizers by the test command, so a leak or a stray read fails it; after
// every visit the wall file must be whole and hold only what the wall writes.
#include <random>
#include <string>

#include "wall_fixture.h"

namespace wall {

namespace {

class SoakTest : public WallTest {};

// The limit counts pieces, not bytes: a piece has up to 4 bytes, so 90 can give 360. Zero pieces
// give an empty line. Drawing from the caller's generator keeps the whole run one sequence.
std::string randomLine(std::mt19937& random, int longest) {
  // Printable text, control bytes, escape sequences, Backspace, high bytes.
  static const std::string kPieces[] = {"a",    "Z",    " ",  "-",    "!", "\x1b[2J", "\x08",
                                        "\x7f", "\x82", "\t", "\x03", "9", "\x1bOP",  "%s%n"};
  std::string out;
  int pieces = std::uniform_int_distribution<int>(0, longest)(random);
  for (int i = 0; i < pieces; ++i) {
    out += kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(random)];
  }
  return out;
}

TEST_F(SoakTest, ThousandRandomVisitsLeaveAWholeWall) {
  std::vector<templates::ColorTemplate> templates;
  for (int i = 0; i < 5; ++i) {
    templates.push_back(makeTemplate({static_cast<uint8_t>(0x10 * i + 9), 0x0E, 0x4F},
                                     static_cast<uint8_t>(i % 2)));
  }
  writeTemplates(templates);
  // With a fixed seed and the same standard library the visits repeat exactly, so the visit number
  // in a failure can be reached again.
  std::mt19937 random(1223);
  static const char* kKeys[] = {"A", "D", "R", "x", "\x1b[A", "a", "d"};
  for (int visitNumber = 0; visitNumber < 1000; ++visitNumber) {
    // Each visit gets a new host but the same directory, so the wall file carries over and later
    // visits work on what earlier ones left.
    vhost::VirtualHost node;
    node.systemDirectory = dir;
    node.user.level = static_cast<uint16_t>(std::uniform_int_distribution<int>(0, 65535)(random));
    int commands = std::uniform_int_distribution<int>(0, 6)(random);
    for (int c = 0; c < commands; ++c) {
      std::string key = kKeys[std::uniform_int_distribution<int>(0, 6)(random)];
      node.type(key);
      if (key == "A" || key == "a") {
        node.typeLine(randomLine(random, 90));
        node.typeLine(randomLine(random, 40));
        // Only five templates exist, so most numbers from -5 to 300 name none; the stored index
        // must still end up between 0 and 4.
        node.typeLine(std::to_string(std::uniform_int_distribution<int>(-5, 300)(random)));
      } else if (key == "D" || key == "d") {
        node.typeLine(std::to_string(std::uniform_int_distribution<int>(0, 10)(random)));
      }
    }
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
      node.hangUp();
    } else {
      node.type("Q");
    }
    node.run(moduleMain, {modulePath()});
    ASSERT_FALSE(node.exitedThroughHost()) << "visit " << visitNumber;

    std::string bytes = readFile(wallPath());
    ASSERT_EQ(bytes.size() % sizeof(board::WallEntry), 0u) << "visit " << visitNumber;
    ASSERT_LE(bytes.size(), 9 * sizeof(board::WallEntry)) << "visit " << visitNumber;
    for (const board::WallEntry& e : wallOnDisk()) {
      // strnlen stops at the field's size, so a result equal to it means the terminator is
      // missing. The check on the next line therefore also covers text that fills the field.
      std::size_t text = strnlen(e.text, sizeof e.text);
      ASSERT_LT(text, sizeof e.text) << "visit " << visitNumber;
      ASSERT_LT(strnlen(e.author, sizeof e.author), sizeof e.author) << "visit " << visitNumber;
      ASSERT_GE(e.templateIndex, 0);
      ASSERT_LT(e.templateIndex, 5);
      for (std::size_t i = 0; i < text; ++i) {
        // Where char is signed, 0x82 would be negative and fail the comparison, though bytes above
        // 0x7F may be stored.
        auto c = static_cast<uint8_t>(e.text[i]);
        ASSERT_TRUE(c >= 0x20 && c != 0x7F) << "a control byte was stored, visit " << visitNumber;
      }
    }
  }
}

}  // namespace

}  // namespace wall
