// wallmodule: the wall as a door for the caller at this process's terminal.
#include "door/terminal_host.h"
#include "wall/main_flow.h"

int main(int argc, char** argv) {
  return runTerminalHost(argc, argv, moduleMain);
}
