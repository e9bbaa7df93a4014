// The window's view of the box: 1:1, or the box fitted to the window, times the wheel's zoom
// about the pointer, moved by the right button; Home takes it back. The mouse picks and drags
// through the same view, so bodies are taken where they show at any zoom.

#include <algorithm>
#include <cmath>

#include "app/main_dlg.h"
#include "config/constants.h"
#include "render/gl_setup.h"

namespace pelvanto {

namespace {

constexpr double zoomStep = 1.25;
constexpr double smallestZoom = 1.0 / 64;
constexpr double largestZoom = 64;

}  // namespace

void CMainDlg::applyProjection(int cx, int cy) {
    double fit = 1;
    // Scaled down only, aspect kept; a box that fits stays 1:1.
    if (panel.fitBox && cx > 0 && cy > 0 && constants._W > 0 && constants._H > 0)
        fit = std::min({1.0, cx / constants._W, cy / constants._H});
    viewScale = fit * zoom;
    setProjection(cx, cy, viewScale, shiftX, shiftY);
}

void CMainDlg::resetView() {
    zoom = 1;
    shiftX = 0;
    shiftY = 0;
    const platform::Rect client = platform::clientRect(window());
    if (glContext) applyProjection(client.width(), client.height());
    OnPaint();
}

void CMainDlg::OnMouseWheel(unsigned, Point point, int steps) {
    const platform::Rect client = platform::clientRect(window());
    if (!glContext || client.height() <= 0) return Default();
    const double next = std::clamp(zoom * std::pow(zoomStep, steps), smallestZoom, largestZoom);
    // The box point under the pointer stays under it.
    const Vector3 under = boxPoint(client.height(), point, viewScale, shiftX, shiftY);
    zoom = next;
    applyProjection(client.width(), client.height());
    shiftX = point.x - under.x * viewScale;
    shiftY = (client.height() - point.y) - under.y * viewScale;
    applyProjection(client.width(), client.height());
    OnPaint();
    Default();
}

void CMainDlg::OnRButtonDown(unsigned, Point point) {
    panning = true;
    panFrom = point;
    // The pan goes on outside the window while the button is held.
    platform::setCapture(window());
    Default();
}

void CMainDlg::OnRButtonUp(unsigned, Point) {
    panning = false;
    platform::releaseCapture(window());
    Default();
}

void CMainDlg::panTo(Point point) {
    shiftX += point.x - panFrom.x;
    // Window rows grow downwards, the box's y upwards.
    shiftY -= point.y - panFrom.y;
    panFrom = point;
    const platform::Rect client = platform::clientRect(window());
    if (glContext) applyProjection(client.width(), client.height());
    // Paused, nothing else would draw the moved view.
    if (paused) OnPaint();
}

}  // namespace pelvanto
