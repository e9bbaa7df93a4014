// The overlays over the world: lines in immediate mode, each skipped where it cannot touch the
// visible area, as the disks are. They change the current colour alone, and put back the red
// that the frame's last disk leaves; smoothing and widths stay as the world left them.

#include "render/overlays.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "sim/blow_up.h"
#include "sim/pair_law.h"

namespace pelvanto {

namespace {

// Arrow lengths in mean radii: a typical speed, and the largest force drawn.
constexpr double typicalArrowRadii = 3;
constexpr double largestForceRadii = 4;
// The arrowhead: its sides' length as a share of the arrow, at most this many box pixels.
constexpr double headShare = 0.3;
constexpr double headMost = 6;

bool finite2(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// False only when no pixel of the segment can lie inside the area.
bool segmentCanTouch(double x0, double y0, double x1, double y1, const VisibleArea& area) {
    const double b = area.bleed;
    return !(std::max(x0, x1) + b < area.left || std::min(x0, x1) - b > area.left + area.width ||
             std::max(y0, y1) + b < area.bottom || std::min(y0, y1) - b > area.bottom + area.height);
}

// The shaft and the two sides of the head, as line vertices inside glBegin(GL_LINES).
void addArrow(double x, double y, double dx, double dy, const VisibleArea& area) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || !std::isfinite(len) || !segmentCanTouch(x, y, x + dx, y + dy, area)) return;
    const double tipX = x + dx, tipY = y + dy;
    const double head = std::min(headShare * len, headMost);
    const double ux = dx / len, uy = dy / len;
    // 30 degrees off the shaft on either side: cos 30 back, sin 30 across.
    const double back = head * 0.8660254037844386, across = head * 0.5;
    glVertex2d(x, y);
    glVertex2d(tipX, tipY);
    glVertex2d(tipX, tipY);
    glVertex2d(tipX - back * ux - across * uy, tipY - back * uy + across * ux);
    glVertex2d(tipX, tipY);
    glVertex2d(tipX - back * ux + across * uy, tipY - back * uy - across * ux);
}

double meanRadius(const World& world) {
    double sum = 0;
    std::size_t n = 0;
    for (const Body* b : world.bodies)
        if (std::isfinite(b->radius)) {
            sum += std::fabs(b->radius);
            ++n;
        }
    return n ? sum / double(n) : 0;
}

void drawVelocities(const World& world, const VisibleArea& area) {
    const double seconds = velocityArrowSeconds(world);
    if (!(seconds > 0)) return;
    glColor3ub(255, 255, 255);
    glBegin(GL_LINES);
    for (const Body* b : world.bodies) addArrow(b->pos.x, b->pos.y, b->vel.x * seconds, b->vel.y * seconds, area);
    glEnd();
}

// The bodies that touch `held`, by the pair law's own overlap test.
template <typename F>
void eachTouching(const World& world, const Body& held, F f) {
    for (const Body* b : world.bodies) {
        if (b == &held) continue;
        const double s = held.radius + b->radius;
        const double ex = b->pos.x - held.pos.x, ey = b->pos.y - held.pos.y;
        if (s * s > ex * ex + ey * ey) f(*b);
    }
}

void drawForces(const World& world, const VisibleArea& area) {
    const Body* held = world.dragged;
    const double scale = forceArrowScale(world);
    if (!held || !(scale > 0)) return;
    // The total force of the last substep on the held body and on each body it touches.
    glColor3ub(255, 160, 0);
    glBegin(GL_LINES);
    addArrow(held->pos.x, held->pos.y, held->force.x * scale, held->force.y * scale, area);
    eachTouching(world, *held, [&](const Body& b) {
        addArrow(b.pos.x, b.pos.y, b.force.x * scale, b.force.y * scale, area);
    });
    glEnd();
    // Each contact's push on the held body, from the point where the two rims meet.
    const ContactLaw law = contactLawOf();
    glColor3ub(255, 0, 255);
    glBegin(GL_LINES);
    eachTouching(world, *held, [&](const Body& b) {
        PairContact c;
        if (!computePairContact(*held, b, law, c)) return;
        const double dx = b.pos.x - held->pos.x, dy = b.pos.y - held->pos.y;
        const double at = held->radius / (held->radius + b.radius);
        addArrow(held->pos.x + dx * at, held->pos.y + dy * at, (c.penalty.x + c.frictionX) * scale,
                 (c.penalty.y + c.frictionY) * scale, area);
    });
    glEnd();
}

// The trails' segments as pairs of x, y, kept from frame to frame: one glDrawArrays for all
// of a colour, since Mesa takes a vertex array many times faster than glVertex calls.
std::vector<double>& trailSegments() {
    static std::vector<double> segments;
    return segments;
}

// Adds one trail, oldest to newest, from a ring of trailTicks places whose newest is at
// `newest`. Places closer than half a window pixel to the last one kept are left out: a ball
// at rest in a pile adds nothing, and a slow one few segments. A trail that cannot touch the
// area is taken back out.
void addTrail(const Vector3* ring, int newest, int count, const VisibleArea& area, std::vector<double>& out) {
    if (count < 2) return;
    // diskBleed is 2 window pixels: a quarter of it is half a pixel.
    const double step = area.bleed / 4;
    const std::size_t start = out.size();
    // The oldest place, then the ring in order from it: two runs, no division per place.
    const int oldest = (newest - (count - 1) + trailTicks) % trailTicks;
    double lastX = ring[oldest].x, lastY = ring[oldest].y;
    double loX = lastX, hiX = lastX, loY = lastY, hiY = lastY;
    bool finite = finite2(lastX, lastY);
    for (int k = 1; k < count; ++k) {
        int at = oldest + k;
        if (at >= trailTicks) at -= trailTicks;
        const double x = ring[at].x, y = ring[at].y;
        if (k < count - 1 && std::fabs(x - lastX) < step && std::fabs(y - lastY) < step) continue;
        finite = finite && finite2(x, y);
        out.insert(out.end(), {lastX, lastY, x, y});
        loX = std::min(loX, x), hiX = std::max(hiX, x), loY = std::min(loY, y), hiY = std::max(hiY, y);
        lastX = x;
        lastY = y;
    }
    const bool tiny = hiX - loX < step && hiY - loY < step;
    if (!finite || tiny || !segmentCanTouch(loX, loY, hiX, hiY, area)) out.resize(start);
}

// Draws the segments and empties the list, leaving the vertex array as it found it.
void drawSegments(std::vector<double>& segments) {
    if (segments.empty()) return;
    const GLboolean wasEnabled = glIsEnabled(GL_VERTEX_ARRAY);
    if (!wasEnabled) glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_DOUBLE, 0, segments.data());
    glDrawArrays(GL_LINES, 0, GLsizei(segments.size() / 2));
    if (!wasEnabled) glDisableClientState(GL_VERTEX_ARRAY);
    segments.clear();
}

