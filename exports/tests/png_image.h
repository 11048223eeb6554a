// A PNG file as RGB pixels: the 8-bit RGB and RGBA, non-interlaced images a
// browser's screenshot is, decoded with zlib. For tests that look at a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exports {

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;             // width * height * 3, rows top to bottom
  uint32_t pixel(int x, int y) const {  // 0xRRGGBB
    std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)) *
                     3;
    return static_cast<uint32_t>(rgb[at]) << 16 | static_cast<uint32_t>(rgb[at + 1]) << 8 |
           rgb[at + 2];
  }
};

// Empty error on success; else what is wrong with the file.
std::string decodePng(const std::string& bytes, PngImage& image);

}  // namespace exports
