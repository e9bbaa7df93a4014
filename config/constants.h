#pragma once
// The process-wide tunables of the simulation and the reader of consts.ini.
// Fields are named by their keys in the file; loadConstants runs once at start-up,
// after which every reader sees fixed values.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace pelvanto {

struct Constants {
    double _W = 800;          // width of the box, pixels
    double _H = 600;          // height of the box, pixels
    int _cnt_pel = 2;         // number of chains
    int _pel_circle = 0;      // non-zero closes every chain into a ring
    int _cnt_nodes = 20;      // nodes per chain
    int _cnt_balls = 2;       // number of free balls
    double _mB = 50;          // mass of a ball
    double _RB = 15;          // radius of a ball, pixels
    double _kNB = 150;        // body-to-body contact stiffness
    double _R0 = 15;          // rest length of a link; a node's radius is _R0 / 2.5
    double _kG = 100;         // link spring coefficient
    double _kVG = 50;         // axial damping of linked nodes
    double nodeMass = 4;      // mass of every chain node; no key sets it
    double _g = 10;           // gravity per unit mass, along -y
    double _kN = 100;         // wall contact stiffness
    double _kV = 0;           // velocity damping of balls and nodes
    double _kV2 = 0.99999;    // share of the along-link velocity the _kV damping leaves out
    double _kA = 10000;       // bending stiffness
    double _kVx = 5;          // contact friction; every contact uses its square
    double _kVx2 = 12;        // stored, used nowhere
    double _dt = 0.01;        // length of one substep
};

// The one set of tunables of the process.
extern Constants constants;

// The kind of a constant, for printing and parsing.
enum class ConstantType { Int, Real };

// Whether every constant of `a` is that of `b`, the reals bit for bit.
bool sameConstants(const Constants& a, const Constants& b);

// Every key of the file, one `KEY VALUE` line each in table order, reals in the fewest digits
// that read back to the same value (formatReal).
std::string constantsFileText(const Constants& c);

// Replaces the file at `path` with constantsFileText(c) as replaceFile does: through a link to
// its target, never over a write-protected file, a reader seeing the old file or the new one
// whole. On failure the file is untouched, and `error` names the file, the reason and that.
bool writeConstantsFile(const std::string& path, const Constants& c, std::string& error);

// A real by the rules of consts.ini that fills the whole of `text`: the one grammar of a real
// in every file and on the command line. A value below the smallest double reads as its
// nearest double (a subnormal, or 0); one beyond the largest is refused.
bool readRealText(const std::string& text, double& out);

// Sets the constant whose consts.ini key is `name` from `text`, a number by the rules of
// consts.ini that must fill the whole text. False, with `into` unchanged, when `name` is no
// key of the file or `text` is no number of the constant's kind within its range.
bool readConstantValue(const std::string& name, const std::string& text, Constants& into);

// A token of a constants file that looks like a key and is none.
struct UnknownKey {
    std::int64_t line = 0;
    std::string token;       // its first bytes, as far as any key reaches
    bool cut = false;        // the token is longer than `token`
};

// Unknown keys kept by a ReadReport; later ones are only counted.
constexpr std::size_t maxUnknownKeysKept = 3;

// Bytes of a token that a message shows.
constexpr std::size_t maxShownTokenBytes = 40;

// What reading found worth telling the user; reading itself is the same with or without it.
struct ReadReport {
    bool stopped = false;          // a value could not be read, so every key after it was left
    std::int64_t stopLine = 0;
    std::string stopKey;
    ConstantType stopType = ConstantType::Int;
    std::string stopToken;         // the text where the value should be, its first
                                   // maxShownTokenBytes + 1 bytes at most; empty at the end
    std::vector<UnknownKey> unknown;
    std::int64_t moreUnknown = 0;
};

// Reads key-value tokens from `in` into `into`, by the rules of consts.ini, and tells
// `report`, when given, where reading stopped and which tokens looked like keys.
void readConstants(std::istream& in, Constants& into, ReadReport* report = nullptr);

// Bytes of a constants file that are read; the rest of a longer file is left.
constexpr std::size_t maxConstantsFileBytes = 1 << 20;

