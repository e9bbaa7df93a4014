#pragma once
// Disks crowded where a cut or a reordering of the drawing would show: at the edges and
// corners of an area, around it with radii larger than it, and piled up along its floor.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "tests/render/gl_window.h"

namespace pelvanto {

// Disks of several radii just inside, on and just outside every edge and corner of a
// width x height area, a fraction of a pixel apart, so that a cut too tight loses a pixel.
// `beyond`: how far past a disk's radius the crowd reaches, in box pixels.
inline std::vector<Body> crowdAtEdges(double width, double height, double beyond) {
    std::vector<Body> disks;
    const double radii[] = {0.6, 4, 15.25, -9};  // a negative radius draws like its size
    for (const double radius : radii) {
        const double r = std::fabs(radius);
        for (double o = -r - beyond; o <= r + beyond; o += beyond / 5) {
            const double lo = -o, hiX = width + o, hiY = height + o;
            for (const double along : {0.35, 0.5, 0.8}) {
                disks.push_back(ballAt(lo, height * along, radius));
                disks.push_back(ballAt(hiX, height * along, radius));
                disks.push_back(ballAt(width * along, lo, radius));
                disks.push_back(ballAt(width * along, hiY, radius));
            }
            disks.push_back(ballAt(lo, lo, radius));
            disks.push_back(ballAt(hiX, lo, radius));
            disks.push_back(ballAt(lo, hiY, radius));
            disks.push_back(ballAt(hiX, hiY, radius));
        }
    }
    return disks;
}

// Disks far wider than the area, centred outside it, their rims passing just inside or just
// outside its edges or covering it whole.
inline std::vector<Body> giantsAround(double width, double height) {
    std::vector<Body> disks;
    for (const double r : {1000.0, 1.0e5}) {
        for (const double gap : {-1.5, -0.5, 0.3, 1.2, 2.5}) {
            disks.push_back(ballAt(-r - gap, height / 2, r));
            disks.push_back(ballAt(width + r + gap, height / 3, r));
            disks.push_back(ballAt(width / 2, -r - gap, r));
            disks.push_back(ballAt(width / 3, height + r + gap, r));
        }
    }
    disks.push_back(ballAt(width / 2, height / 2, 5 * (width + height)));  // covers everything
    return disks;
}

// A settled heap `rows` deep along the floor of a `width`-wide area and past its sides: disks
// of radius `radius` packed in touching rows, shaken by up to a fifth of the radius so that
// neighbours overlap or leave gaps, a few larger ones on top, all in a shuffled order.
inline std::vector<Body> pileOnTheFloor(double width, double radius, int rows, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> shake(-radius / 5, radius / 5);
    std::vector<Body> disks;
    const double rise = radius * std::sqrt(3.0);
    for (int row = 0; row < rows; ++row)
        for (double x = -3 * radius + (row % 2) * radius; x < width + 3 * radius; x += 2 * radius)
            disks.push_back(ballAt(x + shake(random), radius + row * rise + shake(random), radius));
    for (double x = 0; x < width; x += 37 * radius)
        disks.push_back(ballAt(x + shake(random), radius * (2 * rows + 3), 3 * radius + shake(random)));
    std::shuffle(disks.begin(), disks.end(), random);
    return disks;
}

}  // namespace pelvanto
