/*
 * Turns the words of the command line into a SimOptions, or into one line saying why not. A loop
 * goes through them once, from left to right: each option checks that its values are there,
 * converts them and moves the index past them. The rules on --replay, --state and the picture
 * options wait until the loop is over, so the order of typing makes no difference to them. The
 * first failure ends the parse and drops what was filled in so far.
 */
#include "tools/sim_options.h"

#include <algorithm>
#include <limits>

#include "config/arguments.h"

namespace pelvanto {

namespace {

// Upper limit of --threads, also put into its error message; simUsage spells the 256 out by hand,
// so the two change together.
constexpr std::uint64_t maxThreads = 256;

// "WxH", each side a whole number from 1 to maxPictureSide.
bool parseSize(const std::string& text, int& width, int& height) {
    // The first 'x' splits the text: "804x592" gives "804" and "592". The results are written only
    // once both sides have passed, so a refusal leaves width and height as they were.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    // Zero needs its own test because the number parser lets 0 through, as --ticks 0 and --threads
    // 0 rely on.
    if (!parseUnsignedArgument(text.substr(0, x), maxPictureSide, w) ||
        !parseUnsignedArgument(text.substr(x + 1), maxPictureSide, h) || w == 0 || h == 0)
        return false;
    width = int(w);
    height = int(h);
    return true;
}

// "velocity,forces,trails,drag" or any of them, separated by commas.
bool parseDrawList(const std::string& list, OverlayOptions& options, std::string& error) {
    std::size_t start = 0;
    // The <= lets the loop see an empty word at the end, so "drag," is refused: its comma is at 4,
    // start becomes 5, which is the size, and the word there is empty. For "drag" start becomes 5
    // with a size of 4, and the loop ends. An empty list is refused the same way.
    while (start <= list.size()) {
        // After the last comma find gives npos; min turns it into the list's size. Without that,
        // npos + 1 would wrap to 0 and the loop would start over.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string word = list.substr(start, comma - start);
        // Flags are only switched on here, so a second --draw adds to the first.
        if (word == "velocity") options.velocity = true;
        else if (word == "forces") options.forces = true;
        else if (word == "trails") options.trails = true;
        else if (word == "drag") options.drag = true;
        else {
            error = "--draw " + list + ": '" + word + "' is not one of velocity, forces, trails and drag";
            return false;
        }
        start = comma + 1;
    }
    return true;
}

}  // namespace

const char* simUsage() {
    // The limits and defaults are written out by hand: a change to maxThreads, maxPictureSide or
    // the defaults in SimOptions has to be made here as well.
    return "usage: pelvanto-sim [--config FILE | --world NAME] [--seed N] [--ticks N] [--drag INDEX X Y] [--threads N]\n"
           "                    [--constants] [--png FILE] [--frames DIR] [--series FILE] [--every N] [--draw LIST]\n"
           "                    [--size WxH] [--quiet] [--help] [--version]\n"
           "       pelvanto-sim --replay FILE [--threads N] [--constants] [--png FILE] [--frames DIR] [--series FILE]\n"
           "                    [--every N] [--draw LIST] [--size WxH]\n"
           "       pelvanto-sim --state FILE [--ticks N] [--drag INDEX X Y] [...]\n"
           "  any of them with --save-state FILE\n"
           "  --config FILE     read constants from FILE instead of consts.ini in the working directory\n"
           "  --world NAME      read the constants of the example world NAME; --world list lists them\n"
           "  --seed N          seed of the start positions, 0 to 4294967295 (default 1)\n"
           "  --ticks N         number of ticks of 30 substeps to run (default 1)\n"
           "  --drag INDEX X Y  drag body INDEX of the body list towards (X, Y) during every tick\n"
           "  --replay FILE     run the recording in FILE (written by pelvanto --record, or by hand):\n"
           "                    its seed, constants and mouse events; not with --config, --seed, --ticks\n"
           "                    or --drag\n"
           "  --state FILE      start from the moment saved in FILE (by --save-state, or F6 in pelvanto):\n"
           "                    its seed, constants, tick, mouse and bodies; not with --config, --seed\n"
           "                    or --replay; --ticks 0 prints the saved state\n"
           "  --save-state FILE write the state after the run into FILE, to run on from with --state\n"
           "  --threads N       step on N threads, 1 to 256; 0 (default) picks by the world's size;\n"
           "                    every count prints the same bytes\n"
           "  --constants       print the effective constants and exit\n"
           "  --png FILE        draw the final state as the window shows it into the PNG file FILE\n"
           "  --frames DIR      draw DIR/frame-NNNNNN.png after every N-th tick (NNNNNN: the tick),\n"
           "                    creating DIR; with --every N (default 1)\n"
           "  --series FILE     write the energies, works and momentum after every N-th tick from the\n"
           "                    start as CSV to FILE (- for standard output, instead of the state)\n"
           "  --draw LIST       draw over the pictures any of velocity, forces, trails and drag,\n"
           "                    separated by commas: velocity arrows of every body, the forces on the\n"
           "                    held body and what it touches, trails of the balls and the held body,\n"
           "                    the mouse spring\n"
           "  --size WxH        client size of the window the pictures show, 1 to 8192 each\n"
           "                    (default 804x592)\n"
           "  --quiet           print no state after the ticks (messages still go to standard error)\n"
           "  --version         print the version and exit\n"
           "Prints one line per body after the ticks: INDEX x y vx vy fx fy\n"
           "A replay file is text, one item a line:\n"
           "  pelvanto-replay 1\n"
           "  seed N\n"
           "  KEY VALUE         any keys of consts.ini; the others keep their defaults\n"
           "  at T press I X Y  after T ticks, take body I towards (X, Y) in box coordinates\n"
           "  at T move X Y     after T ticks, move the held body's target\n"
           "  at T release      after T ticks, let go\n"
           "  end T             the run has T ticks; the last line\n"
           "A state file (--save-state) is text too: 'pelvanto-state 1', the seed, the constants, the tick,\n"
           "the mouse, the bodies, 'end'; pelvanto-sim(6) describes it.\n";
}

// --help and --version are flags like the others and end nothing early, so a wrong option beside
// them still fails the parse.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    const std::size_t n = args.size();
    // The first of --config, --seed, --ticks and --drag seen: a replay brings its own.
    std::string runOption;
    // The first of --config and --seed: a saved state brings its own.
    std::string startOption;
    // These record that an option was typed, which its value cannot tell: --every 1 equals the
    // default, yet without --frames or --series it is refused.
    bool sizeGiven = false;
    bool drawGiven = false;
    bool everyGiven = false;
    // Tests that enough words follow before they are read: --drag at position 0 needs 0 + 3 < n,
    // so at least 4 words. Only their number counts: in "--png --quiet" the file name is
    // "--quiet".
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
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--config" || a == "--world") {
            // The first option typed is kept for the message. Constants and seed go into both
            // strings, --ticks and --drag into runOption only, since a saved state can be run on
            // with those. After --ticks 5 --seed 2, a --replay is refused naming --ticks, a
            // --state naming --seed.
            if (runOption.empty()) runOption = a;
            if (startOption.empty()) startOption = a;
            if (!need(i, 1)) return std::nullopt;
            (a == "--config" ? o.configPath : o.worldName) = args[++i];
            // Tested after either one is stored, so it catches the pair in both orders; the same
            // option given twice keeps the later value.
            if (o.configPath && o.worldName) {
                error = "--world names the constants; --config cannot go with it";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (runOption.empty()) runOption = a;
            if (startOption.empty()) startOption = a;
            if (!need(i, 1)) return std::nullopt;
            std::uint64_t v = 0;
            // The ++i has run by the time the message is built, so args[i] there is the value,
            // while the reference a still names the option.
            if (!parseUnsignedArgument(args[++i], std::numeric_limits<std::uint32_t>::max(), v)) {
                error = "--seed " + args[i] + " is not a number from 0 to 4294967295";
                return std::nullopt;
            }
            o.seed = std::uint32_t(v);
        } else if (a == "--ticks") {
            if (runOption.empty()) runOption = a;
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
            if (runOption.empty()) runOption = a;
            if (!need(i, 3)) return std::nullopt;
            DragRequest d;
            // The three values are read by offset and i moves only at the end, so the messages can
            // name each one. With --drag at 0 they sit at 1, 2 and 3, i becomes 3, and the loop
            // goes on at 4.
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
        } else if (a == "--replay" || a == "--png" || a == "--frames" || a == "--state" || a == "--save-state" ||
                   a == "--series") {
            if (!need(i, 1)) return std::nullopt;
            // --frames is what remains after the other tests, so an option added to the condition
            // above needs its own arm here, or its value lands in framesDir.
            std::optional<std::string>& into = a == "--replay"  ? o.replayPath
                                               : a == "--png"   ? o.pngPath
                                               : a == "--state" ? o.statePath
                                               : a == "--save-state" ? o.saveStatePath
                                               : a == "--series"     ? o.seriesPath
                                                                     : o.framesDir;
            into = args[++i];
            // SimPictures reads an empty folder name as no frames wanted, so an empty --frames has
            // to be stopped here.
            if (into->empty()) {
                error = a + " needs a file name, not an empty one";
                return std::nullopt;
            }
        } else if (a == "--every") {
            if (!need(i, 1)) return std::nullopt;
            everyGiven = true;
            // 0 is refused because frames and series rows are picked by tick % every, which would
            // divide by zero.
            if (!parseUnsignedArgument(args[++i], std::numeric_limits<std::uint64_t>::max(), o.every) || o.every == 0) {
                error = "--every " + args[i] + " is not a whole number of 1 or more";
                return std::nullopt;
            }
        } else if (a == "--draw") {
            if (!need(i, 1)) return std::nullopt;
            drawGiven = true;
            if (!parseDrawList(args[++i], o.draw, error)) return std::nullopt;
        } else if (a == "--size") {
            if (!need(i, 1)) return std::nullopt;
            sizeGiven = true;
            if (!parseSize(args[++i], o.width, o.height)) {
                error = "--size " + args[i] + " is not WIDTHxHEIGHT with each from 1 to " + std::to_string(maxPictureSide);
                return std::nullopt;
            }
        } else {
            // Words without a dash end up here too: there are no positional arguments.
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    if (o.replayPath && !runOption.empty()) {
        error = "--replay takes the seed, the constants, the ticks and the drags from its file; " + runOption +
                " cannot go with it";
        return std::nullopt;
    }
    if (o.statePath && o.replayPath) {
        error = "--state and --replay each bring a whole run; use one of them";
        return std::nullopt;
    }
    // --ticks and --drag leave startOption empty, so --state FILE --ticks 100 passes.
    if (o.statePath && !startOption.empty()) {
        error = "--state takes the seed and the constants from its file; " + startOption + " cannot go with it";
        return std::nullopt;
    }
    if (everyGiven && !o.framesDir && !o.seriesPath) {
        error = "--every needs --frames or --series";
        return std::nullopt;
    }
    // Unlike for --every, --series is not enough here: it writes numbers, not pictures.
    if (drawGiven && !o.pngPath && !o.framesDir) {
        error = "--draw needs --png or --frames";
        return std::nullopt;
    }
    if (sizeGiven && !o.pngPath && !o.framesDir) {
        error = "--size needs --png or --frames";
        return std::nullopt;
    }
    return o;
}

}  // namespace pelvanto
