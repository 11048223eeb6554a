// The closing screen: the flashing farewell and, on a fast line, the sweep of
// a glow across the makers' notice.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace wall {

extern const uint8_t effectColors[5];

// The pause after each step of an effect, in milliseconds.
inline constexpr int16_t kFlashPause = 145;
inline constexpr int16_t kSweepPause = 5;

// Writes text five times at column, row, in each of the effect's colours,
// pausing flashPause after each.
void flashText(host::HostContext& context, const char* text, int16_t column, int16_t row,
               int16_t flashPause);
// A glow moving across text, pausing sweepPause after each step.
void sweepText(host::HostContext& context, const char* text, int16_t column, int16_t row,
               int16_t sweepPause);
void showClosingScreen(host::HostContext& context);

}  // namespace wall
