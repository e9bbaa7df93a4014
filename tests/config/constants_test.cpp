// The key table and the formatter, the checks made before a World is built, and loading
// consts.ini from the working directory or a path.

#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/constants.h"
#include "tests/config/constants_state.h"

namespace pelvanto {
namespace {

namespace fs = std::filesystem;

// The table's order is part of what is checked, since notes and warnings about several constants
// come out in record order. A new constant needs a row here at the same place as in the table.
TEST(ConstantsTable, ListsEveryConstantInRecordOrder) {
    struct Expected {
        const char* name;
        ConstantType type;
        bool inFile;
    };
    const ConstantType I = ConstantType::Int;
    const ConstantType R = ConstantType::Real;
    // The four ints are _cnt_pel, _pel_circle, _cnt_nodes and _cnt_balls. nodeMass is the one row
    // with inFile false: it can be formatted like the others, but the reader skips its name.
    const Expected expected[] = {
        {"_W", R, true},         {"_H", R, true},         {"_cnt_pel", I, true},
        {"_pel_circle", I, true}, {"_cnt_nodes", I, true}, {"_cnt_balls", I, true},
        {"_mB", R, true},        {"_RB", R, true},        {"_kNB", R, true},
        {"_R0", R, true},        {"_kG", R, true},        {"_kVG", R, true},
        {"nodeMass", R, false},  {"_g", R, true},         {"_kN", R, true},
        {"_kV", R, true},        {"_kV2", R, true},       {"_kA", R, true},
        {"_kVx", R, true},       {"_kVx2", R, true},      {"_dt", R, true},
    };
    const std::vector<ConstantKey>& keys = constantKeys();
    // This has to stop the test, because the loop runs to keys.size() and would index past the end
    // of expected if the table were longer.
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        // STREQ compares the characters; comparing the two char pointers would only tell whether
        // they are the same address.
        EXPECT_STREQ(keys[i].name, expected[i].name);
        EXPECT_EQ(keys[i].type, expected[i].type);
        EXPECT_EQ(keys[i].inFile, expected[i].inFile);
    }
}

// Distinct values for every key, checked field by field, so no key may reach another's field.
TEST(ConstantsTable, EveryKeyReachesItsOwnField) {
    // Each value is the key's place in the record, 1 to 21, so a value that lands in a wrong field
    // names the key it came from. nodeMass and 13 are skipped as two tokens that are no keys, and
    // _g after them still reads 14.
    std::istringstream in(
        "_W 1 _H 2 _cnt_pel 3 _pel_circle 4 _cnt_nodes 5 _cnt_balls 6 _mB 7 _RB 8 _kNB 9 "
        "_R0 10 _kG 11 _kVG 12 nodeMass 13 _g 14 _kN 15 _kV 16 _kV2 17 _kA 18 _kVx 19 "
        "_kVx2 20 _dt 21");
    Constants c;
    readConstants(in, c);
    EXPECT_EQ(c._W, 1);
    EXPECT_EQ(c._H, 2);
    EXPECT_EQ(c._cnt_pel, 3);
    EXPECT_EQ(c._pel_circle, 4);
    EXPECT_EQ(c._cnt_nodes, 5);
    EXPECT_EQ(c._cnt_balls, 6);
    EXPECT_EQ(c._mB, 7);
    EXPECT_EQ(c._RB, 8);
    EXPECT_EQ(c._kNB, 9);
    EXPECT_EQ(c._R0, 10);
    EXPECT_EQ(c._kG, 11);
    EXPECT_EQ(c._kVG, 12);
    // Still the default, not the 13 in the text.
    EXPECT_EQ(c.nodeMass, 4);
    EXPECT_EQ(c._g, 14);
    EXPECT_EQ(c._kN, 15);
    EXPECT_EQ(c._kV, 16);
    EXPECT_EQ(c._kV2, 17);
    EXPECT_EQ(c._kA, 18);
    EXPECT_EQ(c._kVx, 19);
    EXPECT_EQ(c._kVx2, 20);
    EXPECT_EQ(c._dt, 21);
}

// Each row changes at most one field of a default record and formats one key. The shortest text
// that reads back is wanted, so 0.1 gives 0.1 and not a run of seventeen digits, and minus zero
// keeps its sign.
TEST(ConstantsTable, FormatsIntsWholeAndRealsInTheFewestDigitsThatReadBack) {
    struct Case {
        const char* name;
        std::function<void(Constants&)> set;
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"default real", [](Constants&) {}, "_W", "800"},
        {"default fraction", [](Constants&) {}, "_kV2", "0.99999"},
        {"nodeMass", [](Constants&) {}, "nodeMass", "4"},
        {"smallest int", [](Constants& c) { c._cnt_balls = INT_MIN; }, "_cnt_balls", "-2147483648"},
        {"a tenth", [](Constants& c) { c._dt = 0.1; }, "_dt", "0.1"},
        {"large exponent", [](Constants& c) { c._W = 1e300; }, "_W", "1e+300"},
        {"minus zero", [](Constants& c) { c._W = -0.0; }, "_W", "-0"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Constants c;
        row.set(c);
        const ConstantKey* key = nullptr;
        // The pointer is used after this loop ends, so constantKeys() has to return a reference to
        // a table that lives on, not a temporary copy.
        for (const ConstantKey& k : constantKeys()) {
            if (std::string(k.name) == row.key) {
                key = &k;
            }
        }
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(formatConstant(c, *key), row.text);
    }
}

// ballMass and constantWarnings judge the same record separately and must agree: where the mass
// falls back to 50, a warning says so, and where it is kept, as with 1e-3, there is none. A
// negative chain count warns too but leaves the mass alone.
TEST(ConstantsChecks, BallMassFallsBackAndWarnsForNonMasses) {
    struct Case {
        const char* name;
        double mB;
        int cntPel;
        double mass;
        std::vector<std::string> warnings;
    };
    // NaN compares false with everything, so a check for a mass of 0 or less would let it through;
    // its row holds the check to accepting only what is above 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"defaults", 50, 2, 50, {}},
        {"a small positive mass is kept", 1e-3, 0, 1e-3, {}},
        {"zero mass", 0, 2, 50, {"consts.ini: _mB 0 is not a mass; using 50"}},
        {"negative mass", -2.5, 2, 50, {"consts.ini: _mB -2.5 is not a mass; using 50"}},
        {"not a number", nan, 2, 50, {"consts.ini: _mB nan is not a mass; using 50"}},
        {"negative chain count", 50, -3, 50,
         {"consts.ini: _cnt_pel -3 is negative; building no chains"}},
        {"both, in record order", -1, -1, 50,
         {"consts.ini: _cnt_pel -1 is negative; building no chains",
          "consts.ini: _mB -1 is not a mass; using 50"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Constants c;
        c._mB = row.mB;
        c._cnt_pel = row.cntPel;
        EXPECT_EQ(ballMass(c), row.mass);
        EXPECT_EQ(constantWarnings(c), row.warnings);
    }
}

// The count is chains times nodes plus balls, after negative chains and balls are raised to 0 and
// nodes to at least 2. So 3 chains of -5 nodes and 0 balls make 3 x 2 + 0 = 6 bodies. The limit of
// 100000 is itself allowed: 1 x 99998 + 2 passes and one node more is refused.
TEST(ConstantsChecks, CountsBodiesAndRefusesTooManyOfThem) {
    struct Case {
        const char* name;
        int cntPel, cntNodes, cntBalls;
        // The sum must be made in 64 bits. With all three counts at INT_MAX it is
        // 4611686016279904256, which still fits, while the 10000000002 of a smaller row is already
        // past 32 bits.
        std::int64_t bodies;
        // An empty text means the world may be built. Otherwise the message gives the counts as
        // set, and adds how one was counted only where that differs.
        const char* error;
    };
    const Case cases[] = {
        {"defaults", 2, 20, 2, 42, ""},
        {"no chains", 0, 20, 5, 5, ""},
        {"negative chains count as none", -3, 20, 5, 5, ""},
        {"a chain has at least two nodes", 3, 1, 0, 6, ""},
        {"negative nodes count as two", 3, -5, 0, 6, ""},
        {"negative balls count as none", 2, 20, -1, 40, ""},
        {"exactly the limit", 1, 99998, 2, 100000, ""},
        {"one past the limit", 1, 99999, 2, 100001,
         "consts.ini: _cnt_pel 1 x _cnt_nodes 99999 + _cnt_balls 2 makes 100001 bodies; "
         "at most 100000 fit, so no world is built"},
        {"a product past 32 bits", 100000, 100000, 2, 10000000002,
         "consts.ini: _cnt_pel 100000 x _cnt_nodes 100000 + _cnt_balls 2 makes 10000000002 "
         "bodies; at most 100000 fit, so no world is built"},
        {"the largest counts", INT_MAX, INT_MAX, INT_MAX, 4611686016279904256,
         "consts.ini: _cnt_pel 2147483647 x _cnt_nodes 2147483647 + _cnt_balls 2147483647 "
         "makes 4611686016279904256 bodies; at most 100000 fit, so no world is built"},
        {"the message shows how values are counted", -3, 1, 200000, 200000,
         "consts.ini: _cnt_pel -3 (counted as 0) x _cnt_nodes 1 (counted as 2) + "
         "_cnt_balls 200000 makes 200000 bodies; at most 100000 fit, so no world is built"},
        {"the smallest ball count", 50001, 2, INT_MIN, 100002,
         "consts.ini: _cnt_pel 50001 x _cnt_nodes 2 + _cnt_balls -2147483648 (counted as 0) "
         "makes 100002 bodies; at most 100000 fit, so no world is built"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Constants c;
        c._cnt_pel = row.cntPel;
        c._cnt_nodes = row.cntNodes;
        c._cnt_balls = row.cntBalls;
        EXPECT_EQ(bodyCount(c), row.bodies);
        EXPECT_EQ(worldSizeError(c), row.error);
    }
}

// Runs each test in a fresh empty directory and puts back the working directory and the
// process-wide constants afterwards.
class LoadConstants : public ::testing::Test {
protected:
    // The constants are shared by the whole process, so they are reset before a test as well as
    // after it. The old working directory has to be noted before the change into the new one.
    void SetUp() override {
        constants = Constants{};
        home = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "pelvanto-constants-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in place, so pattern must be a writable
        // string, and it holds the real path only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
    }

    // The working directory is put back first, so that the process does not stand in a folder that
    // is being removed.
    void TearDown() override {
        fs::current_path(home);
        fs::remove_all(dir);
        constants = Constants{};
    }

    void write(const fs::path& path, const std::string& text) {
        // Binary mode keeps line ends and lengths exactly as given, which the test of the size cap
        // counts on. The stream is a temporary, so the file is flushed and closed before the
        // caller goes on to load it.
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path home;
    fs::path dir;
};

// The carriage returns count as whitespace, so the first two pairs read cleanly. The x where _H
// wants a number then ends the reading: _H keeps its default, and so does _RB, though its own
// value is good.
TEST_F(LoadConstants, ReadsConstsIniFromTheWorkingDirectory) {
    write("consts.ini", "_W 640\r\n_cnt_balls 7\r\n_H x _RB 3");
    loadConstants();
    expectState(constants, {{"_W", "640"}, {"_cnt_balls", "7"}});
}

TEST_F(LoadConstants, MissingConstsIniKeepsTheDefaults) {
    // The same name one directory down is not looked for.
    fs::create_directory("sub");
    write("sub/consts.ini", "_W 640");
    loadConstants();
    expectState(constants, {});
}

// Links are followed and the thing they lead to is judged, so a link to a file is read and a link
// to a device is refused. Only a path where nothing exists is Missing; something that is there but
// cannot be read as a file is Refused.
TEST_F(LoadConstants, ReadsOnlyRegularFilesAndNeverWaits) {
    write("given.ini", "_H 480");
    fs::create_directory("folder");
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    fs::create_symlink("/dev/zero", "zero.ini");
    // The link names itself, so resolving it fails with the system's own error instead of reaching
    // a file.
    fs::create_symlink("loop.ini", "loop.ini");
    fs::create_symlink("given.ini", "link.ini");
    using Outcome = pelvanto::ConstantsLoad::Outcome;
    struct Case {
        const char* name;
        const char* path;
        Outcome outcome;
        const char* reason;
        Changes changes;  // over _W 5, set beforehand
    };
    const Case cases[] = {
        {"a file", "given.ini", Outcome::Read, "", {{"_W", "5"}, {"_H", "480"}}},
        {"a link to a file", "link.ini", Outcome::Read, "", {{"_W", "5"}, {"_H", "480"}}},
        {"a missing file", "absent.ini", Outcome::Missing, "No such file or directory", {{"_W", "5"}}},
        {"a directory", "folder", Outcome::Refused, "is a directory", {{"_W", "5"}}},
        // Opened without waiting for a writer, then refused.
        {"a FIFO", "fifo", Outcome::Refused, "is a FIFO, not a regular file", {{"_W", "5"}}},
        {"a device that never ends", "/dev/zero", Outcome::Refused, "is a character device, not a regular file",
         {{"_W", "5"}}},
        {"a link to that device", "zero.ini", Outcome::Refused, "is a character device, not a regular file",
         {{"_W", "5"}}},
        {"a link loop", "loop.ini", Outcome::Refused, "Too many levels of symbolic links", {{"_W", "5"}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        constants = Constants{};
        // A value that is neither the default 800 nor in any of the files. It shows that a load
        // changes only the keys it reads, and that a refused or missing file leaves the record as
        // it was instead of resetting it.
        constants._W = 5;
        const ConstantsLoad load = loadConstants(row.path);
        EXPECT_EQ(load.outcome, row.outcome);
        EXPECT_EQ(load.reason, row.reason);
        expectState(constants, row.changes);
    }
}

// The call without a path must also tell a consts.ini that cannot be read from one that is absent;
// both keep the defaults, but only the outcome and reason let a caller report the difference.
TEST_F(LoadConstants, ConstsIniThatIsNoFileIsRefusedAndKeepsTheDefaults) {
    fs::create_directory("consts.ini");
    const ConstantsLoad load = loadConstants();
    EXPECT_EQ(load.outcome, ConstantsLoad::Refused);
    EXPECT_EQ(load.reason, "is a directory");
    expectState(constants, {});
}

TEST_F(LoadConstants, ReadsNoMoreThanTheCapOfALongFile) {
    // A key that ends just before the cap is read; one that starts after it is not.
    std::string text = "_W 640";
    // With the cap at 1048576 bytes, the 6 bytes of _W 640 and this padding reach 1048568. The 6
    // bytes of _H 480 then end at 1048574, two short of the cap, and the 4096 spaces after them
    // put _RB well beyond it.
    text += std::string(maxConstantsFileBytes - text.size() - 8, ' ');
    text += "_H 480";
    text += std::string(4096, ' ') + "_RB 3";
    write("long.ini", text);
    const ConstantsLoad load = loadConstants("long.ini");
    // A cut file still counts as read; the cut flag is what leads to the note below.
    EXPECT_EQ(load.outcome, ConstantsLoad::Read);
    EXPECT_TRUE(load.cut);
    expectState(constants, {{"_W", "640"}, {"_H", "480"}});
    EXPECT_EQ(constantsNotes("long.ini", load, constants),
              std::vector<std::string>{"long.ini: only the first 1048576 bytes are read; the rest is left"});
}

}  // namespace
}  // namespace pelvanto

namespace pelvanto {
namespace {

// The first check, on two records built apart, rules out a comparison that always says different.
// Each row then changes one field of a default record. Comparing reals with == would miss the
// change from 0 to -0, which are equal as numbers but not as bits.
TEST(SameConstants, TellsAnyChangeOfAnIntOrARealToTheBit) {
    const Constants defaults;
    EXPECT_TRUE(sameConstants(defaults, Constants{}));
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(Constants&);
    };
    const Row rows[] = {
        {"an int", [](Constants& c) { c._cnt_balls += 1; }},
        {"a real by one ulp", [](Constants& c) { c._kV2 = std::nextafter(c._kV2, 2.0); }},
        {"0 to -0", [](Constants& c) { c._kV = -0.0; }},
        {"the last key", [](Constants& c) { c._dt *= 2; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Constants changed;
        row.change(changed);
        EXPECT_FALSE(sameConstants(defaults, changed));
    }
}

}  // namespace
}  // namespace pelvanto
