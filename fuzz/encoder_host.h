// A host that sends everything through the terminal host's encoder into a
// buffer, so a harness can check every byte a terminal would get. It has no
// caller: a wait finds the caller gone.
#pragma once

#include <string>

#include "door/screen_host.h"

class EncoderHost : public door::ScreenHost {
 public:
  explicit EncoderHost(bool utf8) : ScreenHost(utf8) {}
  char waitKey(const char*) override { throw host::HostCallerGone{}; }
  void input(char*, uint16_t, int) override { throw host::HostCallerGone{}; }
  void log(int, const char*) override {}
  void pause(int32_t) override {}
  int exit() override { throw host::HostCallerGone{}; }

  std::string& bytes() { return screen().pending(); }
};
