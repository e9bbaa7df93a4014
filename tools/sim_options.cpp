#include "tools/sim_options.h"

#include <limits>

#include "config/arguments.h"

namespace pelvanto {

namespace {

constexpr std::uint64_t maxThreads = 256;

}  // namespace

const char* simUsage() {
    return "usage: pelvanto-sim [--config FILE] [--seed N] [--ticks N] [--drag INDEX X Y] [--threads N] [--constants]\n"
           "                    [--help] [--version]\n"
           "  --config FILE     read constants from FILE instead of consts.ini in the working directory\n"
           "  --seed N          seed of the start positions, 0 to 4294967295 (default 1)\n"
           "  --ticks N         number of ticks of 30 substeps to run (default 1)\n"
           "  --drag INDEX X Y  drag body INDEX of the body list towards (X, Y) during every tick\n"
           "  --threads N       step on N threads, 1 to 256; 0 (default) picks by the world's size;\n"
           "                    every count prints the same bytes\n"
           "  --constants       print the effective constants and exit\n"
           "  --version         print the version and exit\n"
           "Prints one line per body after the ticks: INDEX x y vx vy fx fy\n";
}

std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    const std::size_t n = args.size();
    auto need = [&](std::size_t i, std::size_t count) {
        if (i + count < n) return true;
        error = args[i] + " needs " + std::to_string(count) + (count == 1 ? " argument" : " arguments");
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--constants") {
            o.printConstants = true;
        } else if (a == "--config") {
            if (!need(i, 1)) return std::nullopt;
            o.configPath = args[++i];
        } else if (a == "--seed") {
            if (!need(i, 1)) return std::nullopt;
            std::uint64_t v = 0;
            if (!parseUnsignedArgument(args[++i], std::numeric_limits<std::uint32_t>::max(), v)) {
                error = "--seed " + args[i] + " is not a number from 0 to 4294967295";
                return std::nullopt;
            }
            o.seed = std::uint32_t(v);
        } else if (a == "--ticks") {
            if (!need(i, 1)) return std::nullopt;
            if (!parseUnsignedArgument(args[++i], std::numeric_limits<std::uint64_t>::max(), o.ticks)) {
                error = "--ticks " + args[i] + " is not a whole number of 0 or more";
                return std::nullopt;
            }
        } else if (a == "--threads") {
            if (!need(i, 1)) return std::nullopt;
            std::uint64_t v = 0;
            if (!parseUnsignedArgument(args[++i], maxThreads, v)) {
                error = "--threads " + args[i] + " is not a number from 0 to " + std::to_string(maxThreads);
                return std::nullopt;
            }
            o.threads = int(v);
        } else if (a == "--drag") {
            if (!need(i, 3)) return std::nullopt;
            DragRequest d;
            if (!parseUnsignedArgument(args[i + 1], std::numeric_limits<std::uint64_t>::max(), d.index)) {
                error = "--drag index " + args[i + 1] + " is not a whole number of 0 or more";
                return std::nullopt;
            }
            if (!parseRealArgument(args[i + 2], d.x) || !parseRealArgument(args[i + 3], d.y)) {
                error = "--drag target " + args[i + 2] + " " + args[i + 3] + " is not a pair of finite numbers";
                return std::nullopt;
            }
            o.drag = d;
            i += 3;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace pelvanto
