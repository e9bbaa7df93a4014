// Reading a replay file line by line. Every way a file can be broken ends the read with one
// message naming the file, the line and what is wrong; no line is read further than a replay
// line can be, so any file, binary garbage included, is read in bounded time and memory.

#include <istream>

#include "config/arguments.h"
#include "files/user_files.h"
#include "replay/line_reader.h"
#include "replay/replay_file.h"

namespace pelvanto {

namespace {

// Turns the lines of one replay file into a Recording, for a single call of run(). Each line goes
// to the member that fits its place and first field; the member returns true to go on, or false
// through fail(), which ends the loop. The first two lines are known by their number, constants
// last until the first 'at' or 'end' line, and only blank lines may follow 'end'.
class Parser {
public:
    Parser(std::istream& in, const std::string& name) : lines(in), name(name) {}

    std::optional<Recording> run(std::string& error);

private:
    bool fail(const std::string& what) {
        message = name + ":" + std::to_string(lines.number) + ": " + what;
        return false;
    }
    bool whole(const std::string& what, const std::string& text, std::uint64_t max, std::uint64_t& out);
    bool real(const std::string& what, const std::string& text, double& out);
    bool header(const std::vector<std::string>& f);
    bool constant(const std::vector<std::string>& f);
    bool endOfHeader();
    bool event(const std::vector<std::string>& f);
    bool endLine(const std::vector<std::string>& f);

