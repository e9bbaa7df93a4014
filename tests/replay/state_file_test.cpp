// The state file: a saved moment reads back to the same bits and runs on exactly as the run
// it was taken from, and every broken file is refused with its line and reason.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "replay/state_file.h"
#include "replay/world_state.h"

namespace pelvanto {
namespace {

// Wraps the text in a stream and passes the name `moment.state`, which is why the messages
// expected from this helper begin with `moment.state:` and a line number.
std::optional<SavedState> read(const std::string& text, std::string& error) {
    std::istringstream in(text);
    return readState(in, "moment.state", error);
}

// Compares bytes because == would call a NaN unequal to itself and 0.0 equal to -0.0, and the
// tests here need the opposite in both cases.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const Vector3& a, const Vector3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

// Every body's position, velocity and force, bit for bit.
bool sameState(const World& a, const World& b) {
    // Both worlds go through captureWorldState, so only what it records is compared. The sizes are
    // checked first, which keeps memcmp from reading past the shorter state.
    WorldState x, y;
    captureWorldState(a, x);
    captureWorldState(b, y);
    return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(BodyState)) == 0;
}

class StateFile : public ::testing::Test {
protected:
    // The tests assign to the global constants, so each one ends by putting the defaults back;
    // otherwise a body count set in one test would shape the worlds of the next.
    void TearDown() override { constants = Constants{}; }
};

// Every kind of real a blown-up or odd world holds comes back bit for bit.
TEST_F(StateFile, TextReadsBackToTheSameBits) {
    // Exponent bits all ones, the quiet bit set and 0x123 in the low bits: a NaN that a reader
    // returning the default quiet NaN would not reproduce.
    std::uint64_t payloadBits = 0x7ff8000000000123u;
    double payloadNan = 0;
    std::memcpy(&payloadNan, &payloadBits, sizeof payloadNan);
    // 5e-324 is the smallest subnormal, the next value is minus the largest subnormal, and the one
    // after is the largest finite double, so the ends of both ranges are covered.
    const double awkward[] = {0.1, -0.0, 1.0 / 3.0, 5e-324, -2.2250738585072009e-308, 1.7976931348623157e308,
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                              payloadNan, -payloadNan};
    SavedState s;
    // The largest 32-bit value; the tick below is likewise the largest 64-bit one, 2^64 - 1, which
    // would be lost in a signed integer or a double.
    s.seed = 4294967295u;
    // With no _cnt_pel, the world has just _cnt_balls bodies, here the 12 values of awkward. The
    // two must agree, as the reader refuses a body count that the constants do not make.
    s.constants._cnt_pel = 0;
    s.constants._cnt_balls = static_cast<int>(std::size(awkward));
    s.constants._kV2 = 1.0 / 7.0;
    s.tick = 18446744073709551615u;
    s.held = true;
    s.heldBody = 3;
    // The mouse line holds only X and Y, so z has to be 0 here for the whole target to compare
    // equal.
    s.target = {-0.0, 1e300, 0};
    // The minus sign sits in a different component of each vector, so exchanging position,
    // velocity or force as a whole would change the bits. Mass stays an ordinary number because
    // one that is not above 0 and finite is refused.
    for (double v : awkward) s.bodies.push_back(SavedBody{{v, -v, v}, {v, v, -v}, {-v, v, v}, 50, 15});
    std::string error;
    const auto r = read(stateFileText(s), error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->seed, s.seed);
    EXPECT_EQ(r->tick, s.tick);
    EXPECT_TRUE(sameConstants(r->constants, s.constants));
    EXPECT_TRUE(r->held);
    EXPECT_EQ(r->heldBody, 3u);
    EXPECT_TRUE(sameBits(r->target, s.target));
    // An assertion that stops the test, since the loop below indexes both lists by the same i.
    ASSERT_EQ(r->bodies.size(), s.bodies.size());
    for (std::size_t i = 0; i < s.bodies.size(); ++i) {
        SCOPED_TRACE(awkward[i]);
        EXPECT_TRUE(sameBits(r->bodies[i].pos, s.bodies[i].pos));
        EXPECT_TRUE(sameBits(r->bodies[i].vel, s.bodies[i].vel));
        EXPECT_TRUE(sameBits(r->bodies[i].force, s.bodies[i].force));
    }
    // Written again, the text is the same.
    EXPECT_EQ(stateFileText(*r), stateFileText(s));
}

// A state taken mid-run, with a body held and a radius the panel's _R0 no longer gives, put
// into a World built with another seed, runs on to the bits of the run it came from.
TEST_F(StateFile, RestoredWorldRunsOnAsTheOriginal) {
    constants._cnt_pel = 3;
    constants._pel_circle = 1;
    constants._cnt_balls = 5;
    World original;
    original.build(7);
    // A held body is recorded twice, as a flag and target on the body and as a pointer in the
    // world; both are set before stepping.
    original.bodies[10]->dragged = true;
    original.bodies[10]->target = {600, 400, 0};
    original.dragged = original.bodies[10];
    for (int t = 0; t < 40; ++t) original.step();
    // Changed after the build and before the capture: the bodies keep radius 6 while the saved
    // constants say 9, so the radius can come back right only from the bodies' own lines.
    constants._R0 = 9;
    std::string error;
    const auto saved = read(stateFileText(captureState(original, 7, constants, 40)), error);
    ASSERT_TRUE(saved) << error;
    // Must come before build, which receives only a seed and takes the body counts from the global
    // constants.
    constants = saved->constants;
    World copy;
    // Another seed than the original's 7, so the match below has to come from restoreState and not
    // from an identical build.
    copy.build(12345);
    restoreState(copy, *saved);
    EXPECT_TRUE(sameState(copy, original));
    // The pointer must lead to the copy's own body 10, not to the original's.
    EXPECT_EQ(copy.dragged, copy.bodies[10]);
    EXPECT_EQ(copy.bodies[0]->radius, 6);
    // The copy steps with its own thread setting, so the final comparison also requires that the
    // number of threads leaves the bits unchanged.
    copy.setStepThreads(3);
    for (int t = 0; t < 25; ++t) {
        original.step();
        copy.step();
    }
    EXPECT_TRUE(sameState(copy, original));
}

TEST_F(StateFile, BrokenFilesNameTheLineAndWhatIsWrong) {
    SavedState small;
    small.constants._cnt_pel = 0;
    small.constants._cnt_balls = 2;
    small.bodies = {SavedBody{{1, 2, 0}, {}, {}, 50, 15}, SavedBody{{3, 4, 0}, {}, {}, 50, 15}};
    const std::string good = stateFileText(small);
    const std::size_t bodiesAt = good.find("bodies 2\n");
    // Finds body 1's line by its index and position, 1 then 3 4.
    const std::size_t lastBody = good.find("1 3 4");
    const std::string head = good.substr(0, bodiesAt);  // up to the bodies line, 25 lines
    // The 9 is the length of "bodies 2" with its newline, so this is body 0's whole line, newline
    // included.
    const std::string body0 = good.substr(bodiesAt + 9, lastBody - bodiesAt - 9);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // Where the text runs out, the message names the last line present; where a line is wrong, it
    // names that line. The binary case gives its length, 11, because the text contains a zero
    // byte, and its literal is split so that the E is not read as part of the hex escape.
    const Case cases[] = {
        {"empty file", "", "moment.state:1: the file is empty; a state file begins with 'pelvanto-state 1'"},
        {"binary garbage", std::string("\x7f" "ELF\x02\x01\0\xff\n\x9c\n", 11), "moment.state:1: not a state file: the first line must be 'pelvanto-state 1'"},
        {"a replay file", "pelvanto-replay 1\nseed 1\nend 0\n", "moment.state:1: not a state file: the first line must be 'pelvanto-state 1'"},
        {"another version", "pelvanto-state 2\n" + good.substr(17), "moment.state:1: state version '2' is not known; this program reads version 1"},
        {"cut short in the header", "pelvanto-state 1\n", "moment.state:1: the file ends before its 'seed' line"},
        {"cut short before the tick", good.substr(0, good.find("tick")), "moment.state:22: the state is cut short: the file ends before its 'tick' line"},
        {"cut short in the bodies", head + "bodies 2\n" + body0, "moment.state:26: the state is cut short: the file ends after 1 of its 2 bodies"},
        {"cut short before the end line", good.substr(0, good.size() - 4), "moment.state:27: the state is cut short: there is no 'end' line"},
        {"end among the bodies", head + "bodies 2\n" + body0 + "end\n", "moment.state:27: the file ends after 1 of its 2 bodies"},
        {"more bodies than the constants make", head + "bodies 3\n", "moment.state:25: bodies 3 does not fit the constants above, which make 2 bodies"},
        {"constants making no world", "pelvanto-state 1\nseed 1\n_cnt_balls 100001\ntick 0\nmouse none\nbodies 100001\n", nullptr},
        {"a body out of order", head + "bodies 2\n" + good.substr(lastBody), "moment.state:26: expected body 0, found '1'"},
        {"a body missing a field", head + "bodies 2\n0 1 2 0 0 0 0 0 0 0 50\n", "moment.state:26: missing fields: a body's line reads 'I x y vx vy fx fy z vz fz mass radius'"},
        {"a body's real garbage", head + "bodies 2\n0 1 2 0 0 0 0 0 0 0 50 1.5.5\n", "moment.state:26: radius '1.5.5' is not a number"},
        {"a real beyond double", head + "bodies 2\n0 1e999 2 0 0 0 0 0 0 0 50 15\n", "moment.state:26: x '1e999' is not a number"},
        {"a mass of 0", head + "bodies 2\n0 1 2 0 0 0 0 0 0 0 0 15\n", "moment.state:26: mass '0' is not above 0 and finite"},
        {"the mouse on no body", good.substr(0, good.find("mouse")) + "mouse 2 0 0\nbodies 2\n", "moment.state:25: the mouse holds body 2, but the world has 2 bodies, 0 to 1"},
        {"a mouse line of garbage", good.substr(0, good.find("mouse")) + "mouse 1 2\n", "moment.state:24: the mouse line must read 'mouse none' or 'mouse I X Y'"},
        {"unknown key", "pelvanto-state 1\nseed 1\n_X 3\n", "moment.state:3: '_X' is neither a constant of consts.ini nor the 'tick' line"},
        {"a line after the end", good + "0 1 2\n", "moment.state:29: nothing may follow the 'end' line, found '0'"},
        {"a line without end", "pelvanto-state 1\n" + std::string(100000, '7'), "moment.state:2: the line is longer than 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read(c.text, error));
        // A null message means only the beginning is fixed: rfind from position 0 can match
        // nowhere but at the start, and the reason that follows is left open.
        if (c.message) EXPECT_EQ(error, c.message);
        else EXPECT_EQ(error.rfind("moment.state:6: the constants above make no world: ", 0), 0u) << error;
    }
    // The unaltered text must be accepted, which shows that the refusals of its variants come from
    // the changes made to it.
    std::string error;
    EXPECT_TRUE(read(good, error)) << error;
}

// Only a regular file is read: a folder, a FIFO (which would hold the open) and a device
// (which never ends) are refused by kind before a byte is read.
TEST_F(StateFile, PathsThatAreNoRegularFileAreRefusedAtOnce) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pelvanto-state-test";
    std::filesystem::create_directories(dir);
    // If an interrupted run left the FIFO behind, mkfifo fails and the existing one serves.
    const std::string fifo = (dir / "fifo").string();
    ::mkfifo(fifo.c_str(), 0600);
    struct Case {
        std::string path;
        std::string message;
    };
    // These messages carry a path but no line number, since the refusal comes before any line is
    // read.
    const Case cases[] = {
        {"/nonexistent/a.state", "/nonexistent/a.state: cannot open the state file: No such file or directory"},
        {dir.string(), dir.string() + ": cannot read the state file: it is a directory"},
        {fifo, fifo + ": cannot read the state file: it is a FIFO, not a regular file"},
        {"/dev/zero", "/dev/zero: cannot read the state file: it is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        // Failed EXPECT checks do not leave the test, so the folder is still removed at the end.
        EXPECT_FALSE(readStateFile(c.path, error));
        EXPECT_EQ(error, c.message);
    }
    std::filesystem::remove_all(dir);
}

TEST(WorldStateText, EveryNanIsWrittenAlikeAndOtherRealsToSeventeenDigits) {
    // The NaN of an invalid operation is negative on x86 and may be positive elsewhere.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One body of six reals; the text puts its index, 0, in front of them.
    const WorldState state = {{-nan, nan, -0.0, 0.1, inf, -inf}};
    char* text = nullptr;
    std::size_t size = 0;
    // The buffer and size can be relied on only after a flush or close, so fclose comes before the
    // comparison. The buffer then belongs to the caller and is released with free.
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_TRUE(writeWorldState(out, state));
    std::fclose(out);
    // The sign is dropped for NaN alone: -0 and -inf keep theirs. At seventeen digits 0.1 shows as
    // 0.10000000000000001, enough to tell any two doubles apart.
    EXPECT_EQ(std::string(text, size), "0 nan nan -0 0.10000000000000001 inf -inf\n");
    std::free(text);
}

}  // namespace
}  // namespace pelvanto
