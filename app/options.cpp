/*
 * Turns the command line into an AppOptions value and holds the help texts that describe it. The
 * parser makes one pass over the arguments, filling a local object, and only then tests which
 * options exclude each other, so their order on the line does not matter. The first failure ends
 * the parse with nullopt and a reason in the caller's string; the parser prints nothing and leaves
 * the global object alone. The help text is put together from the usage text, the key list and the
 * mouse lines.
 */
#include "app/options.h"

#include <limits>

#include "app/keys.h"
#include "config/arguments.h"

namespace pelvanto {

AppOptions appOptions;

const char* appUsage() {
    return "usage: pelvanto [--config FILE] [--seed N] [--record FILE] [--replay FILE] [--final-state FILE]\n"
           "                [--world NAME] [--help] [--version]\n"
           "       pelvanto --state FILE [--final-state FILE]\n"
           "  --config FILE       read constants from FILE instead of consts.ini in the working directory\n"
           "  --world NAME        read the constants of the example world NAME; --world list lists them\n"
           "  --seed N            seed of the start positions, 0 to 4294967295 (default: the clock)\n"
           "  --record FILE       write the run, with every drag, to the replay file FILE as it goes;\n"
           "                      pelvanto-sim --replay FILE runs it again to the same bits\n"
           "  --replay FILE       show the run recorded in FILE, its seed and constants, ignoring the\n"
           "                      mouse until its end tick, then go on live; not with --config or --seed\n"
           "  --state FILE        open on the moment saved in FILE (by F6, or pelvanto-sim --save-state):\n"
           "                      its seed, constants, tick, mouse and bodies; not with --config, --seed,\n"
           "                      --record or --replay\n"
           "  --final-state FILE  on exit, write every body's state to FILE as pelvanto-sim prints it\n"
           "  --help              print this text and exit\n"
           "  --version           print the version and exit\n";
}

const char* appHelp() {
    // Built on the first call and kept in a static string, so the returned pointer stays valid
    // after the call, until static objects are destroyed at exit.
    static const std::string text = std::string(appUsage()) +
                                    "keys in the window:\n" + keyHelp() +
                                    "mouse:\n"
                                    "  left button         drag the body under it, at any zoom\n"
                                    "  wheel               zoom in or out about the pointer (Home: back to 1:1)\n"
                                    "  right button        drag to move the view\n";
    return text.c_str();
}

std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    const std::size_t n = args.size();
    // Takes the argument after option i and moves i on to it, so the loop does not read it as an
    // option. Whatever follows is taken, even a word starting with dashes: with `--record --seed`
    // the file name is `--seed`. Given twice, an option keeps its last value.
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
        } else if (a == "--final-state") {
            if (!value(i, o.finalStatePath)) return std::nullopt;
        } else if (a == "--state") {
            if (!value(i, o.statePath)) return std::nullopt;
        } else if (a == "--world") {
            if (!value(i, o.worldName)) return std::nullopt;
        } else if (a == "--seed") {
            std::optional<std::string> text;
            if (!value(i, text)) return std::nullopt;
            std::uint64_t v = 0;
            // The upper limit makes the narrowing to 32 bits below lossless: 4294967296 is
            // refused, not wrapped to 0.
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
    // An example world is a constants file of its own.
    if (o.worldName && (o.configPath || o.replayPath || o.statePath)) {
        error = std::string("--world names the constants; ") +
                (o.configPath ? "--config" : o.replayPath ? "--replay" : "--state") + " cannot go with it";
        return std::nullopt;
    }
    // A recording brings its own seed and constants.
    if (o.replayPath && (o.seed || o.configPath)) {
        // The test above asks whether an option was given, not for its value, so `--seed 0` is
        // refused here too.
        error = std::string("--replay takes the seed and the constants from its file; ") +
                (o.seed ? "--seed" : "--config") + " cannot go with it";
        return std::nullopt;
    }
    // A saved moment brings its own seed, constants and tick; a replay file starts at tick 0.
    if (o.statePath && (o.seed || o.configPath || o.replayPath || o.recordPath)) {
        // The options are tried in the order seed, config, replay, record, and just the first one
        // found is named: `--state a --record b --seed 1` complains of --seed.
        error = std::string("--state takes the seed, the constants and the tick from its file; ") +
                (o.seed ? "--seed" : o.configPath ? "--config" : o.replayPath ? "--replay" : "--record") +
                " cannot go with it";
        return std::nullopt;
    }
    return o;
}

}  // namespace pelvanto
