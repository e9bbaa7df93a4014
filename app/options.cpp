#include "app/options.h"

#include <limits>

#include "config/arguments.h"

namespace pelvanto {

AppOptions appOptions;

const char* appUsage() {
    return "usage: pelvanto [--config FILE] [--seed N] [--record FILE] [--replay FILE] [--help] [--version]\n"
           "  --config FILE   read constants from FILE instead of consts.ini in the working directory\n"
           "  --seed N        seed of the start positions, 0 to 4294967295 (default: the clock)\n"
           "  --record FILE   write the run, with every drag, to the replay file FILE\n"
           "  --replay FILE   show the run recorded in FILE, then go on live\n"
           "  --help          print this text and exit\n"
           "  --version       print the version and exit\n";
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    const std::size_t n = args.size();
    auto value = [&](std::size_t& i, std::optional<std::string>& into) {
        if (i + 1 >= n) {
            error = args[i] + " needs an argument";
            return false;
        }
        into = args[++i];
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--config") {
            if (!value(i, o.configPath)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(i, o.recordPath)) return std::nullopt;
        } else if (a == "--replay") {
            if (!value(i, o.replayPath)) return std::nullopt;
        } else if (a == "--seed") {
            std::optional<std::string> text;
            if (!value(i, text)) return std::nullopt;
            std::uint64_t v = 0;
            if (!parseUnsignedArgument(*text, std::numeric_limits<std::uint32_t>::max(), v)) {
                error = "--seed " + *text + " is not a number from 0 to 4294967295";
                return std::nullopt;
            }
            o.seed = std::uint32_t(v);
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace pelvanto
