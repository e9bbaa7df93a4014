// The state file: one item a line, in a fixed order, so that a file cut short anywhere is
// found out by its missing 'end' line, and a body count that does not fit the constants by
// its 'bodies' line, before any body is read.
//
//   pelvanto-state 1
//   seed N
//   KEY VALUE            the constants, as a replay file's header has them
//   tick T
//   mouse none | mouse I X Y
//   bodies N
//   I x y vx vy fx fy z vz fz mass radius    N lines, I from 0
//   end

#include "replay/state_file.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>

#include "config/arguments.h"
#include "config/number_text.h"
#include "files/user_files.h"
#include "replay/line_reader.h"
#include "replay/replay_file.h"

namespace pelvanto {

namespace {

// The shortest text that reads back to the same bits; a NaN keeps its sign ("nan", "-nan",
// those that arithmetic makes), and any other NaN its payload, which strtod reads back.
std::string realText(double v) {
    // Room for the longest NaN text: sign, 'nan(0x', 13 hex digits and ')' make 21 characters, and
    // the closing zero.
    char text[48];
    if (std::isnan(v)) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        const std::uint64_t payload = bits & 0x000fffffffffffffu;
        const char* sign = bits >> 63 ? "-" : "";
        // This payload has only the top fraction bit set, the plain quiet NaN. With the lowest bit
        // set as well the text is 'nan(0x8000000000001)'.
        if (payload == 0x0008000000000000u) std::snprintf(text, sizeof text, "%snan", sign);
        else std::snprintf(text, sizeof text, "%snan(0x%" PRIx64 ")", sign, payload);
        return text;
    }
    return formatReal(v);
}

// Any real the writer makes: finite, subnormal, infinite or NaN, the whole text.
bool readReal(const std::string& s, double& out) {
    // strtod would skip a leading space, so it is refused here; an empty text holds no number.
    if (s.empty() || s[0] == ' ') return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be taken for this text's.
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // The number must reach to the end of the text: '1.5x' stops at the x and is refused.
    if (end != s.c_str() + s.size()) return false;
    // An overflow is no number the writer made; an underflow is a subnormal, kept exactly.
    if (errno == ERANGE && std::isinf(v)) return false;
    out = v;
    return true;
}

// Reads one state file for a single call of run(). Each line goes through line(), which picks the
// check for what expect says comes next; an accepted line has its values stored in state and
// expect moved on where its part is done. A false ends the read with the message fail() made, and
// if the lines run out, expect tells cutShort() what was still to come.
class Parser {
public:
    Parser(std::istream& in, const std::string& name) : lines(in), name(name) {}

    std::optional<SavedState> run(std::string& error);

private:
    // In the order of the file. ConstantOrTick and Body last for as many lines as there are
    // constants and bodies; the others are left after one line.
    enum class Expect { Header, Seed, ConstantOrTick, Mouse, Bodies, Body, End, Nothing };

    bool fail(const std::string& what) {
        message = name + ":" + std::to_string(lines.number) + ": " + what;
        return false;
    }
    bool whole(const std::string& what, const std::string& text, std::uint64_t max, std::uint64_t& out);
    bool real(const std::string& what, const std::string& text, double& out);
    bool line(const std::vector<std::string>& f);
    bool constantOrTick(const std::vector<std::string>& f);
    bool mouse(const std::vector<std::string>& f);
    bool bodiesLine(const std::vector<std::string>& f);
    bool body(const std::vector<std::string>& f);
    std::string cutShort() const;

