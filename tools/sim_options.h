#pragma once
// The command line of the headless runner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelvanto {

struct DragRequest {
    std::uint64_t index = 0;  // position in World::bodies
    double x = 0;
    double y = 0;
};

struct SimOptions {
    std::optional<std::string> configPath;  // unset: consts.ini in the working directory
    std::uint32_t seed = 1;
    std::uint64_t ticks = 1;
    std::optional<DragRequest> drag;
    int threads = 0;  // threads of the step; 0 lets it choose; the output is the same for any

    bool printConstants = false;
    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on failure returns nullopt and sets `error` to a one-line reason.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, ending in a line end.
const char* simUsage();

}  // namespace pelvanto
