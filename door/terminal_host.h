// The terminal host: one visit of a caller, as a BBS door or at the local
// terminal.
//
// A BBS starts the program with a drop file that describes its caller and
// hands it the caller on standard input and output or as a telnet socket (see
// door_setup.h and transport.h); without a drop file the caller is the local
// sysop at this terminal. The host speaks ANSI to the caller (raw keys in,
// cursor addressing and SGR colours out), in CP437 or UTF-8 as the terminal
// wants, ends the visit the way leaving does when the caller hangs up, sits
// idle too long or runs out of time, and gives the terminal back as it found
// it however the visit ends.
#pragma once

using ModuleMain = void (*)(int argc, char** argv);

// Runs one visit: reads the host settings from the front of argv, finds the
// caller (drop file, environment or the local sysop), fills the host data,
// installs the terminal host, calls moduleMain with the module's own
// arguments, restores the terminal. Returns the process exit status: 0; 1 when
// the drop file is missing, unreadable or wrong (nothing of the module has
// run); 2 for a bad host setting.
//
// Host settings (leading --name=value arguments; a lone "--" ends them and is
// dropped): --user, --charset=utf8|cp437, --speed, --log, --logdir, --dropfile,
// --name-from=alias|real, --io=auto|stdio|telnet, --idle, --node, --throttle.
// See host_settings.h and README.md.
int runTerminalHost(int argc, char** argv, ModuleMain moduleMain);
