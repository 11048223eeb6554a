// The seven host colours that the codes 0x01-0x07 in hostPrintf output select.
//
// Every host applies this one table, so a screen looks the same on the
// terminal and on the virtual screen. The module uses code 1 for its rules,
// the version and the empty-wall message, 3 for names and keys, 4 for the
// menu's labels and 7 for brackets and prompts; the palette keeps the rules
// quiet and the keys bright.
#pragma once

#include <cstdint>

namespace templates {

inline constexpr uint8_t kHostColorAttributes[8] = {
    0x07,  // (no code 0: 0x00 ends a string)
    0x09,  // 1: light blue  - rules, version, "Nothing on the wall!"
    0x0A,  // 2: light green
    0x0E,  // 3: yellow      - the name, key letters
    0x03,  // 4: cyan        - menu labels
    0x0D,  // 5: light magenta
    0x0C,  // 6: light red
    0x0F,  // 7: white       - brackets, prompts
};

inline bool isHostColorCode(uint8_t byte) {
  return byte >= 0x01 && byte <= 0x07;
}

}  // namespace templates
