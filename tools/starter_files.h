// The files a new board starts with, as `murivex init` writes them and the
// package installs them in /usr/share/murivex: the demo board's templates
// (made by coloredit from demo-templates.keys when the system is built) and
// the sample settings file WALL.CFG, every setting commented out.
#pragma once

#include <string_view>

std::string_view starterTemplates();  // <module>.DEF: whole 52-byte template records
std::string_view starterSettings();   // <module>.CFG