void drawTrails(const TrailHistory& trails, const VisibleArea& area) {
    const int newest = (trails.next - 1 + trailTicks) % trailTicks;
    // Thousands of short smoothed lines cost Mesa far more than plain ones; a world without
    // chains still has smoothing on, and gets it back after.
    const GLboolean smooth = glIsEnabled(GL_LINE_SMOOTH);
    if (smooth) glDisable(GL_LINE_SMOOTH);
    std::vector<double>& segments = trailSegments();
    for (std::size_t i = 0; i < trails.ballCount; ++i)
        addTrail(&trails.balls[i * trailTicks], newest, trails.filled, area, segments);
    glColor3ub(170, 170, 170);
    drawSegments(segments);
    if (trails.heldBody) addTrail(trails.held.data(), newest, trails.heldFilled, area, segments);
    glColor3ub(255, 255, 255);
    drawSegments(segments);
    if (smooth) glEnable(GL_LINE_SMOOTH);
}

void drawDrag(const World& world, const VisibleArea& area) {
    const Body* held = world.dragged;
    if (!held || !finite2(held->pos.x, held->pos.y)) return;
    glColor3ub(255, 255, 255);
    if (finite2(held->target.x, held->target.y) &&
        segmentCanTouch(held->pos.x, held->pos.y, held->target.x, held->target.y, area)) {
        glBegin(GL_LINES);
        glVertex2d(held->pos.x, held->pos.y);
        glVertex2d(held->target.x, held->target.y);
        glEnd();
    }
    // A ring just outside the rim, 32 sides.
    const double r = std::fabs(held->radius) + 2 * area.bleed;
    if (!segmentCanTouch(held->pos.x - r, held->pos.y - r, held->pos.x + r, held->pos.y + r, area)) return;
    glBegin(GL_LINE_LOOP);
    for (int k = 0; k < 32; ++k) {
        const double a = 2 * M_PI * k / 32;
        glVertex2d(held->pos.x + r * std::cos(a), held->pos.y + r * std::sin(a));
    }
    glEnd();
}

}  // namespace

void TrailHistory::clear() { *this = TrailHistory{}; }

void TrailHistory::record(const World& world) {
    if (held.empty() || world.balls.size() != ballCount) {
        clear();
        ballCount = world.balls.size();
        balls.assign(ballCount * trailTicks, Vector3{});
        held.assign(trailTicks, Vector3{});
    }
    if (world.dragged != heldBody) {
        heldBody = world.dragged;
        heldFilled = 0;
    }
    for (std::size_t i = 0; i < ballCount; ++i) balls[i * trailTicks + std::size_t(next)] = world.balls[i].pos;
    if (heldBody) {
        held[std::size_t(next)] = heldBody->pos;
        heldFilled = std::min(heldFilled + 1, trailTicks);
    }
    filled = std::min(filled + 1, trailTicks);
    next = (next + 1) % trailTicks;
}

double niceScale(double value) {
    if (!(value > 0) || !std::isfinite(value)) return 0;
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {5.0, 2.0, 1.0})
        if (step * power <= value) return step * power;
    return power;
}

double velocityArrowSeconds(const World& world) {
    double sum = 0;
    std::size_t n = 0;
    for (const Body* b : world.bodies) {
        if (!isFiniteBody(*b)) continue;
        sum += b->vel.x * b->vel.x + b->vel.y * b->vel.y;
        ++n;
    }
    if (n == 0 || !(sum > 0)) return 0;
    const double rms = std::sqrt(sum / double(n));
    return niceScale(typicalArrowRadii * meanRadius(world) / rms);
}

double forceArrowScale(const World& world) {
    const Body* held = world.dragged;
    if (!held) return 0;
    double most = std::hypot(held->force.x, held->force.y);
    eachTouching(world, *held, [&](const Body& b) { most = std::fmax(most, std::hypot(b.force.x, b.force.y)); });
    if (!(most > 0) || !std::isfinite(most)) return 0;
    return niceScale(largestForceRadii * std::fabs(held->radius) / most);
}

void drawOverlays(const World& world, const OverlayOptions& options, const TrailHistory& trails,
                  const VisibleArea& area) {
    if (!options.any()) return;
    if (options.trails) drawTrails(trails, area);
    if (options.velocity) drawVelocities(world, area);
    if (options.forces) drawForces(world, area);
    if (options.drag) drawDrag(world, area);
    // The colour the frame's last disk leaves current.
    glColor3ub(255, 0, 0);
}

}  // namespace pelvanto
