#include "tools/sim_series.h"

#include <cerrno>
#include <cstring>

#include "config/constants.h"
#include "config/number_text.h"

namespace pelvanto {

const char* seriesHeader() {
    return "tick,time,kinetic,gravity,links,contacts,dissipated,mouse_work,bending_work,balance,momentum_x,momentum_y,"
           "centre_x,centre_y,largest_speed,non_finite";
}

std::string seriesRow(std::uint64_t tick, const Quantities& q, const WorkDone& work) {
    // The time as the window counts it: 30 substeps of _dt a tick.
    const double time = double(tick) * substepsPerTick * constants._dt;
    std::string row = std::to_string(tick);
    for (double v : {time, q.kinetic, q.gravity, q.links, q.contacts, work.dissipated, work.mouse, work.bending,
                     energyBalance(q, work), q.momentumX, q.momentumY, q.centreX, q.centreY, q.largestSpeed}) {
        row += ',';
        row += formatReal(v);
    }
    row += ',';
    row += std::to_string(q.nonFinite);
    return row;
}

SimSeries::~SimSeries() {
    if (out && out != stdout) std::fclose(out);
}

bool SimSeries::open(const std::string& name, std::uint64_t everyTick, std::string& error) {
    path = name;
    every = everyTick;
    if (name == "-") {
        out = stdout;
    } else {
        out = std::fopen(name.c_str(), "w");
        if (!out) {
            error = "cannot make --series " + name + ": " + std::strerror(errno);
            return false;
        }
    }
    std::fprintf(out, "%s\n", seriesHeader());
    return true;
}

void SimSeries::step(World& world) {
    if (out)
        stepCountingWork(world, work, scratch);
    else
        world.step();
}

void SimSeries::write(const World& world, std::uint64_t tick, bool start) {
    if (!out || (!start && tick % every != 0)) return;
    std::fprintf(out, "%s\n", seriesRow(tick, measureQuantities(world, scratch), work).c_str());
}

bool SimSeries::close(std::string& error) {
    if (!out || out == stdout) return true;
    const bool failed = std::ferror(out) != 0;
    const int flushed = std::fclose(out);
    out = nullptr;
    if (failed || flushed != 0) {
        error = "cannot write --series " + path + ": " + (errno ? std::strerror(errno) : "write error");
        return false;
    }
    return true;
}

}  // namespace pelvanto
