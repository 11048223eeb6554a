// The HTML page opened in a real browser: headless Chromium takes a
// screenshot, and the pixels under chosen cells are the template colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export_fixture.h"
#include "exports/exports.h"
#include "png_image.h"
#include "term/cp437.h"
#include "testing/child_process.h"
#include "testing/record_images.h"
#include "testing/scratch_dir.h"

extern char** environ;

namespace exports {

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

// Runs Chromium headless on the page at a window of width x height, with
// the extra arguments; its standard output lands in work/chromium.out.
bool runChromium(const fs::path& page, const fs::path& work, int width, int height,
                 const std::vector<std::string>& extra) {
  std::string chromium = findChromium();
  if (chromium.empty()) {
    ADD_FAILURE()
        << "no chromium on PATH (scripts/setup installs it; MURIVEX_CHROMIUM names another)";
    return false;
  }
  fs::remove_all(work / "profile");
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
      "--window-size=" + std::to_string(width) + "," + std::to_string(height)};
  args.insert(args.end(), extra.begin(), extra.end());
  if (::geteuid() == 0) args.push_back("--no-sandbox");  // Chromium's sandbox refuses root
  args.push_back("file://" + page.string());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (work / "chromium.out").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (work / "chromium.log").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, chromium.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << chromium;
    return false;
  }
  auto status = awaitEnd(pid, 60000, [](int ms) {
    ::usleep(static_cast<useconds_t>(ms) * 1000);
    return true;
  });
  if (!status) {
    killAndReap(pid);
    ADD_FAILURE() << "chromium did not finish";
    return false;
  }
  EXPECT_EQ(*status, 0) << readFile(work / "chromium.log");
  return *status == 0;
}

// Runs Chromium headless on the page and returns the screenshot's bytes.
std::string screenshot(const fs::path& page, const fs::path& work, int width, int height) {
  fs::path shot = work / "shot.png";
  if (!runChromium(page, work, width, height, {"--screenshot=" + shot.string()})) return {};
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
  EXPECT_NE(html.find("@keyframes murivex-blink"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"ff b1\">"), std::string::npos);
}

// A fragment is one element a board's page can hold: no document of its
// own, and every rule of its style sheet reaches only inside it.
TEST(HtmlPage, FragmentIsOneDivWhoseRulesReachOnlyInsideIt) {
  std::string fragment = renderHtmlFragment(sampleWall());
  EXPECT_EQ(fragment.rfind("<div class=\"murivex-wall\">\n<style>\n", 0), 0u);
  EXPECT_EQ(fragment.substr(fragment.size() - 7), "</div>\n");
  for (const char* document : {"<html", "<head", "<body", "<!DOCTYPE", "<script"})
    EXPECT_EQ(fragment.find(document), std::string::npos) << document;
  std::size_t from = fragment.find("<style>\n") + 8;
  std::istringstream sheet(fragment.substr(from, fragment.find("</style>") - from));
  int rules = 0;
  for (std::string rule; std::getline(sheet, rule); ++rules) {
    bool scoped =
        rule.rfind(".murivex-wall", 0) == 0 || rule.rfind("@keyframes murivex-", 0) == 0 ||
        (rule.rfind("@media ", 0) == 0 && rule.find("{.murivex-wall ") != std::string::npos);
    EXPECT_TRUE(scoped) << rule;
  }
  EXPECT_GT(rules, 20);
  // The page is the same wall in a document of its own.
  EXPECT_NE(renderHtml(sampleWall()).find(fragment.substr(fragment.find("<div class=\"w\">"))),
            std::string::npos);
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
  // 2 is 77 box characters that join up, in the page's readable light blue:
  // it gives the width of a column.
  int left = -1, right = -1;
  for (int y = 8 + 20; y < 8 + 40; ++y) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width; ++x) {
      if (image.pixel(x, y) != 0x6262ff) continue;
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
      const templates::PaintedCell& cell = rows[r][static_cast<std::size_t>(col - 1)];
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

// Read from the page laid out in the browser, by a script added for the
// test (the export itself has none): the page's and the wall's scroll and
// client widths, each row's height and text, any row text outside the window,
// and each run's computed colour on the background that shows behind it.
const char kProbe[] = R"(<script>
(function () {
  var out = [], d = document.documentElement;
  var wall = document.querySelector('.murivex-wall, pre.wall');
  out.push('W ' + d.scrollWidth + ' ' + d.clientWidth + ' ' + wall.scrollWidth + ' ' +
           wall.clientWidth);
  function rgb(c) { return c.match(/[\d.]+/g).slice(0, 3).join(' '); }
  function behind(e) {
    for (; e; e = e.parentElement) {
      var m = getComputedStyle(e).backgroundColor.match(/[\d.]+/g);
      if (m.length < 4 || +m[3] > 0) return m.slice(0, 3).join(' ');
    }
    return '255 255 255';
  }
  wall.querySelectorAll('.w > div').forEach(function (row, r) {
    out.push('R ' + r + ' ' + row.offsetHeight + ' ' + encodeURIComponent(row.textContent));
    var range = document.createRange();
    range.selectNodeContents(row);
    if (!row.classList.contains('x')) {
      Array.prototype.forEach.call(range.getClientRects(), function (b) {
        if (b.width > 0 && (b.left < -0.5 || b.right > d.clientWidth + 0.5))
          out.push('O ' + r + ' ' + b.left + ' ' + b.right);
      });
    }
    row.querySelectorAll('span:not(.i)').forEach(function (span) {
      out.push('S ' + r + ' ' + rgb(getComputedStyle(span).color) + ' ' + behind(span));
    });
  });
  var p = document.createElement('pre');
  p.id = 'probe';
  p.textContent = '\n' + out.join('\n') + '\n';
  document.body.appendChild(p);
})();
</script>
)";