    LineReader lines;
    const std::string& name;
    std::string message;
    SavedState state;
    Expect expect = Expect::Header;
    std::uint64_t bodyCountDeclared = 0;
};

bool Parser::whole(const std::string& what, const std::string& text, std::uint64_t max, std::uint64_t& out) {
    if (parseUnsignedArgument(text, max, out)) return true;
    if (allDigits(text)) return fail(what + " " + quoted(text) + " is too large; at most " + std::to_string(max));
    return fail(what + " " + quoted(text) + " is not a whole number of 0 or more");
}

// Takes infinities and NaNs too, since realText() writes them; body() refuses them afterwards for
// mass and radius alone.
bool Parser::real(const std::string& what, const std::string& text, double& out) {
    if (readReal(text, out)) return true;
    return fail(what + " " + quoted(text) + " is not a number");
}

// A constant leaves expect as it is, so the next line may be another; only 'tick' moves on.
bool Parser::constantOrTick(const std::vector<std::string>& f) {
    if (f[0] == "tick") {
        if (f.size() != 2) return fail("'tick' needs exactly one number");
        if (!whole("tick", f[1], UINT64_MAX, state.tick)) return false;
        expect = Expect::Mouse;
        return true;
    }
    bool known = false;
    for (const ConstantKey& key : constantKeys()) known = known || (key.inFile && f[0] == key.name);
    if (!known) return fail(quoted(f[0]) + " is neither a constant of consts.ini nor the 'tick' line");
    if (f.size() != 2) return fail("constant " + f[0] + " needs exactly one value");
    if (!readConstantValue(f[0], f[1], state.constants))
        return fail("constant " + f[0] + " " + quoted(f[1]) + " is not a number of its kind within range");
    return true;
}

bool Parser::mouse(const std::vector<std::string>& f) {
    if (f[0] != "mouse") return fail("expected the 'mouse' line after 'tick', found " + quoted(f[0]));
    // Can be set before the fields are checked, because a failure below ends the read and state is
    // not handed out.
    expect = Expect::Bodies;
    if (f.size() == 2 && f[1] == "none") return true;
    if (f.size() != 4) return fail("the mouse line must read 'mouse none' or 'mouse I X Y'");
    state.held = true;
    // The index has no upper bound yet, as the world's size is not known; bodiesLine() checks it.
    return whole("held body", f[1], UINT64_MAX, state.heldBody) && real("target x", f[2], state.target.x) &&
           real("target y", f[3], state.target.y);
}

// The constants must make a world, and that world must have as many bodies as the file.
bool Parser::bodiesLine(const std::vector<std::string>& f) {
    if (f[0] != "bodies") return fail("expected the 'bodies' line after 'mouse', found " + quoted(f[0]));
    if (f.size() != 2) return fail("'bodies' needs exactly one number");
    if (!whole("bodies", f[1], UINT64_MAX, bodyCountDeclared)) return false;
    const std::string tooLarge = worldSizeError(state.constants, name);
    // The message begins with the file's name, which fail() gives with the line.
    if (!tooLarge.empty()) return fail("the constants above make no world: " + tooLarge.substr(name.size() + 2));
    const std::uint64_t made = static_cast<std::uint64_t>(bodyCount(state.constants));
    if (bodyCountDeclared != made)
        return fail("bodies " + f[1] + " does not fit the constants above, which make " + std::to_string(made) +
                    " bodies");
    // The earliest place for this check, since the mouse line comes before the count. With 10
    // bodies, 9 may be held and 10 may not.
    if (state.held && state.heldBody >= made)
        return fail("the mouse holds body " + std::to_string(state.heldBody) + ", but the world has " +
                    std::to_string(made) + " bodies, 0 to " + std::to_string(made - 1));
    // Reserved only now that the file's number equals the one worked out from the constants, so a
    // wrong count does not decide how much memory is asked for.
    state.bodies.reserve(made);
    // A world without bodies goes straight to 'end'; Body would wait for a line that never comes.
    expect = made ? Expect::Body : Expect::End;
    return true;
}

bool Parser::body(const std::vector<std::string>& f) {
    const std::size_t index = state.bodies.size();
    if (f[0] == "end")
        return fail("the file ends after " + std::to_string(index) + " of its " + std::to_string(bodyCountDeclared) +
                    " bodies");
    // Compared as text, so '007' is refused where 7 is due: the index must look just as
    // stateFileText() writes it.
    if (f[0] != std::to_string(index)) return fail("expected body " + std::to_string(index) + ", found " + quoted(f[0]));
    if (f.size() != 12)
        return fail(std::string(f.size() < 12 ? "missing" : "extra") +
                    " fields: a body's line reads 'I x y vx vy fx fy z vz fz mass radius'");
    SavedBody b;
    // Names and targets go in pairs, in the order of the line: x and y of position, velocity and
    // force come first, then the three z values. A change here needs the same change in
    // stateFileText().
    static const char* const names[] = {"x", "y", "vx", "vy", "fx", "fy", "z", "vz", "fz", "mass", "radius"};
    double* const into[] = {&b.pos.x, &b.pos.y, &b.vel.x, &b.vel.y, &b.force.x, &b.force.y,
                            &b.pos.z, &b.vel.z, &b.force.z, &b.mass, &b.radius};
    for (std::size_t i = 0; i < 11; ++i)
        if (!real(names[i], f[i + 1], *into[i])) return false;
    // The step divides by the mass and sizes its grid by the radius.
    if (!(b.mass > 0) || !std::isfinite(b.mass)) return fail("mass " + quoted(f[10]) + " is not above 0 and finite");
    // The test is turned round so that a NaN, for which >= is false, is refused too. A radius of 0
    // passes, unlike a mass of 0.
    if (!(b.radius >= 0) || !std::isfinite(b.radius))
        return fail("radius " + quoted(f[11]) + " is not 0 or more and finite");
    state.bodies.push_back(b);
    if (state.bodies.size() == bodyCountDeclared) expect = Expect::End;
    return true;
}

// Needs at least one field, which run() sees to by skipping blank lines, so f[0] can be read in
// each case.
bool Parser::line(const std::vector<std::string>& f) {
    switch (expect) {
        case Expect::Header:
            if (f[0] != "pelvanto-state") return fail("not a state file: the first line must be 'pelvanto-state 1'");
            if (f.size() != 2) return fail("the first line must be 'pelvanto-state 1', with the version only");
            if (f[1] != "1") return fail("state version " + quoted(f[1]) + " is not known; this program reads version 1");
            expect = Expect::Seed;
            return true;
        case Expect::Seed: {
            if (f[0] != "seed" || f.size() != 2) return fail("the second line must be 'seed N'");
            std::uint64_t seed = 0;
            if (!whole("seed", f[1], 4294967295u, seed)) return false;
            state.seed = static_cast<std::uint32_t>(seed);
            expect = Expect::ConstantOrTick;
            return true;
        }
        case Expect::ConstantOrTick:
            return constantOrTick(f);
        case Expect::Mouse:
            return mouse(f);
        case Expect::Bodies:
            return bodiesLine(f);
        case Expect::Body:
            return body(f);
        case Expect::End:
            if (f[0] != "end" || f.size() != 1) return fail("expected 'end' after the last body, found " + quoted(f[0]));
            expect = Expect::Nothing;
            return true;
        case Expect::Nothing:
            return fail("nothing may follow the 'end' line, found " + quoted(f[0]));
    }
    return false;
}

// Called when the lines ran out without a fault; expect then names the first line that is missing.
// With 2 of 5 bodies read it says 'after 2 of its 5 bodies'.
std::string Parser::cutShort() const {
    switch (expect) {
        case Expect::Header: return "the file is empty; a state file begins with 'pelvanto-state 1'";
        case Expect::Seed: return "the file ends before its 'seed' line";
        case Expect::ConstantOrTick: return "the state is cut short: the file ends before its 'tick' line";
        case Expect::Mouse: return "the state is cut short: the file ends before its 'mouse' line";
        case Expect::Bodies: return "the state is cut short: the file ends before its 'bodies' line";
        case Expect::Body:
            return "the state is cut short: the file ends after " + std::to_string(state.bodies.size()) + " of its " +
                   std::to_string(bodyCountDeclared) + " bodies";
        default: return "the state is cut short: there is no 'end' line";
    }
}

std::optional<SavedState> Parser::run(std::string& error) {
    std::string text;
    bool ok = true;
    while (ok && lines.next(text)) {
        if (lines.tooLong) {
            ok = fail("the line is longer than " + std::to_string(LineReader::longestLine) + " bytes");
            break;
        }
        const std::vector<std::string> f = splitFields(text);
        // Blank lines are kept out of the way, except where the first two lines belong.
        if (f.empty()) {
            if (expect == Expect::Header) ok = fail("not a state file: the first line must be 'pelvanto-state 1'");
            continue;
        }
        ok = line(f);
    }
    if (ok && expect != Expect::Nothing) {
        if (lines.number == 0) lines.number = 1;
        ok = fail(cutShort());
    }
    if (!ok) {
        error = message;
        return std::nullopt;
    }
    // state is a member, so a plain return would copy its bodies; after the move the parser has
    // nothing left to give.
    return std::move(state);
}

}  // namespace

