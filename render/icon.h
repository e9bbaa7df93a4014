#pragma once
// The minimised window's picture: the application icon drawn into the window's GL surface.

#include "platform/window.h"

namespace pelvanto {

// Draws the icon's image of systemMetric(IconWidth) pixels with its top-left corner at (x, y)
// of the client area; clipped to it, so nothing shows in an empty one. Marks the paint cycle
// as drawn, so that endPaint presents it.
void drawIcon(platform::PaintCycle& paint, int x, int y, const platform::Icon& icon);

}  // namespace pelvanto
