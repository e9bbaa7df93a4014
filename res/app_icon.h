#pragma once
// The application icon, drawn in code with the standard library alone: the window's icon and
// the icon files installed for the desktop's menus are both this drawing.

#include <cstdint>
#include <vector>

namespace pelvanto {

// The icon drawn `side` pixels square (a side below 1 is drawn as 1): 8-bit RGBA with
// coverage-weighted edges, rows from the top, side * side * 4 bytes.
std::vector<std::uint8_t> drawAppIcon(int side);

}  // namespace pelvanto
