// Writing a replay file while the run goes on: every line is flushed as it is written, so a
// program that dies leaves a file that holds all but the end line.

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "config/number_text.h"
#include "replay/replay_file.h"

namespace pelvanto {

std::string replayHeader(std::uint32_t seed, const Constants& c) {
    return "pelvanto-replay 1\nseed " + std::to_string(seed) + "\n" + constantsFileText(c);
}

std::string replayEventLine(const ReplayEvent& e) {
    std::string line = "at " + std::to_string(e.tick);
    switch (e.kind) {
        case ReplayEventKind::Press:
            line += " press " + std::to_string(e.body) + " " + formatReal(e.x) + " " + formatReal(e.y);
            break;
        case ReplayEventKind::Move:
            line += " move " + formatReal(e.x) + " " + formatReal(e.y);
            break;
        case ReplayEventKind::Release:
            line += " release";
            break;
    }
    return line + "\n";
}

// The file must have been claimed before. The position after the header is kept in headerEnd,
// where dropAfter() cuts when no event is left.
bool ReplayWriter::begin(std::uint32_t seed, const Constants& c, std::string& error) {
    if (!isOpen()) {
        error = "cannot write " + file.name() + ": it was not claimed";
        return false;
    }
    lineEnds.clear();
    if (!finishLine(std::fputs(replayHeader(seed, c).c_str(), file.stream()), error)) return false;
    headerEnd = std::ftell(file.stream());
    return true;
}

bool ReplayWriter::open(const std::string& path, std::uint32_t seed, const Constants& c, std::string& error) {
    return file.claim(path, WriteMode::Stream, error) && begin(seed, c, error);
}

// With no file open it returns false and leaves error as it was. The position after each line is
// kept with its tick for dropAfter().
bool ReplayWriter::write(const ReplayEvent& event, std::string& error) {
    if (!isOpen()) return false;
    if (!finishLine(std::fputs(replayEventLine(event).c_str(), file.stream()), error)) return false;
    lineEnds.emplace_back(event.tick, std::ftell(file.stream()));
    return true;
}

// Events at the tick itself stay. With events at 3, 8, 8 and 12, dropping after 8 removes the last
// entry and cuts at the end of the second 8.
bool ReplayWriter::dropAfter(std::uint64_t tick, std::string& error) {
    if (!isOpen()) return false;
    while (!lineEnds.empty() && lineEnds.back().first > tick) lineEnds.pop_back();
    const long keep = lineEnds.empty() ? headerEnd : lineEnds.back().second;
    // The flush comes first so that no buffered text lands after the cut, and the seek moves the
    // stream back to it, since a truncation leaves the position beyond the new end.
    std::FILE* out = file.stream();
    // Cut through the descriptor the lock is held on: the path may be a link.
    if (std::fflush(out) != 0 || ::ftruncate(fileno(out), static_cast<off_t>(keep)) != 0 ||
        std::fseek(out, keep, SEEK_SET) != 0) {
        error = "cannot cut " + file.name() + " back to tick " + std::to_string(tick) + ": " + std::strerror(errno);
        file.release();
        return false;
    }
    return true;
}

bool ReplayWriter::end(std::uint64_t tick, std::string& error) {
    if (!isOpen()) return false;
    if (!finishLine(std::fprintf(file.stream(), "end %" PRIu64 "\n", tick), error)) return false;
    return file.finish(error);
}

// Takes what fputs or fprintf returned, where a negative value means failure. The flush counts as
// part of the write, and if either fails the file is released.
bool ReplayWriter::finishLine(int written, std::string& error) {
    if (written >= 0 && std::fflush(file.stream()) == 0) return true;
    error = "cannot write " + file.name() + ": " + std::strerror(errno);
    file.release();
    return false;
}

}  // namespace pelvanto
