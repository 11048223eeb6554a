/*
 * Paces output in slices: lineFree_ notes when the line will have carried what was sent, and the
 * next slice, in this call or a later one, waits for that moment.
 */
#include "door/line_pacer.h"

#include <algorithm>

namespace door {

bool LinePacer::send(std::string_view bytes, Clock& clock,
                     const std::function<bool(std::string_view)>& write) {
  if (bitsPerSecond_ <= 0) return write(bytes);
  std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>(bitsPerSecond_) / 1000);
  for (std::size_t at = 0; at < bytes.size(); at += slice) {
    std::string_view part = bytes.substr(at, slice);
    Micros now = clock.now();
    if (lineFree_ > now && !clock.waitUntil(lineFree_)) return false;
    if (!write(part)) return false;
    // At 9600 bits per second a 9-byte slice adds 9375 microseconds.
    lineFree_ =
        std::max(lineFree_, now) + static_cast<Micros>(part.size()) * 10'000'000LL / bitsPerSecond_;
  }
  return true;
}

}  // namespace door
