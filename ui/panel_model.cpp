// The panel's constants, their checks and the recent figures; standard library only.

#include "ui/panel_model.h"

#include <cmath>
#include <cstdio>

namespace pelvanto {

namespace {

std::string shownValue(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// Why `value` for `name` would break the world, or empty when it would not.
std::string refusal(const Constants& after, const char* name, double value) {
    const std::string key(name);
    if (!std::isfinite(value)) return "is not a finite number";
    if ((key == "_RB" || key == "_R0") && !(value > 0)) return "is not a radius (must be above 0)";
    if (key == "_mB" && !(value > 0)) return "is not a mass (must be above 0)";
    if (key == "_dt" && !(value > 0)) return "is not a time step (must be above 0)";
    const std::string sizeError = worldSizeError(after);
    if (!sizeError.empty()) return "makes " + std::to_string(bodyCount(after)) + " bodies; at most " +
                                   std::to_string(maxBodies) + " fit";
    return std::string();
}

void keepMax(double& max, double value) {
    if (value > max) max = value;
}

// Starts a new second when the current one is over.
void roll(RecentTimes& t, double now) {
    if (t.secondStart < 0) t.secondStart = now;
    if (now - t.secondStart < 1.0) return;
    t.lastSpan = now - t.secondStart;
    t.last = t.current;
    t.current = TimeSums{};
    t.secondStart = now;
}

}  // namespace

const std::vector<PanelConstant>& panelConstants() {
    static const std::vector<PanelConstant> all = {
        {"_W", "width of the box, pixels", true},
        {"_H", "height of the box, pixels", true},
        {"_cnt_pel", "number of chains", true},
        {"_pel_circle", "non-zero closes every chain into a ring", true},
        {"_cnt_nodes", "nodes per chain (at least 2 are built)", true},
        {"_cnt_balls", "number of free balls", true},
        {"_mB", "mass of a ball, mass units", true},
        {"_RB", "radius of a ball, pixels", true},
        {"_kNB", "body-to-body contact stiffness, force per pixel", false},
        {"_R0", "rest length of a link, pixels (node radius _R0 / 2.5 at restart)", false},
        {"_kG", "link spring stiffness, force per pixel", false},
        {"_kVG", "axial damping of linked nodes, force per pixel/time", false},
        {"_g", "gravity, pixels/time^2 along -y", false},
        {"_kN", "wall contact stiffness, force per pixel", false},
        {"_kV", "velocity damping of balls and nodes, 1/time", false},
        {"_kV2", "share of the along-link velocity left out of _kV damping, 0 to 1", false},
        {"_kA", "bending stiffness, force per radian", false},
        {"_kVx", "contact friction (used squared), force per pixel/time", false},
        {"_kVx2", "stored in the file, used nowhere", false},
        {"_dt", "length of one substep, time units (30 a tick)", false},
    };
    return all;
}

void RecentTimes::addTick(double now, double stepSeconds) {
    roll(*this, now);
    ++current.ticks;
    current.stepSeconds += stepSeconds;
    keepMax(current.stepMax, stepSeconds);
}

void RecentTimes::addFrame(double now, double frameSeconds) {
    roll(*this, now);
    ++current.frames;
    current.frameSeconds += frameSeconds;
    keepMax(current.frameMax, frameSeconds);
}

bool setPanelConstant(PanelModel& model, Constants& live, const char* name, double value) {
    const PanelConstant* constant = nullptr;
    for (const PanelConstant& c : panelConstants())
        if (std::string(c.name) == name) constant = &c;
    if (!constant) {
        model.message = std::string(name) + " is not a constant of consts.ini; nothing changed";
        return false;
    }
    Constants after = model.pending;
    if (!setConstantValue(after, name, value)) {
        model.message = std::string(name) + " " + shownValue(value) +
                        " is not a whole number in range; nothing changed";
        return false;
    }
    const std::string why = refusal(after, name, value);
    if (!why.empty()) {
        model.message = std::string(name) + " " + shownValue(value) + " " + why + "; nothing changed";
        return false;
    }
    model.pending = after;
    if (!constant->atRestart) setConstantValue(live, name, value);
    model.message.clear();
    return true;
}

bool isPending(const PanelModel& model, const Constants& live, const PanelConstant& constant) {
    double shown = 0;
    double running = 0;
    constantValue(model.pending, constant.name, shown);
    constantValue(live, constant.name, running);
    return constant.atRestart && shown != running;
}

}  // namespace pelvanto
