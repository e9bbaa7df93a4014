// The notes on a constants file: where reading stopped, tokens that look like keys and are
// none, and values that make no physical sense; and that telling them changes nothing read.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/config/constants_state.h"

namespace pelvanto {
namespace {

// Each row's text is read with a report, then the report and the constants read go together into
// constantsNotes. Both are needed: the report holds what the reader met on the way, such as a
// token that is no key, while the record holds the values to judge. The expected notes are
// compared whole and in order.
TEST(ConstantsNotes, SayWhereReadingStoppedWhatIsNoKeyAndWhatMakesNoSense) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> notes;
    };
    // The order is fixed: the stop comes first, even before an unknown key that stands earlier in
    // the text, then unknown keys, then values in record order, so _kG is told before _dt. With
    // six notes, four are shown and the fifth line counts the other 2.
    const Case cases[] = {
        {"a good file says nothing", "_W 640 _cnt_balls 3", {}},
        {"a key in the wrong case", "_cnt_Balls 9", {"my.ini:1: _cnt_Balls is not a key; did you mean _cnt_balls?"}},
        {"a key one letter off", "\n\n_cnt_node 9", {"my.ini:3: _cnt_node is not a key; did you mean _cnt_nodes?"}},
        {"nothing near enough", "_X 1", {"my.ini:1: _X is not a key; it is skipped"}},
        {"nodeMass has no key", "nodeMass 10",
         {"my.ini:1: nodeMass is not a key of the file (every node has mass 4); it is skipped"}},
        {"words without an underscore are comments", "width of the box", {}},
        {"an equals sign stops the reading", "_R0 12\n_W = 800 _H 3",
         {"my.ini:2: reading stopped at \"=\", where _W wants a number; _W and every key after it keep their "
          "defaults"}},
        {"a count out of range", "_cnt_nodes\n99999999999",
         {"my.ini:2: reading stopped at \"99999999999\", where _cnt_nodes wants a whole number; _cnt_nodes and "
          "every key after it keep their defaults"}},
        {"the file ends before the value", "_kG 10\n_W  \n",
         {"my.ini:2: the file ends where _W wants a number; _W keeps its default"}},
        {"odd bytes are shown escaped", std::string("_\x01\xff\\ 3", 5) + " _W =\x1b[2J",
         {"my.ini:1: reading stopped at \"=\\x1b[2J\", where _W wants a number; _W and every key after it keep "
          "their defaults",
          "my.ini:1: _\\x01\\xff\\x5c is not a key; it is skipped"}},
        {"a long token is cut", "_abcdefghijklmnopqrstuvwxyz 1", {"my.ini:1: _abcdefghijk... is not a key; it is skipped"}},
        {"values of no physical sense", "_RB 0 _dt -0.01 _kG -5",
         {"my.ini: _RB 0 is not a ball radius: it must be more than 0; kept as read",
          "my.ini: _kG -5 is not a spring stiffness: it must be 0 or more; kept as read",
          "my.ini: _dt -0.01 is not a time step: it must be more than 0; kept as read"}},
        {"unknown keys past the third are counted", "_A 1 _B 2 _C 3 _D 4 _E 5",
         {"my.ini:1: _A is not a key; it is skipped", "my.ini:1: _B is not a key; it is skipped",
          "my.ini:1: _C is not a key; it is skipped (and 2 more tokens like keys)"}},
        {"at most five lines in all", "_A 1 _W 0 _H 0 _RB 0 _R0 0 _dt 0",
         {"my.ini:1: _A is not a key; it is skipped",
          "my.ini: _W 0 is not a box width: it must be more than 0; kept as read",
          "my.ini: _H 0 is not a box height: it must be more than 0; kept as read",
          "my.ini: _RB 0 is not a ball radius: it must be more than 0; kept as read",
          "my.ini: 2 more notes left out"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ConstantsLoad load;
        // No file is opened here, so the outcome is set by hand; with Refused the notes would come
        // back empty.
        load.outcome = ConstantsLoad::Read;
        Constants told;
        std::istringstream in(row.text);
        readConstants(in, told, &load.report);
        EXPECT_EQ(constantsNotes("my.ini", load, told), row.notes);
        // Reading with a report reads exactly what reading without one does.
        Constants plain;
        // The first stream is used up by now, so the same text needs a new one.
        std::istringstream again(row.text);
        readConstants(again, plain);
        EXPECT_EQ(describe(told), describe(plain));
    }
}

// The set stop flag and the zero time step are there to tempt constantsNotes into a note. The
// empty result therefore comes from the outcome alone: nothing is told about defaults that no file
// supplied.
TEST(ConstantsNotes, NoneForAFileThatWasNotRead) {
    ConstantsLoad load;
    load.outcome = ConstantsLoad::Refused;
    load.report.stopped = true;
    Constants c;
    c._dt = 0;
    EXPECT_TRUE(constantsNotes("my.ini", load, c).empty());
}

}  // namespace
}  // namespace pelvanto
