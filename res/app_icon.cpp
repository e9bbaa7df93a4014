// The application icon, drawn in code: a sagging chain of three nodes and a ball in the
// corner of a box, in the colours of the running program. Needs no window system, so the
// window's icon and the installed icon files come from this one drawing.

#include "res/app_icon.h"

#include <algorithm>
#include <cmath>

namespace pelvanto {

namespace {

struct Colour {
    double r, g, b, a;
};

struct Disk {
    double x, y, radius;
    Colour fill;
};

constexpr Colour background{51, 0, 51, 255};
constexpr Colour wall{255, 255, 0, 255};
constexpr Colour link{0, 255, 255, 255};
constexpr Colour rim{255, 0, 0, 255};
constexpr Colour clear{0, 0, 0, 0};

// In units of the icon's side, y downwards; nodes 1, 13 and 25 of a chain by their colours.
constexpr Disk nodes[] = {
    {0.20, 0.30, 0.10, {255, 10, 247, 255}},
    {0.40, 0.50, 0.10, {255, 130, 151, 255}},
    {0.62, 0.52, 0.10, {255, 250, 55, 255}},
};
constexpr Disk ball{0.66, 0.78, 0.15, {0, 255, 0, 255}};

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The colour at one point of the icon, painted back to front.
Colour sample(double x, double y, double pixel) {
    const double corner = 0.12;
    const double cx = std::clamp(x, corner, 1 - corner);
    const double cy = std::clamp(y, corner, 1 - corner);
    if (std::hypot(x - cx, y - cy) > corner) return clear;
    const double line = std::max(pixel, 0.05);
    Colour c = background;
    if (std::fabs(x - 0.88) < line / 2 && y > 0.1) c = wall;
    if (std::fabs(y - 0.12) < line / 2 && x < 0.88 + line / 2) c = wall;
    for (int i = 1; i < 3; ++i) {
        const Disk& a = nodes[i - 1];
        const Disk& b = nodes[i];
        if (distanceToSegment(x, y, a.x, a.y, b.x, b.y) < line / 2) c = link;
    }
    auto paintDisk = [&](const Disk& d) {
        const double r = std::hypot(x - d.x, y - d.y);
        if (r < d.radius - pixel) c = d.fill;
        else if (r < d.radius) c = rim;
    };
    for (const Disk& d : nodes) paintDisk(d);
    paintDisk(ball);
    return c;
}

}  // namespace

std::vector<std::uint8_t> drawAppIcon(int side) {
    const int size = std::max(side, 1);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const double pixel = 1.0 / size;
    // Four by four samples a pixel smooth the edges.
    constexpr int grid = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    const Colour c = sample((px + (sx + 0.5) / grid) * pixel, (py + (sy + 0.5) / grid) * pixel, pixel);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            // Colour weighted by coverage, so edges blend into whatever lies behind the icon.
            out[0] = static_cast<std::uint8_t>(a > 0 ? std::lround(r / a) : 0);
            out[1] = static_cast<std::uint8_t>(a > 0 ? std::lround(g / a) : 0);
            out[2] = static_cast<std::uint8_t>(a > 0 ? std::lround(b / a) : 0);
            out[3] = static_cast<std::uint8_t>(std::lround(a / (grid * grid)));
        }
    }
    return rgba;
}

}  // namespace pelvanto
