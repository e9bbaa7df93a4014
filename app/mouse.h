#pragma once
// Where the mouse points in the box; the drag handlers themselves are CMainDlg's.

#include "sim/pick.h"
#include "sim/world.h"

namespace pelvanto {

// A mouse position in client coordinates, y downwards; signed, since a captured mouse can
// lie outside the client area.
struct Point {
    int x = 0;
    int y = 0;
};

// The box point under a client position: (x - shiftX, clientHeight - y - shiftY), divided by
// the view's scale (window pixels per box pixel); shiftX and shiftY are where the view puts
// box point (0, 0), in window pixels from the lower-left corner.
Vector3 boxPoint(int clientHeight, Point point, double scale = 1.0, double shiftX = 0, double shiftY = 0);

}  // namespace pelvanto