struct Layout {
  int pageScroll = -1, pageClient = -1, wallScroll = -1, wallClient = -1;
  std::vector<int> rowHeight;
  std::vector<std::string> rowText;
  std::vector<std::string> outside;
  struct Run {
    std::size_t row;
    double colour[3];
    double background[3];
  };
  std::vector<Run> runs;
};

std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

Layout layoutAt(const std::string& html, const fs::path& work, int width) {
  Layout layout;
  fs::path page = work / "probe.html";
  std::string probed = html;
  probed.insert(probed.rfind("</body>"), kProbe);
  std::ofstream(page, std::ios::binary) << probed;
  if (!runChromium(page, work, width, 800, {"--dump-dom"})) return layout;
  std::string dom = readFile(work / "chromium.out");
  std::size_t from = dom.find("<pre id=\"probe\">");
  std::size_t to = dom.find("</pre>", from);
  if (from == std::string::npos || to == std::string::npos) {
    ADD_FAILURE() << "the probe gave nothing: " << readFile(work / "chromium.log");
    return layout;
  }
  std::istringstream lines(dom.substr(from, to - from));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "W") {
      fields >> layout.pageScroll >> layout.pageClient >> layout.wallScroll >> layout.wallClient;
    } else if (kind == "R") {
      std::size_t row;
      int height;
      std::string text;
      fields >> row >> height >> text;
      layout.rowHeight.push_back(height);
      layout.rowText.push_back(percentDecoded(text));
    } else if (kind == "O") {
      layout.outside.push_back(line);
    } else if (kind == "S") {
      Layout::Run run{};
      fields >> run.row >> run.colour[0] >> run.colour[1] >> run.colour[2] >> run.background[0] >>
          run.background[1] >> run.background[2];
      layout.runs.push_back(run);
    }
  }
  return layout;
}

// WCAG's contrast ratio of two sRGB colours given as 0-255.
double contrast(const double a[3], const double b[3]) {
  auto luminance = [](const double c[3]) {
    double weights[3] = {0.2126, 0.7152, 0.0722}, sum = 0;
    for (int i = 0; i < 3; ++i) {
      double v = c[i] / 255.0;
      v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      sum += weights[i] * v;
    }
    return sum;
  };
  double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

std::string trimmed(const std::string& text) {
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string::npos) return {};
  return text.substr(from, text.find_last_not_of(' ') - from + 1);
}

// A row of the picture as its text reads, CP437 as Unicode.
std::string textOfRow(const PictureRow& row) {
  std::string text;
  for (const templates::PaintedCell& cell : row)
    term::appendUtf8(text, term::cp437ToUnicode(cell.character));
  return trimmed(text);
}

// A board's own page, white and in its own font, with the fragment inside a
// column narrower than the window.
std::string boardPageWith(const std::string& fragment) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>The Rusty Modem BBS</title>\n"
         "<style>body{margin:0;background:#fff;color:#333;font:18px serif}"
         "main{margin:0 12px}span{color:#f0f}</style>\n</head>\n<body>\n"
         "<h1>The Rusty Modem BBS</h1>\n<main>\n" +
         fragment + "</main>\n</body>\n</html>\n";
}

TEST(HtmlPage, FitsEveryWidthAndTheWallsOwnRowsReadWell) {
  WallView wall = sampleWall();
  wall.entries.push_back(makeEntry(std::string(70, '\xDB'), std::string(35, 'W'), 1760000000, 2));
  std::vector<board::RowRole> roles;
  std::vector<PictureRow> rows = drawWallPicture(wall, &roles);
  ScratchDir dir("html-layout");
  struct Form {
    const char* name;
    std::string html;
  };
  for (const Form& form : {Form{"page", renderHtml(wall)},
                           Form{"fragment", boardPageWith(renderHtmlFragment(wall))}}) {
    for (int width : {320, 400, 1024}) {
      std::string where = std::string(form.name) + " at " + std::to_string(width) + " px";
      Layout layout = layoutAt(form.html, dir.path(), width);
      EXPECT_LE(layout.pageScroll, layout.pageClient) << where;
      EXPECT_LE(layout.wallScroll, layout.wallClient) << where;
      EXPECT_GT(layout.pageClient, 0) << where;
      EXPECT_EQ(layout.outside, std::vector<std::string>{}) << where;
      ASSERT_EQ(layout.rowText.size(), rows.size()) << where;
      for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(trimmed(layout.rowText[r]), textOfRow(rows[r])) << where << ", row " << r + 1;
        // Where the page is wide enough, every row is one line of 20 px, as
        // on the 80-column screen.
        if (width == 1024) {
          EXPECT_EQ(layout.rowHeight[r], 20) << where << ", row " << r + 1;
        }
      }
      int wallsOwn = 0;
      for (const Layout::Run& run : layout.runs) {
        if (roles[run.row] == board::RowRole::kLine) continue;  // the caller's colours
        EXPECT_GE(contrast(run.colour, run.background), 4.5)
            << where << ", row " << run.row + 1 << ": " << run.colour[0] << " " << run.colour[1]
            << " " << run.colour[2] << " on " << run.background[0] << " " << run.background[1]
            << " " << run.background[2];
        ++wallsOwn;
      }
      EXPECT_GE(wallsOwn, 3 + 6) << where;  // the title's runs, the rules, the author rows
    }
  }
}

}  // namespace

}  // namespace exports
