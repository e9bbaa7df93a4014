// The panel's constants, their checks and the recent figures; standard library only.

#include "ui/panel_model.h"

#include <cmath>
#include <set>
#include <string>

#include "config/number_text.h"
#include "ui/constant_docs.h"

namespace pelvanto {

namespace {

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
    // Fixed when the World is built; every other key is a coefficient read by each step.
    static const std::set<std::string> atBuild = {"_W",          "_H",         "_cnt_pel", "_pel_circle",
                                                  "_cnt_nodes", "_cnt_balls", "_mB",      "_RB"};
    static const std::vector<PanelConstant> all = [] {
        std::vector<PanelConstant> out;
        for (std::size_t i = 0; i < constantDocCount; ++i) {
            const ConstantDoc& doc = constantDocs[i];
            out.push_back(PanelConstant{doc.name, doc.meaning, doc.safeRange, atBuild.count(doc.name) > 0});
        }
        return out;
    }();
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
        model.message = std::string(name) + " " + formatReal(value) +
                        " is not a whole number in range; nothing changed";
        return false;
    }
    const std::string why = refusal(after, name, value);
    if (!why.empty()) {
        model.message = std::string(name) + " " + formatReal(value) + " " + why + "; nothing changed";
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
