// The wall module's entry point: one caller's visit, from the ANSI gate to the
// closing screen. The host calls it as the module's main.
#pragma once

#include "host/host.h"

namespace wall {

// What a visit may be told besides its arguments; the defaults are the
// module's own.
struct VisitSettings {
  // How long a change waits for another node's change to finish.
  int lockWaitMilliseconds = 3000;
};

void moduleMain(host::HostContext& context, int argc, char** argv);
// The same visit with other settings (a test's shorter lock wait).
void moduleMainWith(host::HostContext& context, int argc, char** argv,
                    const VisitSettings& settings);

}  // namespace wall
