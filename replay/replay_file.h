#pragma once
// Recorded runs: the replay file's record, its reader and writer, and the one way an event
// of a run acts on a World, shared by the desktop program and the headless runner.
//
// A run is exact: the seed, the constants and the mouse events between ticks give the same
// bits on every build and thread count, so a file of them is the whole run.

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/constants.h"
#include "files/user_files.h"
#include "sim/world.h"

namespace pelvanto {

enum class ReplayEventKind { Press, Move, Release };

// One mouse event, applied after `tick` ticks and before the next one.
struct ReplayEvent {
    std::uint64_t tick = 0;
    ReplayEventKind kind = ReplayEventKind::Release;
    std::uint64_t body = 0;  // Press only: the index in World::bodies
    double x = 0;            // Press and Move: the target in box coordinates
    double y = 0;
};

struct Recording {
    std::uint32_t seed = 1;
    Constants constants;               // the defaults with the file's constant lines applied
    std::vector<ReplayEvent> events;   // ticks never decrease
    std::uint64_t endTick = 0;         // ticks of the whole run
};

// The recording in `in`, read from the file `name`. On a broken file: nullopt, and `error` is
// one line "NAME:LINE: what is wrong".
std::optional<Recording> readReplay(std::istream& in, const std::string& name, std::string& error);

// The same from the file at `path`; a file that cannot be opened is an error too.
std::optional<Recording> readReplayFile(const std::string& path, std::string& error);

// What a button-down that picks body `index` does, a move and the button-up: a body still
// held is let go before another is taken. An index outside the world does nothing.
void applyReplayEvent(World& world, const ReplayEvent& event);

// Applies the events from `next` on that are due after `tick` ticks; returns the index after them.
std::size_t applyEventsAt(World& world, const std::vector<ReplayEvent>& events, std::size_t next,
                          std::uint64_t tick);

// Index of `body` in World::bodies; world.bodies.size() when it is not there.
std::size_t bodyIndex(const World& world, const Body* body);

// Writes a run as it happens, each line flushed to the file as soon as it is written, into
// a file claimed for streaming (files/user_files.h): locked, so that no second program
// records into it at the same time.
class ReplayWriter {
public:
    ReplayWriter() = default;
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // The file to claim (WriteMode::Stream) before begin().
    OutputFile& output() { return file; }
    // Writes the header into the claimed file. False, with `error` set, when it cannot.
    bool begin(std::uint32_t seed, const Constants& c, std::string& error);
    // Claims `path` and writes the header.
    bool open(const std::string& path, std::uint32_t seed, const Constants& c, std::string& error);
    bool isOpen() const { return file.stream() != nullptr; }

    // Each false, with `error` set, once writing fails; the writer then stays closed.
    bool write(const ReplayEvent& event, std::string& error);
    // The end line; closes the file.
    bool end(std::uint64_t tick, std::string& error);
    // Cuts the events after `tick` off the file, for a run that goes on from there anew.
    bool dropAfter(std::uint64_t tick, std::string& error);

private:
    bool finishLine(int written, std::string& error);

    OutputFile file;
    // Where the header ends, and each event line with its tick and where it ends.
    long headerEnd = 0;
    std::vector<std::pair<std::uint64_t, long>> lineEnds;
};

// The whole header text of a replay file: the first line, the seed and the 20 constants.
std::string replayHeader(std::uint32_t seed, const Constants& c);

// One event as its line, with the line end.
std::string replayEventLine(const ReplayEvent& event);

}  // namespace pelvanto
