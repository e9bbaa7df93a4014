/*
 * Writes a run's quantities as CSV, one row for the start and one for each due tick. open picks
 * the stream and writes the header, step adds to the work sums, write prints them with a fresh
 * measurement, and close ends the file. A null stream means no series, and the calls then do
 * without it.
 */
#include "tools/sim_series.h"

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
    // The order has to match the names in seriesHeader: 14 reals between the tick and the count of
    // non-finite values, 16 columns in all.
    for (double v : {time, q.kinetic, q.gravity, q.links, q.contacts, work.dissipated, work.mouse, work.bending,
                     energyBalance(q, work), q.momentumX, q.momentumY, q.centreX, q.centreY, q.largestSpeed}) {
        row += ',';
        row += formatReal(v);
    }
    row += ',';
    row += std::to_string(q.nonFinite);
    return row;
}

bool SimSeries::open(const std::string& name, std::uint64_t everyTick, RunFiles& files, std::string& error) {
    every = everyTick;
    if (name == "-") {
        out = stdout;
    } else {
        // Written in place as the run goes, and locked: a second run cannot write into it.
        if (!files.writes("--series", name, WriteMode::Stream, file, error)) return false;
        out = file.stream();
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
    // The start row ignores `every`: a run from tick 7 with --every 10 gives rows 7, 10, 20.
    if (!out || (!start && tick % every != 0)) return;
    std::fprintf(out, "%s\n", seriesRow(tick, measureQuantities(world, scratch), work).c_str());
}

bool SimSeries::close(std::string& error) {
    // Standard output is not this object's to close.
    if (!out || out == stdout) return true;
    out = nullptr;
    return file.finish(error);
}

}  // namespace pelvanto