    LineReader lines;
    // A reference, so the caller's string must outlive the parser.
    const std::string& name;
    std::string message;
    Recording recording;
    bool headerDone = false;
    bool ended = false;
    std::int64_t bodies = 0;
};

// The parse alone decides; allDigits() only picks the message after it has failed. A seed of
// 4294967296 is all digits and is called too large, while 'abc' is called no whole number.
bool Parser::whole(const std::string& what, const std::string& text, std::uint64_t max, std::uint64_t& out) {
    if (parseUnsignedArgument(text, max, out)) return true;
    if (allDigits(text))
        return fail(what + " " + quoted(text) + " is too large; at most " + std::to_string(max));
    return fail(what + " " + quoted(text) + " is not a whole number of 0 or more");
}

bool Parser::real(const std::string& what, const std::string& text, double& out) {
    if (parseRealArgument(text, out)) return true;
    return fail(what + " " + quoted(text) + " is not a finite number");
}

bool Parser::header(const std::vector<std::string>& f) {
    if (lines.number == 1) {
        if (f.empty() || f[0] != "pelvanto-replay")
            return fail("not a replay file: the first line must be 'pelvanto-replay 1'");
        if (f.size() != 2) return fail("the first line must be 'pelvanto-replay 1', with the version only");
        if (f[1] != "1") return fail("replay version " + quoted(f[1]) + " is not known; this program reads version 1");
        return true;
    }
    if (f.empty() || f[0] != "seed") return fail("the second line must be 'seed N'");
    if (f.size() != 2) return fail("'seed' needs exactly one number");
    std::uint64_t seed = 0;
    if (!whole("seed", f[1], 4294967295u, seed)) return false;
    recording.seed = static_cast<std::uint32_t>(seed);
    return true;
}

bool Parser::constant(const std::vector<std::string>& f) {
    bool known = false;
    // Keys with inFile unset count as unknown. Looking the name up first keeps a wrong name apart
    // from a wrong value in the messages.
    for (const ConstantKey& key : constantKeys()) known = known || (key.inFile && f[0] == key.name);
    if (!known)
        return fail(quoted(f[0]) + " is neither a constant of consts.ini nor 'at' or 'end'");
    if (f.size() != 2) return fail("constant " + f[0] + " needs exactly one value");
    if (!readConstantValue(f[0], f[1], recording.constants))
        return fail("constant " + f[0] + " " + quoted(f[1]) + " is not a number of its kind within range");
    return true;
}

// The world the constants make must exist: the body indices of the events are checked against it.
bool Parser::endOfHeader() {
    // Runs once, at the first 'at' or 'end' line; from then on run() refuses constants, since the
    // body count has been worked out from them.
    headerDone = true;
    const std::string tooLarge = worldSizeError(recording.constants, name);
    // The message begins with the file's name, which fail() gives with the line.
    if (!tooLarge.empty()) return fail("the constants above make no world: " + tooLarge.substr(name.size() + 2));
    bodies = bodyCount(recording.constants);
    return true;
}

bool Parser::event(const std::vector<std::string>& f) {
    ReplayEvent e;
    // Three fields are the least an event has, and f[1] and f[2] are read before the exact count
    // is known.
    if (f.size() < 3) return fail("'at' needs a tick and an event");
    if (!whole("tick", f[1], UINT64_MAX, e.tick)) return false;
    // Equal ticks are allowed, so several events can share one: 5, 5, 7 passes and a 6 after it
    // does not. Since the order is kept, the last event holds the largest tick.
    if (!recording.events.empty() && e.tick < recording.events.back().tick)
        return fail("tick " + f[1] + " is smaller than the tick " +
                    std::to_string(recording.events.back().tick) + " before it");
    const std::string& kind = f[2];
    std::size_t fields = 0;
    if (kind == "press") {
        e.kind = ReplayEventKind::Press;
        fields = 6;
    } else if (kind == "move") {
        e.kind = ReplayEventKind::Move;
        fields = 5;
    } else if (kind == "release") {
        e.kind = ReplayEventKind::Release;
        fields = 3;
    } else {
        return fail("unknown event " + quoted(kind) + "; the events are press, move and release");
    }
    if (f.size() != fields) {
        const char* form = fields == 6 ? "'at T press I X Y'" : fields == 5 ? "'at T move X Y'" : "'at T release'";
        return fail(std::string(f.size() < fields ? "missing" : "extra") + " fields: the line must read " + form);
    }
    // Index of the x field: 3 for a move, and 4 for a press, whose body index comes first.
    std::size_t at = 3;
    if (e.kind == ReplayEventKind::Press) {
        // Tested ahead of whole() so that -1 is called negative, not merely no whole number.
        if (!f[3].empty() && f[3][0] == '-') return fail("body index " + quoted(f[3]) + " is negative");
        if (!whole("body index", f[3], UINT64_MAX, e.body)) return false;
        if (e.body >= static_cast<std::uint64_t>(bodies))
            return fail("body index " + f[3] + " is out of range; the world has " + std::to_string(bodies) +
                        " bodies, 0 to " + std::to_string(bodies - 1));
        ++at;
    }
    if (e.kind != ReplayEventKind::Release) {
        if (!real("x", f[at], e.x) || !real("y", f[at + 1], e.y)) return false;
    }
    recording.events.push_back(e);
    return true;
}

bool Parser::endLine(const std::vector<std::string>& f) {
    if (f.size() != 2) return fail("'end' needs exactly one tick");
    if (!whole("end tick", f[1], UINT64_MAX, recording.endTick)) return false;
    if (!recording.events.empty() && recording.endTick < recording.events.back().tick)
        return fail("end " + f[1] + " comes before the last event, at tick " +
                    std::to_string(recording.events.back().tick));
    ended = true;
    return true;
}

std::optional<Recording> Parser::run(std::string& error) {
    std::string line;
    bool ok = true;
    while (ok && lines.next(line)) {
        if (lines.tooLong) {
            ok = fail("the line is longer than " + std::to_string(LineReader::longestLine) + " bytes");
            break;
        }
        const std::vector<std::string> f = splitFields(line);
        // Blank lines are kept out of the way, also after the end line.
        if (f.empty()) {
            if (lines.number <= 2) ok = header(f);
            continue;
        }
        // The order of these tests matters: after 'end' any text is refused, even a second 'end',
        // and the first two lines go to header() before their first word can be taken for an event
        // or a constant.
        if (ended) ok = fail("nothing may follow the 'end' line, found " + quoted(f[0]));
        else if (lines.number <= 2) ok = header(f);
        else if (f[0] == "at") ok = (headerDone || endOfHeader()) && event(f);
        else if (f[0] == "end") ok = (headerDone || endOfHeader()) && endLine(f);
        else if (headerDone) ok = fail(quoted(f[0]) + " is no event; constants come before the first event");
        else ok = constant(f);
    }
    if (ok && !ended) {
        if (lines.number == 0) {
            lines.number = 1;
            ok = fail("the file is empty; a replay file begins with 'pelvanto-replay 1'");
        } else if (lines.number < 2) {
            ok = fail("the file ends before its 'seed' line");
        } else {
            // Events at ticks 3 and 40 give 40, the smallest end tick endLine() would take;
            // without events it is 0.
            const std::uint64_t reached = recording.events.empty() ? 0 : recording.events.back().tick;
            ok = fail("the recording is cut short: there is no 'end' line; the last tick it reached is " +
                      std::to_string(reached) + " (add 'end " + std::to_string(reached) +
                      "' as the last line to replay it that far)");
        }
    }
    if (!ok) {
        error = message;
        return std::nullopt;
    }
    return recording;
}

}  // namespace

std::optional<Recording> readReplay(std::istream& in, const std::string& name, std::string& error) {
    Parser parser(in, name);
    return parser.run(error);
}

std::optional<Recording> readReplayFile(const std::string& path, std::string& error) {
    std::optional<Recording> recording;
    // The result leaves the callback through the captured variable, which stays empty if the parse
    // fails.
    readRegularFile(path, "replay file", error, [&](std::istream& in) { recording = readReplay(in, path, error); });
    return recording;
}

}  // namespace pelvanto
