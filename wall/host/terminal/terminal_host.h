// The terminal host: one visit of the local caller at this process's terminal.
//
// The host speaks ANSI to the terminal (raw keys in, cursor addressing and SGR
// colours out), in UTF-8 or CP437 as the terminal wants, and gives the
// terminal back as it found it however the visit ends.
#pragma once

using ModuleMain = void (*)(int argc, char** argv);

// Runs one visit for the local caller at this process's terminal: reads the host
// settings from the front of argv, fills the host data, installs the terminal
// host, calls moduleMain with the module's own arguments, restores the terminal.
// Returns the process exit status (0; 2 for a bad host setting).
//
// Host settings: leading arguments --user=NAME, --charset=utf8|cp437,
// --speed=BITS_PER_SECOND, --log=PATH; a lone "--" ends them and is dropped.
int runTerminalHost(int argc, char** argv, ModuleMain moduleMain);
