#pragma once
// The --series table of pelvanto-sim: the quantities of the World after every N-th tick, from
// the start on, as CSV with a header row, every real in the fewest digits that read back to
// the same double (at most 17). The work columns are summed substep by substep, so a run with
// a series steps through stepCountingWork; a run without one never pays for it.

#include <cstdint>
#include <cstdio>
#include <string>

#include "files/user_files.h"
#include "sim/quantities.h"
#include "sim/world.h"

namespace pelvanto {

class SimSeries {
public:
    SimSeries() = default;
    SimSeries(const SimSeries&) = delete;
    SimSeries& operator=(const SimSeries&) = delete;

    // Claims `path` among the run's files ("-" is standard output) and writes the header;
    // false, with `error` set, when the file cannot be written.
    bool open(const std::string& path, std::uint64_t every, RunFiles& files, std::string& error);
    bool active() const { return out != nullptr; }
    bool toStandardOutput() const { return out == stdout; }

    // One tick of `world`, counting the work when a series is written.
    void step(World& world);
    // The row of the World's tick `tick` when it is due: the run's start, or every N-th tick.
    void write(const World& world, std::uint64_t tick, bool start = false);
    // Flushes and closes; false, with `error` set, when a write failed.
    bool close(std::string& error);

private:
    std::FILE* out = nullptr;
    OutputFile file;
    std::uint64_t every = 1;
    WorkDone work;
    QuantityScratch scratch;
};

// The header row, without its line end.
const char* seriesHeader();
// A row, without its line end: the tick, its time (tick * 30 * _dt) and the quantities.
std::string seriesRow(std::uint64_t tick, const Quantities& q, const WorkDone& work);

}  // namespace pelvanto
