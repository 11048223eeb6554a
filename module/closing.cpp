#include "module/closing.h"

#include <cstring>

#include "host/host.h"
#include "module/screens.h"

namespace wall {

// The flash shows all five in turn; the sweep rests on index 0 and glows through 1 to 4, so the
// first and last must match.
const uint8_t effectColors[5] = {0x08, 0x07, 0x0F, 0x07, 0x08};

namespace {
// The farewell's "1.01" is the closing screen's own, as the activity text's
// is: neither follows the package's version.
const char kFarewell[] = "Thank you for using Murivex v1.01";
// Above this line speed the sweep is worth its bytes.
constexpr int32_t kSweepGate = 96000;
}  // namespace

void flashText(host::HostContext& context, const char* text, int16_t column, int16_t row,
               int16_t flashPause) {
  for (int pass = 0; pass < 5; ++pass) {
    hostGotoXY(context, column, row);
    hostSetColor(context, effectColors[pass]);
    hostPrintf(context, "%s", text);
    hostPause(context, flashPause);
  }
}

void sweepText(host::HostContext& context, const char* text, int16_t column, int16_t row,
               int16_t sweepPause) {
  auto length = static_cast<int>(std::strlen(text));
  hostSetColor(context, effectColors[0]);
  hostGotoXY(context, column, row);
  hostPrintf(context, "%s", text);
  // A text of fewer than three characters has no room for the glow.
  if (length < 3) return;
  // Starting at 3 keeps j from falling below 0: i = 3 writes characters 3, 2, 1 and 0 in 0x07,
  // 0x0F, 0x07 and 0x08.
  for (int i = 3; i < length; ++i) {
    for (int write = 1; write <= 4; ++write) {
      int j = i - (write - 1);
      hostGotoXY(context, static_cast<int16_t>(column + j), row);
      hostSetColor(context, effectColors[write]);
      hostPutChar(context, text[j]);
      hostPause(context, sweepPause);
    }
  }
  // The loop's dark fourth write reaches only index length - 4, so the last three characters are
  // still lit here.
  hostSetColor(context, effectColors[0]);
  hostGotoXY(context, static_cast<int16_t>(column + length - 3), row);
  hostPrintf(context, "%s", text + length - 3);
}

void showClosingScreen(host::HostContext& context) {
  hostPutString(context, "\f");
  flashText(context, kFarewell, 19, 12, kFlashPause);
  if (context.lineSpeed > kSweepGate) sweepText(context, board::makersNotice, 8, 23, kSweepPause);
}

}  // namespace wall
