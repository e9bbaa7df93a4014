// The replay file: what the writer makes reads back to the same run, every broken file is
// refused with its line and reason, and events act on a World as the mouse does.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "replay/line_reader.h"
#include "replay/replay_file.h"

namespace pelvanto {
namespace {

const std::string head = "pelvanto-replay 1\nseed 3\n";

// Parses text held in memory. The name passed in is only the label that messages start with, and a
// refused text gives an empty optional with the reason in error.
std::optional<Recording> read(const std::string& text, std::string& error) {
    std::istringstream in(text);
    return readReplay(in, "run.txt", error);
}

TEST(ReplayFile, WrittenFileReadsBackToTheSameBits) {
    Constants c;
    // Neither 1/3 nor 0.1 has an exact binary form, so a writer that printed too few digits would
    // read back a different double here.
    c._W = 1.0 / 3.0;
    c._cnt_balls = 7;
    c._kV2 = 0.1;
    // Two events share tick 0, so equal ticks must be accepted and keep their order. The
    // coordinates cover a tiny and a huge exponent and a negative zero, which a careless number
    // format would lose.
    const std::vector<ReplayEvent> events = {
        {0, ReplayEventKind::Press, 22, 0.1, -2.5e-300},
        {0, ReplayEventKind::Move, 0, 1e300, -0.0},
        {4, ReplayEventKind::Release, 0, 0, 0},
        {9, ReplayEventKind::Press, 0, 400, 300},
    };
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "pelvanto-replay-roundtrip.txt";
    std::string error;
    {
        // The writer lives only inside this block, so it is gone before the file is read back and
        // removed.
        ReplayWriter writer;
        // 4294967295 is the largest seed the reader accepts; one more is refused among the broken
        // files below.
        ASSERT_TRUE(writer.open(path.string(), 4294967295u, c, error)) << error;
        for (const ReplayEvent& e : events) ASSERT_TRUE(writer.write(e, error)) << error;
        ASSERT_TRUE(writer.end(12, error)) << error;
    }
    const auto r = readReplayFile(path.string(), error);
    // Removed before the result is checked, because a failing ASSERT returns from the test at once
    // and would leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->seed, 4294967295u);
    EXPECT_EQ(r->endTick, 12u);
    // Both sides are compared as formatted text, key by key, so that a mismatch is reported with
    // the name of its constant.
    for (const ConstantKey& key : constantKeys()) EXPECT_EQ(formatConstant(r->constants, key), formatConstant(c, key)) << key.name;
    ASSERT_EQ(r->events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r->events[i].tick, events[i].tick);
        EXPECT_EQ(r->events[i].kind, events[i].kind);
        EXPECT_EQ(r->events[i].body, events[i].body);
        // Compared as bytes because == takes -0.0 and 0.0 for equal, and the sign of the zero in
        // the second event has to survive.
        EXPECT_EQ(std::memcmp(&r->events[i].x, &events[i].x, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&r->events[i].y, &events[i].y, sizeof(double)), 0);
    }
}

TEST(ReplayFile, HeaderHoldsTheTwentyConstantsInTheirOrder) {
    std::istringstream header(replayHeader(5, Constants{}));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(header, line)) lines.push_back(line);
    // The format line, the seed line and twenty constants make 22, so the last constant stands at
    // index 21.
    ASSERT_EQ(lines.size(), 22u);
    EXPECT_EQ(lines[0], "pelvanto-replay 1");
    EXPECT_EQ(lines[1], "seed 5");
    EXPECT_EQ(lines[2], "_W 800");
    EXPECT_EQ(lines[21], "_dt 0.01");
    // The reader refuses nodeMass as an unknown key, so a header that held it could not be read
    // back.
    for (const std::string& l : lines) EXPECT_EQ(l.find("nodeMass"), std::string::npos);
}

TEST(ReplayFile, HandWrittenFileKeepsTheDefaultsOfKeysItLeavesOut) {
    std::string error;
    // Mixes CR LF with LF and puts blank lines in the middle and at the end. Body 44 would be out
    // of range in the default world of 42 bodies; it is accepted because indices are checked
    // against the world that this file's own constants make. The end tick may equal the tick of
    // the last event, here 3.
    const auto r = read(head + "_cnt_balls 5\r\n_kV 1e-1\n\nat 2 press 44 10 20\nat 2 move 11 21\nat 3 release\nend 3\n\n", error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->constants._cnt_balls, 5);
    EXPECT_EQ(r->constants._kV, 0.1);
    EXPECT_EQ(r->constants._W, 800);
    ASSERT_EQ(r->events.size(), 3u);
    EXPECT_EQ(r->events[1].kind, ReplayEventKind::Move);
    EXPECT_EQ(r->events[1].x, 11);
}