// Copies values and keeps no pointer to a body: the held one is stored by its index, which a World
// built later from the same constants can use.
SavedState captureState(const World& world, std::uint32_t seed, const Constants& c, std::uint64_t tick) {
    SavedState s;
    s.seed = seed;
    s.constants = c;
    s.tick = tick;
    s.bodies.reserve(world.bodies.size());
    for (const Body* b : world.bodies) s.bodies.push_back(SavedBody{b->pos, b->vel, b->force, b->mass, b->radius});
    if (world.dragged) {
        s.held = true;
        s.heldBody = bodyIndex(world, world.dragged);
        s.target = world.dragged->target;
    }
    return s;
}

// The World must already be made from s.constants, as only the bodies and the mouse are set here;
// seed, constants and tick are left to the caller. If the counts differ, the bodies both have are
// set and the rest keep their motion, mass and radius.
void restoreState(World& world, const SavedState& s) {
    for (std::size_t i = 0; i < world.bodies.size() && i < s.bodies.size(); ++i) {
        Body& b = *world.bodies[i];
        const SavedBody& from = s.bodies[i];
        b.pos = from.pos;
        b.vel = from.vel;
        b.force = from.force;
        b.mass = from.mass;
        b.radius = from.radius;
        b.dragged = false;
    }
    // The pointer and the body's own flag must agree, so the old hold is cleared first and both
    // are then set together for the held body. An index outside the World leaves nothing held.
    world.dragged = nullptr;
    if (s.held && s.heldBody < world.bodies.size()) {
        world.dragged = world.bodies[s.heldBody];
        world.dragged->dragged = true;
        world.dragged->target = s.target;
    }
}

