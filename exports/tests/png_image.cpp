/*
 * Turns the bytes of a PNG file into packed RGB rows. decodePng walks the chunks, takes size and
 * channel count from the header and joins the image data, then inflates it in one go and undoes
 * each row's filter. Filters refer to the row above, so rows must be decoded from top to bottom.
 * The first fault ends the work with its message, and the image may by then be partly filled.
 */
#include "png_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace exports {

namespace {

uint32_t bigEndian(const std::string& b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8 |
         static_cast<uint8_t>(b[at + 3]);
}

// Picks whichever neighbour is nearest to a + b - c; ties go to a, then b, as PNG requires. For a
// = 10, b = 20, c = 10 the estimate is 20, so b is returned.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::string decodePng(const std::string& bytes, PngImage& image) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return "not a PNG file";
  std::string idat;
  int channels = 0;
  // A chunk has 12 bytes around its data: length, type and CRC, 4 each. A 13-byte header at offset
  // 8 puts the next chunk at 33.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    uint32_t length = bigEndian(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (at + 12 + length > bytes.size()) return "a chunk runs past the end";
    std::size_t data = at + 8;
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(bytes, data));
      image.height = static_cast<int>(bigEndian(bytes, data + 4));
      int depth = static_cast<uint8_t>(bytes[data + 8]);
      int colour = static_cast<uint8_t>(bytes[data + 9]);
      int interlace = static_cast<uint8_t>(bytes[data + 12]);
      if (depth != 8 || (colour != 2 && colour != 6) || interlace != 0)
        return "an image of a kind not read here";
      channels = colour == 2 ? 3 : 4;
    } else if (type == "IDAT") {
      // The chunks are pieces of one zlib stream and may be cut anywhere, so they are joined
      // before inflating.
      idat += bytes.substr(data, length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (channels == 0 || image.width <= 0 || image.height <= 0) return "no image header";
  std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  // Each row is led by one filter byte: an RGB image 2 pixels wide has a stride of 6 and takes 7
  // bytes a row.
  std::vector<uint8_t> raw((stride + 1) * static_cast<std::size_t>(image.height));
  uLongf rawSize = raw.size();
  // rawSize goes in as the room available and comes back as the bytes written, so data that is too
  // short is refused as well.
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.data()), idat.size()) !=
          Z_OK ||
      rawSize != raw.size()) {
    return "the image data does not inflate to its size";
  }
  // The row above the first one counts as zeros.
  std::vector<uint8_t> previous(stride, 0), current(stride);
  image.rgb.clear();
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    int filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      int x = line[1 + i];
      // The left neighbour is the same channel one pixel back, or 0 in the first pixel.
      int a = i >= static_cast<std::size_t>(channels)
                  ? current[i - static_cast<std::size_t>(channels)]
                  : 0;
      int b = previous[i];
      int c = i >= static_cast<std::size_t>(channels)
                  ? previous[i - static_cast<std::size_t>(channels)]
                  : 0;
      switch (filter) {
        case 0:
          break;
        case 1:
          x += a;
          break;
        case 2:
          x += b;
          break;
        case 3:
          x += (a + b) / 2;
          break;
        case 4:
          x += paeth(a, b, c);
          break;
        default:
          return "an unknown filter";
      }
      // Sums wrap modulo 256: 250 + 10 is stored as 4.
      current[i] = static_cast<uint8_t>(x);
    }
    // A fourth channel, alpha, is dropped.
    for (int px = 0; px < image.width; ++px) {
      for (int k = 0; k < 3; ++k)
        image.rgb.push_back(current[static_cast<std::size_t>(px * channels + k)]);
    }
    // The finished row becomes the row above. The old buffer needs no clearing, since each byte is
    // written before it is read as a left neighbour.
    previous.swap(current);
  }
  return {};
}

}  // namespace exports