// How loading a constants file went.
struct ConstantsLoad {
    enum Outcome { Read, Missing, Refused };
    Outcome outcome = Missing;
    std::string reason;      // Missing and Refused: why, in words ("is a directory")
    bool cut = false;        // Read: only the first maxConstantsFileBytes were read
    ReadReport report;       // Read: what reading found
};

// Reads the named file into `into`, over what it holds. Only a regular file is read, and only
// as far as maxConstantsFileBytes; anything else changes nothing. Never waits on the file.
ConstantsLoad readConstantsFile(const std::string& path, Constants& into);

// Reads the named file into `constants`. Only a regular file is read, and only as far as
// maxConstantsFileBytes; anything else (missing, a directory, a FIFO, a device, unreadable)
// changes nothing. Never waits on the file.
ConstantsLoad loadConstants(const std::string& path);

// The same for consts.ini in the working directory; a missing file keeps the defaults.
ConstantsLoad loadConstants();

// The lines to print after a load that read the file called `name`: where reading stopped,
// keys that are none, a file cut short, and values that make no physical sense (those of
// constantWarnings). At most maxConstantsNotes lines, the last of them counting any left out.
std::vector<std::string> constantsNotes(const std::string& name, const ConstantsLoad& load,
                                        const Constants& c);
constexpr std::size_t maxConstantsNotes = 5;

// Below what a value makes no physical sense.
enum class Lowest { any, zeroOrMore, aboveZero };

// Every fact about one constant: the reader, the panel, its warnings and the documentation
// (docs/consts.md, checked against this by a test) all read them from here.
struct ConstantKey {
    const char* name;     // as written in consts.ini ("nodeMass" has no key in the file)
    ConstantType type;
    bool inFile;          // false only for nodeMass
    const char* unit;     // px, t, m, F (docs/consts.md says what they are), count, flag, ...
    const char* meaning;  // one line, without the unit
    const char* what;     // the kind of value, for a message: "box width"
    Lowest lowest;
    // Below `lowest` the panel refuses the value, since the world would break; otherwise
    // it is taken and said to make no sense.
    bool refusedBelow;
    // Where the worlds the README shows stay stable; outside it the panel warns.
    double safeLow;
    double safeHigh;
    const char* safeRange;  // the same in words
    bool atBuild;           // fixed when the World is built: a change waits for a restart
    bool used;              // false for _kVx2, stored and read nowhere
};

// Every constant in table order, nodeMass included.
const std::vector<ConstantKey>& constantKeys();

// The value of a constant as text: ints as integers, reals by formatReal.
std::string formatConstant(const Constants& c, const ConstantKey& key);

// The row of the named constant (nodeMass included), or null.
const ConstantKey* findConstantKey(const char* name);

// Whether `value` lies within the constant's safe range.
bool isSafeValue(const ConstantKey& key, double value);

// Why `value` for `key` would break a world made from `after` (the constants with the value
// in place), in words ("is not a ball radius (must be above 0)"); empty when it would not.
std::string refusalOf(const ConstantKey& key, double value, const Constants& after);

// The named constant's value, ints exactly; false (and `out` unchanged) for an unknown name.
bool constantValue(const Constants& c, const char* name, double& out);

// Sets the named constant. False, with nothing changed, for an unknown name or, for an int,
// a value that is not a whole number in int's range.
bool setConstantValue(Constants& c, const char* name, double value);

// Balls are built with this mass: _mB where it can be integrated, otherwise the default.
double ballMass(const Constants& c);

// The largest number of bodies a World may hold; larger worlds are refused before any allocation.
constexpr std::int64_t maxBodies = 100000;

// Bodies that a World built from `c` would hold, computed without overflow.
std::int64_t bodyCount(const Constants& c);

// One line per problem with the constants, each naming the file `name` they came from: values
// the program works around, and values that make no physical sense, kept as read (never fatal).
std::vector<std::string> constantWarnings(const Constants& c, const std::string& name = "consts.ini");

// Empty when a World can be built from `c`; otherwise why not (the caller exits with status 1).
std::string worldSizeError(const Constants& c, const std::string& name = "consts.ini");

}  // namespace pelvanto