TEST(ReplayFile, BrokenFilesNameTheLineAndWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // the whole message
    };
    // Well past the bound of 1000 bytes that a line may have.
    const std::string bigLine(5000, 'x');
    // The number after the file name is the line where reading gave up. For a file that is cut
    // short that is the last line present: two header lines and two events give 4. The binary case
    // passes its length of 10, since a string made from the bare literal would stop at the first
    // zero byte.
    const Case cases[] = {
        {"empty file", "", "run.txt:1: the file is empty; a replay file begins with 'pelvanto-replay 1'"},
        {"wrong first line", "hello\n", "run.txt:1: not a replay file: the first line must be 'pelvanto-replay 1'"},
        {"binary garbage", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "run.txt:1: not a replay file: the first line must be 'pelvanto-replay 1'"},
        {"unknown version", "pelvanto-replay 2\nseed 1\nend 0\n", "run.txt:1: replay version '2' is not known; this program reads version 1"},
        {"no seed line", "pelvanto-replay 1\nend 0\n", "run.txt:2: the second line must be 'seed N'"},
        {"bad seed", "pelvanto-replay 1\nseed -4\nend 0\n", "run.txt:2: seed '-4' is not a whole number of 0 or more"},
        {"seed too large", "pelvanto-replay 1\nseed 4294967296\nend 0\n", "run.txt:2: seed '4294967296' is too large; at most 4294967295"},
        {"unknown key", head + "_X 1\nend 0\n", "run.txt:3: '_X' is neither a constant of consts.ini nor 'at' or 'end'"},
        {"nodeMass is no key", head + "nodeMass 1\nend 0\n", "run.txt:3: 'nodeMass' is neither a constant of consts.ini nor 'at' or 'end'"},
        {"constant out of range", head + "_cnt_balls 2147483648\nend 0\n", "run.txt:3: constant _cnt_balls '2147483648' is not a number of its kind within range"},
        {"constant missing its value", head + "_W\nend 0\n", "run.txt:3: constant _W needs exactly one value"},
        {"constant after an event", head + "at 0 release\n_W 5\nend 0\n", "run.txt:4: '_W' is no event; constants come before the first event"},
        {"world too large", head + "_cnt_pel 100000\n_cnt_nodes 100000\nend 0\n", nullptr},
        {"tick goes back", head + "at 5 release\nat 4 release\nend 9\n", "run.txt:4: tick 4 is smaller than the tick 5 before it"},
        {"tick too large", head + "at 18446744073709551616 release\nend 0\n", "run.txt:3: tick '18446744073709551616' is too large; at most 18446744073709551615"},
        {"unknown event", head + "at 1 click 3\nend 1\n", "run.txt:3: unknown event 'click'; the events are press, move and release"},
        {"press missing a field", head + "at 1 press 3 10\nend 1\n", "run.txt:3: missing fields: the line must read 'at T press I X Y'"},
        {"release with an extra field", head + "at 1 release 3\nend 1\n", "run.txt:3: extra fields: the line must read 'at T release'"},
        {"at without an event", head + "at 1\nend 1\n", "run.txt:3: 'at' needs a tick and an event"},
        {"index negative", head + "at 0 press -1 0 0\nend 1\n", "run.txt:3: body index '-1' is negative"},
        {"index out of range", head + "at 0 press 42 0 0\nend 1\n", "run.txt:3: body index 42 is out of range; the world has 42 bodies, 0 to 41"},
        {"target not finite", head + "at 0 press 1 0 1e999\nend 1\n", "run.txt:3: y '1e999' is not a finite number"},
        {"move not a number", head + "at 0 move x 1\nend 1\n", "run.txt:3: x 'x' is not a finite number"},
        {"end before the last event", head + "at 7 release\nend 6\n", "run.txt:4: end 6 comes before the last event, at tick 7"},
        {"end without a tick", head + "end\n", "run.txt:3: 'end' needs exactly one tick"},
        {"line after end", head + "end 3\nat 3 release\n", "run.txt:4: nothing may follow the 'end' line, found 'at'"},
        {"line too long", head + bigLine + "\n", "run.txt:3: the line is longer than 1000 bytes"},
        {"cut short", head + "at 2 press 1 5 5\nat 8 move 1 2\n", "run.txt:4: the recording is cut short: there is no 'end' line; the last tick it reached is 8 (add 'end 8' as the last line to replay it that far)"},
        {"cut short in the header", "pelvanto-replay 1\n", "run.txt:1: the file ends before its 'seed' line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(read(c.text, error));
        if (c.message) EXPECT_EQ(error, c.message);
        else EXPECT_EQ(error.rfind("run.txt:5: the constants above make no world: _cnt_pel ", 0), 0u) << error;
    }
}

