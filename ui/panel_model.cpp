// The panel's constants, their checks and the recent figures; standard library only.

#include "ui/panel_model.h"

#include <cmath>
#include <string>

#include "config/number_text.h"

namespace pelvanto {

namespace {

// Moves an edit from typed text to a number, tries it on a copy of the pending constants, then
// commits it to model.pending and, unless it is fixed at build, to live. The two sets can thus
// differ on a build-time constant until a restart. A refused edit leaves both as they were and
// puts its reason in model.message. Apart from this, tick and frame times are summed second by
// second.
void keepMax(double& max, double value) {
    if (value > max) max = value;
}

// Starts a new second when the current one is over.
void roll(RecentTimes& t, double now) {
    if (t.secondStart < 0) t.secondStart = now;
    // Runs before the sample is added, so a late one counts in the new second: from 10.0, a sample
    // at 10.98 stays, one at 11.02 closes a span of 1.02. After a pause the span can be much
    // longer, so rates must divide by lastSpan.
    if (now - t.secondStart < 1.0) return;
    t.lastSpan = now - t.secondStart;
    t.last = t.current;
    t.current = TimeSums{};
    t.secondStart = now;
}

}  // namespace

const std::vector<ConstantKey>& panelConstants() {
    static const std::vector<ConstantKey> all = [] {
        std::vector<ConstantKey> out;
        for (const ConstantKey& key : constantKeys())
            if (key.inFile) out.push_back(key);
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
    const ConstantKey* constant = findConstantKey(name);
    if (!constant || !constant->inFile) {
        model.message = std::string(name) + " is not a constant of consts.ini; nothing changed";
        return false;
    }
    // The refusal is judged on the whole edited set, and a copy keeps pending untouched if it
    // comes.
    Constants after = model.pending;
    if (!setConstantValue(after, name, value)) {
        model.message = std::string(name) + " " + formatReal(value) +
                        " is not a whole number in range; nothing changed";
        return false;
    }
    const std::string why = refusalOf(*constant, value, after);
    if (!why.empty()) {
        model.message = std::string(name) + " " + formatReal(value) + " " + why + "; nothing changed";
        return false;
    }
    model.pending = after;
    // A build-time constant stays out of live, which keeps the running world's value.
    if (!constant->atBuild) setConstantValue(live, name, value);
    model.message.clear();
    return true;
}

bool setPanelConstantText(PanelModel& model, Constants& live, const char* name, const std::string& text) {
    // Scratch only: the number is read back from it and passes setPanelConstant's checks before
    // anything is stored.
    Constants read = model.pending;
    double value = 0;
    if (!readConstantValue(name, text, read) || !constantValue(read, name, value)) {
        const ConstantKey* key = findConstantKey(name);
        const bool whole = key && key->type == ConstantType::Int;
        model.message = std::string(name) + " '" + text + "' is not " + (whole ? "a whole number" : "a number") +
                        " as consts.ini writes one; nothing changed";
        return false;
    }
    return setPanelConstant(model, live, name, value);
}

void setPanelDefaults(PanelModel& model, Constants& live) {
    const Constants defaults;
    bool waiting = false;
    for (const ConstantKey& key : panelConstants()) {
        double value = 0;
        constantValue(defaults, key.name, value);
        setConstantValue(model.pending, key.name, value);
        if (!key.atBuild) setConstantValue(live, key.name, value);
        // Asked after both writes, so a coefficient never counts as waiting.
        waiting = waiting || isPending(model, live, key);
    }
    model.message = waiting ? "the built-in values are in place; the sizes wait for Restart"
                            : "the built-in values are in place";
}

bool isPending(const PanelModel& model, const Constants& live, const ConstantKey& constant) {
    double shown = 0;
    double running = 0;
    constantValue(model.pending, constant.name, shown);
    constantValue(live, constant.name, running);
    // Compared exactly: with 40 running, typing 50 waits, and typing 40 again clears it.
    return constant.atBuild && shown != running;
}

}  // namespace pelvanto
