// Writing a replay file while the run goes on: every line is flushed as it is written, so a
// program that dies leaves a file that holds all but the end line.

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <system_error>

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

ReplayWriter::~ReplayWriter() {
    if (file) std::fclose(file);
}

bool ReplayWriter::open(const std::string& to, std::uint32_t seed, const Constants& c, std::string& error) {
    path = to;
    file = std::fopen(path.c_str(), "w");
    if (!file) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string header = replayHeader(seed, c);
    lineEnds.clear();
    if (!finishLine(std::fputs(header.c_str(), file), error)) return false;
    headerEnd = std::ftell(file);
    return true;
}

bool ReplayWriter::write(const ReplayEvent& event, std::string& error) {
    if (!file) return false;
    if (!finishLine(std::fputs(replayEventLine(event).c_str(), file), error)) return false;
    lineEnds.emplace_back(event.tick, std::ftell(file));
    return true;
}

bool ReplayWriter::dropAfter(std::uint64_t tick, std::string& error) {
    if (!file) return false;
    while (!lineEnds.empty() && lineEnds.back().first > tick) lineEnds.pop_back();
    const long keep = lineEnds.empty() ? headerEnd : lineEnds.back().second;
    std::error_code resized;
    if (std::fflush(file) == 0) std::filesystem::resize_file(path, static_cast<std::uintmax_t>(keep), resized);
    if (resized || std::fseek(file, keep, SEEK_SET) != 0) {
        error = "cannot cut " + path + " back to tick " + std::to_string(tick) + ": " +
                (resized ? resized.message() : std::strerror(errno));
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

bool ReplayWriter::end(std::uint64_t tick, std::string& error) {
    if (!file) return false;
    if (!finishLine(std::fprintf(file, "end %" PRIu64 "\n", tick), error)) return false;
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed) error = "cannot write " + path + ": " + std::strerror(errno);
    return closed;
}

bool ReplayWriter::finishLine(int written, std::string& error) {
    if (written >= 0 && std::fflush(file) == 0) return true;
    error = "cannot write " + path + ": " + std::strerror(errno);
    std::fclose(file);
    file = nullptr;
    return false;
}

}  // namespace pelvanto
