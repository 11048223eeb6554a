// The HTML page opened in a real browser: headless Chromium takes a
// screenshot, and the pixels under chosen cells are the template colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "exports/exports.h"
#include "exports/tests/export_fixture.h"
#include "exports/tests/png_image.h"
#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

const uint32_t kPalette[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa,
                               0xaa5500, 0xaaaaaa, 0x555555, 0x5555ff, 0x55ff55, 0x55ffff,
                               0xff5555, 0xff55ff, 0xffff55, 0xffffff};

// Chromium from MURIVEX_CHROMIUM, else on PATH.
std::string findChromium() {
  if (const char* named = std::getenv("MURIVEX_CHROMIUM"); named != nullptr && *named != '\0')
    return named;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
  }
  return {};
}

// Runs Chromium headless on the page and returns the screenshot's bytes.
std::string screenshot(const fs::path& page, const fs::path& work, int width, int height) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    ADD_FAILURE()
        << "no chromium on PATH (scripts/setup installs it; MURIVEX_CHROMIUM names another)";
    return {};
  }
  fs::path shot = work / "shot.png";
  std::vector<std::string> args = {
      chromium,
      "--headless",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--hide-scrollbars",
      "--force-device-scale-factor=1",
      "--user-data-dir=" + (work / "profile").string(),
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "--screenshot=" + shot.string()};
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // Chromium's sandbox refuses root
  args.push_back("file://" + page.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, (work / "chromium.log").c_str(), O_WRONLY | O_CREAT,
                                   0644);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, chromium.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << chromium;
    return {};
  }
  auto status = awaitEnd(pid, 60000, [](int ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
  });
  if (!status) {
    killAndReap(pid);
    ADD_FAILURE() << "chromium did not finish";
    return {};
  }
  EXPECT_EQ(*status, 0) << readFile(work / "chromium.log");
  return readFile(shot);
}

// The page's text with the spans taken out.
std::string withoutSpans(std::string html) {
  for (std::size_t at; (at = html.find("<span")) != std::string::npos;)
    html.erase(at, html.find('>', at) - at + 1);
  for (std::size_t at; (at = html.find("</span>")) != std::string::npos;) html.erase(at, 7);
  return html;
}

TEST(HtmlPage, EscapedSelfContainedAndInTheWallsColours) {
  WallView wall = sampleWall();
  std::string html = renderHtml(wall);
  std::string text = withoutSpans(html);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(text.find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(text.find("A &quot;quoted&quot; author"), std::string::npos);
  EXPECT_NE(text.find("caf\u00e9 na\u00efve \u00a2"), std::string::npos);  // CP437 as Unicode
  EXPECT_NE(text.find("\u2588\u2588\u2588\u2588"), std::string::npos);     // 0xDB, full blocks
  EXPECT_EQ(html.find("http"), std::string::npos);                         // nothing fetched
  // Blink (0x8D) is a CSS animation; backgrounds a class of their own.
  EXPECT_NE(html.find("<span class=\"fd k\">"), std::string::npos);
  EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"ff b1\">"), std::string::npos);
}

TEST(HtmlPage, ScreenshotShowsTheTemplateColours) {
  WallView wall;
  wall.templates = {
      makeTemplate({0x0C, 0x0E, 0x0A, 0x09, 0x0D}, 0),  // foregrounds that run on
      makeTemplate({0x1F, 0x2E, 0x4F, 0x6B}, 1),        // backgrounds, restarting at each word
      makeTemplate({0x3E}, 0),                          // one colour on cyan
      makeTemplate({0x8D, 0x0F}, 0),                    // blink
  };
  const std::string b4 = "\xDB\xDB\xDB\xDB";
  wall.entries = {
      makeEntry(b4 + " " + b4, "Blink", 1700000000, 3),
      makeEntry(b4 + b4 + " \xDB\xDB", "Cyan", 1700000000, 2),
      makeEntry("\xDB\xDB\xDB " + b4 + "\xDB " + "\xDB\xDB", "Backgrounds", 1700000000, 1),
      makeEntry(b4 + " \xDB\xDB\xDB \xDB" + b4, "Runs on", 1700000000, 0),
  };
  ScratchDir dir("html-page");
  fs::path page = dir.path() / "wall.html";
  std::ofstream(page, std::ios::binary) << renderHtml(wall);
  std::string png = screenshot(page, dir.path(), 900, 400);
  ASSERT_FALSE(png.empty());
  PngImage image;
  ASSERT_EQ(decodePng(png, image), "");
  if (std::getenv("MURIVEX_KEEP_SCREENSHOT") != nullptr)
    std::ofstream(std::getenv("MURIVEX_KEEP_SCREENSHOT")) << png;

  // The page's grid: 8 pixels of padding, rows of 20 pixels. The rule on row
  // 2 is 77 box characters that join up: it gives the width of a column.
  int left = -1, right = -1;
  for (int y = 8 + 20; y < 8 + 40; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width; ++x) {
      if (image.pixel(x, y) != kPalette[9]) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0 && last - first > right - left) {
      left = first;
      right = last;
    }
  }
  ASSERT_GE(left, 0) << "no rule on row 2";
  double column = (right - left + 1) / 77.0;
  auto centre = [&](int col, int row) {
    return image.pixel(left + static_cast<int>((col - 0.5) * column), 8 + 20 * (row - 1) + 10);
  };

  auto rows = drawWallPicture(wall);
  int checked = 0;
  for (std::size_t r = 3; r + 2 < rows.size(); r += 2) {  // the painted rows of the entries
    for (int col = 6; col <= kPictureWidth; ++col) {
      const PaintedCell& cell = rows[r][static_cast<std::size_t>(col - 1)];
      uint32_t seen = centre(col, static_cast<int>(r) + 1);
      uint32_t background = kPalette[(cell.attribute >> 4) & 7];
      uint32_t foreground = kPalette[cell.attribute & 0x0F];
      std::string where = "row " + std::to_string(r + 1) + " column " + std::to_string(col);
      if (cell.character == 0xDB) {
        if ((cell.attribute & 0x80) != 0) {
          // Blinking: the screenshot may catch either phase.
          EXPECT_TRUE(seen == foreground || seen == background) << where;
        } else {
          EXPECT_EQ(seen, foreground) << where << std::hex << " seen " << seen;
        }
        ++checked;
      } else if (cell.character == ' ') {
        EXPECT_EQ(seen, background) << where << std::hex << " seen " << seen;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