// The lines must come in the order of Parser::Expect, since the reader takes no other.
std::string stateFileText(const SavedState& s) {
    std::string text = "pelvanto-state 1\nseed " + std::to_string(s.seed) + "\n" + constantsFileText(s.constants);
    text += "tick " + std::to_string(s.tick) + "\n";
    if (s.held)
        text += "mouse " + std::to_string(s.heldBody) + " " + realText(s.target.x) + " " + realText(s.target.y) + "\n";
    else
        text += "mouse none\n";
    text += "bodies " + std::to_string(s.bodies.size()) + "\n";
    for (std::size_t i = 0; i < s.bodies.size(); ++i) {
        const SavedBody& b = s.bodies[i];
        text += std::to_string(i);
        for (double v : {b.pos.x, b.pos.y, b.vel.x, b.vel.y, b.force.x, b.force.y, b.pos.z, b.vel.z, b.force.z, b.mass,
                         b.radius})
            text += " " + realText(v);
        text += "\n";
    }
    return text + "end\n";
}

bool writeStateFile(OutputFile& file, const SavedState& state, std::string& error) {
    // The whole text is built before the file is asked to take it.
    return file.replace(stateFileText(state), error);
}

std::optional<SavedState> readState(std::istream& in, const std::string& name, std::string& error) {
    Parser parser(in, name);
    return parser.run(error);
}

std::optional<SavedState> readStateFile(const std::string& path, std::string& error) {
    std::optional<SavedState> state;
    // If the callback is not run, or the parse fails, state stays empty.
    readRegularFile(path, "state file", error, [&](std::istream& in) { state = readState(in, path, error); });
    return state;
}

}  // namespace pelvanto
