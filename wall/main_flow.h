// The wall module's entry point: one caller's visit, from the ANSI gate to the
// closing screen. The host calls it as the module's main.
#pragma once

void moduleMain(int argc, char** argv);
