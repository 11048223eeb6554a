// The closing screen: the flashing farewell and, on a fast line, the sweep of
// a glow across the makers' notice.
#pragma once

#include <cstdint>

extern const uint8_t effectColors[5];
extern int16_t flashPause;
extern int16_t sweepPause;

void flashText(const char* text, int16_t column, int16_t row);
void sweepText(const char* text, int16_t column, int16_t row);
void showClosingScreen();