TEST(ReplayFile, FilesThatCannotBeReadSaySo) {
    std::string error;
    EXPECT_FALSE(readReplayFile("/nonexistent/run.txt", error));
    EXPECT_EQ(error, "/nonexistent/run.txt: cannot open the replay file: No such file or directory");
    EXPECT_FALSE(readReplayFile(std::filesystem::temp_directory_path().string(), error));
    // Only a part is compared, since the message may hold the temporary folder's path, which
    // differs between machines.
    EXPECT_NE(error.find("it is a directory"), std::string::npos) << error;
    // Never waited on, and never read to an end it does not have.
    EXPECT_FALSE(readReplayFile("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero: cannot read the replay file: it is a character device, not a regular file");
    ReplayWriter writer;
    // Opening for writing fails on the missing folder, and the message names that folder as well
    // as the file.
    EXPECT_FALSE(writer.open("/nonexistent/run.txt", 1, Constants{}, error));
    EXPECT_EQ(error, "cannot write /nonexistent/run.txt: the folder /nonexistent does not exist");
}

// What the mouse does: a press takes the body and lets go of one still held, a move steers
// only a held body, a release lets go; a press on no body lets go too.
TEST(ReplayEvents, ActOnTheWorldAsTheMouseDoes) {
    // The world is built from the global constants, so they are reset first. The indices below
    // rely on the default 42 bodies: 41 is the last and 42 the first outside.
    constants = Constants{};
    World world;
    world.build(1);
    Body* a = world.bodies[3];
    Body* b = world.bodies[41];
    // Nothing is held yet, so the move has no body to steer and must not take one.
    applyReplayEvent(world, {0, ReplayEventKind::Move, 0, 9, 9});
    EXPECT_EQ(world.dragged, nullptr);
    applyReplayEvent(world, {0, ReplayEventKind::Press, 3, 100, 200});
    EXPECT_EQ(world.dragged, a);
    EXPECT_TRUE(a->dragged);
    EXPECT_EQ(a->target.x, 100);
    applyReplayEvent(world, {0, ReplayEventKind::Press, 41, 5, 6});
    EXPECT_FALSE(a->dragged);
    EXPECT_TRUE(b->dragged);
    applyReplayEvent(world, {0, ReplayEventKind::Move, 0, 7, 8});
    EXPECT_EQ(b->target.x, 7);
    EXPECT_EQ(b->target.y, 8);
    // The body let go keeps its old target; the move reached only the one now held.
    EXPECT_EQ(a->target.x, 100);
    // One past the last body stands for a press on empty space, which only lets go.
    applyReplayEvent(world, {0, ReplayEventKind::Press, 42, 0, 0});
    EXPECT_EQ(world.dragged, nullptr);
    EXPECT_FALSE(b->dragged);
    EXPECT_EQ(bodyIndex(world, b), 41u);
    // The number of bodies is the index that means no body, the same value a press on empty space
    // carries.
    EXPECT_EQ(bodyIndex(world, nullptr), world.bodies.size());

    // applyEventsAt takes the index of the first event not yet applied and returns the next such
    // index, to be passed in again. At tick 0 the press is applied and gives 1; at tick 1 the
    // release of tick 2 still waits, so 1 comes back; at tick 2 it is applied and gives 2, the end
    // of the list.
    const std::vector<ReplayEvent> events = {{0, ReplayEventKind::Press, 3, 1, 1}, {2, ReplayEventKind::Release}};
    EXPECT_EQ(applyEventsAt(world, events, 0, 0), 1u);
    EXPECT_EQ(applyEventsAt(world, events, 1, 1), 1u);
    EXPECT_EQ(world.dragged, a);
    EXPECT_EQ(applyEventsAt(world, events, 1, 2), 2u);
    EXPECT_EQ(world.dragged, nullptr);
}

// An endless source of one byte that counts what was taken from it.
class Endless : public std::streambuf {
public:
    std::size_t taken = 0;

protected:
    // Peeking consumes nothing and is not counted. The stream has no buffer, so each byte really
    // taken passes through uflow.
    int_type underflow() override { return 'x'; }
    int_type uflow() override {
        ++taken;
        return 'x';
    }
};

TEST(LineReader, AnEndlessLineIsReadOnlyToItsBound) {
    Endless source;
    std::istream endless(&source);
    LineReader lines(endless);
    std::string line;
    ASSERT_TRUE(lines.next(line));
    EXPECT_TRUE(lines.tooLong);
    EXPECT_EQ(line.size(), 1000u);
    // After a line that is too long the reader stops for good instead of searching for its end,
    // which here would never come.
    EXPECT_FALSE(lines.next(line));
    // The 1000 bytes kept, and at most one more to find out that the line goes on.
    EXPECT_LE(source.taken, 1001u);

    // Lines at the bound are whole; CR LF reads like LF.
    std::istringstream text(std::string(1000, 'a') + "\nb\r\n");
    // The bound leaves out the line ending: 1000 bytes and a newline still fit.
    LineReader fits(text);
    ASSERT_TRUE(fits.next(line));
    EXPECT_FALSE(fits.tooLong);
    EXPECT_EQ(line.size(), 1000u);
    ASSERT_TRUE(fits.next(line));
    EXPECT_EQ(line, "b");
    EXPECT_EQ(fits.number, 2u);
    // The newline that ends the text does not start an empty third line.
    EXPECT_FALSE(fits.next(line));
}

}  // namespace
}  // namespace pelvanto
