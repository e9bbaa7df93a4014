// The reader of consts.ini: whitespace-separated tokens, each key followed by one number.
// The input is streamed in chunks and no token or number is kept whole, so a file of any
// size or content is read in constant memory.

#include <charconv>
#include <cstdint>
#include <cstring>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>

#include "config/constant_fields.h"
#include "config/constants.h"

namespace pelvanto {

namespace {

constexpr int endOfInput = -1;

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// Bytes of a stream, taken from it a chunk at a time, with room to put back the few bytes
// that a number looked at but did not take: they begin the next token. A stream that throws
// reads as if it ended there.
class Source {
public:
    explicit Source(std::streambuf* buffer) : buffer(buffer) {}

    // The next byte, 0 to 255, without taking it; endOfInput at the end or after an error.
    int peek() { return next < last ? static_cast<unsigned char>(*next) : refill(); }

    // Takes the byte that peek returned; call only after peek returned a byte.
    void take() {
        if (*next == '\n') ++line;
        if (recording && recorded.size() < recordLimit) recorded.push_back(*next);
        ++next;
    }

    // Line of the next byte, from 1.
    std::int64_t currentLine() const { return line; }

    // Keeps the first recordLimit bytes taken from now on, for a message about them.
    void startRecording() {
        recording = true;
        recorded.clear();
    }
    const std::string& recordedBytes() const { return recorded; }

    // Makes `count` bytes, at most putBackRoom, the next ones read; they must be the bytes
    // just taken, so the chunk always has room for them in front of `next`.
    void putBack(const char* bytes, std::size_t count) {
        if (count > static_cast<std::size_t>(next - chunk)) {
            return;
        }
        next -= count;
        for (std::size_t i = 0; i < count; ++i) {
            next[i] = bytes[i];
        }
        // Never a line end: only the marks of an exponent are put back.
        if (recording) recorded.resize(recorded.size() > count ? recorded.size() - count : 0);
    }

    bool hasFailed() const { return failed; }
    bool hasEnded() const { return ended; }

private:
    static constexpr std::size_t putBackRoom = 2;
    // One past what a message shows of a token, so that a longer one is known to be longer.
    static constexpr std::size_t recordLimit = maxShownTokenBytes + 1;

    // Takes no more than the stream already holds, so an error loses none of the bytes before it.
    int refill() {
        if (ended || failed) {
            return endOfInput;
        }
        char* start = chunk + putBackRoom;
        std::streamsize held = 0;
        try {
            if (std::streambuf::traits_type::eq_int_type(buffer->sgetc(),
                                                         std::streambuf::traits_type::eof())) {
                ended = true;
                return endOfInput;
            }
            std::streamsize room = static_cast<std::streamsize>(sizeof(chunk) - putBackRoom);
            std::streamsize available = buffer->in_avail();
            if (available > 0) {
                held = buffer->sgetn(start, available < room ? available : room);
            } else {
                *start = std::streambuf::traits_type::to_char_type(buffer->sbumpc());
                held = 1;
            }
        } catch (...) {
            failed = true;
            return endOfInput;
        }
        if (held <= 0) {
            ended = true;
            return endOfInput;
        }
        next = start;
        last = start + held;
        return static_cast<unsigned char>(*next);
    }

    std::streambuf* buffer;
    char chunk[putBackRoom + 4096];
    char* next = chunk + putBackRoom;
    char* last = chunk + putBackRoom;
    bool ended = false;
    bool failed = false;
    std::int64_t line = 1;
    bool recording = false;
    std::string recorded;
};

void skipSpace(Source& source) {
    while (isSpace(source.peek())) {
        source.take();
    }
}

// A token is kept only as far as a key can reach; a longer one is known not to be a key.
struct Token {
    char kept[longestKeyLength + 1];
    std::size_t length = 0;  // bytes in kept; longestKeyLength + 1 stands for "longer than any key"
    bool cut = false;        // bytes of the token were left out of kept
};

// Skips whitespace and reads one token; false if only whitespace was left.
bool readToken(Source& source, Token& token) {
    skipSpace(source);
    token.length = 0;
    token.cut = false;
    int c = source.peek();
    if (c == endOfInput) {
        return false;
    }
    while (c != endOfInput && !isSpace(c)) {
        if (token.length < sizeof(token.kept)) {
            token.kept[token.length++] = static_cast<char>(c);
        } else {
            token.cut = true;
        }
        source.take();
        c = source.peek();
    }
    return true;
}

// Takes an optional leading sign; true when it was a minus.
bool takeSign(Source& source) {
    const int c = source.peek();
    if (c != '+' && c != '-') return false;
    source.take();
    return c == '-';
}

// The longest prefix that is an optional sign and decimal digits, in the signed 32-bit range.
bool parseInt(Source& source, int& value) {
    constexpr std::uint64_t lowestMagnitude = 2147483648u;
    const bool negative = takeSign(source);
    int c = source.peek();
    bool sawDigit = false;
    std::uint64_t magnitude = 0;
    while (isDigit(c)) {
        sawDigit = true;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Out of range already; the rest of the digits cannot bring it back.
        if (magnitude > lowestMagnitude) {
            return false;
        }
        source.take();
        c = source.peek();
    }
    if (!sawDigit || magnitude > (negative ? lowestMagnitude : lowestMagnitude - 1)) {
        return false;
    }
    value = static_cast<int>(negative ? -static_cast<std::int64_t>(magnitude)
                                      : static_cast<std::int64_t>(magnitude));
    return true;
}

// Decimal scales beyond this either way are out of range or zero: every nonzero double lies
// between 10^-324 and 10^309.
constexpr std::int64_t scaleLimit = 400;

// Decimal exponents and digit positions are counted up to this and no further: far past
// scaleLimit the exact count no longer matters, and the cap keeps their sum from overflowing.
constexpr std::int64_t exponentCap = 1000000000000000;

void addSaturated(std::int64_t& count, std::int64_t step) {
    if (count > -exponentCap && count < exponentCap) {
        count += step;
    }
}

// Significant digits kept of a mantissa. Every double and every midpoint between two doubles
// has at most 767 significant digits, so the first 768 digits and a 1 standing for any nonzero
// digits after them round exactly as the whole mantissa does.
constexpr std::size_t keptDigits = 800;

// The longest prefix that is an optional sign, digits with at most one point and at least one
// digit, and an optional exponent. Magnitudes beyond the largest double fail; magnitudes
// below the smallest one are zero.
bool parseReal(Source& source, double& value) {
    // "-0." + digits + sticky digit + "e" + a scale within ±scaleLimit.
    char text[3 + keptDigits + 1 + 1 + 8];
    std::size_t length = 0;
    const bool negative = takeSign(source);
    int c = source.peek();
    if (negative) {
        text[length++] = '-';
    }
    text[length++] = '0';
    text[length++] = '.';

    // The mantissa is 0.<significant digits> x 10^position.
    bool sawDigit = false;
    bool sawPoint = false;
    bool sawSignificant = false;
    bool droppedNonzero = false;
    std::size_t significant = 0;
    std::int64_t position = 0;
    while (isDigit(c) || (c == '.' && !sawPoint)) {
        if (c == '.') {
            sawPoint = true;
        } else {
            sawDigit = true;
            if (c != '0' || sawSignificant) {
                sawSignificant = true;
                if (significant < keptDigits) {
                    text[length++] = static_cast<char>(c);
                    ++significant;
                } else if (c != '0') {
                    droppedNonzero = true;
                }
                if (!sawPoint) {
                    addSaturated(position, 1);
                }
            } else if (sawPoint) {
                // A leading zero after the point shifts the first significant digit right.
                addSaturated(position, -1);
            }
        }
        source.take();
        c = source.peek();
    }
    if (!sawDigit) {
        return false;
    }

    // An exponent needs a digit after the e and its sign; without one, they begin the next token.
    std::int64_t exponent = 0;
    if (c == 'e' || c == 'E') {
        char marks[2] = {static_cast<char>(c), 0};
        std::size_t markCount = 1;
        source.take();
        c = source.peek();
        bool exponentNegative = false;
        if (c == '+' || c == '-') {
            exponentNegative = c == '-';
            marks[markCount++] = static_cast<char>(c);
            source.take();
            c = source.peek();
        }
        if (!isDigit(c)) {
            source.putBack(marks, markCount);
        }
        while (isDigit(c)) {
            if (exponent < exponentCap) {
                exponent = exponent * 10 + (c - '0');
            }
            source.take();
            c = source.peek();
        }
        if (exponentNegative) {
            exponent = -exponent;
        }
    }

    double zero = negative ? -0.0 : 0.0;
    if (!sawSignificant) {
        value = zero;
        return true;
    }
    std::int64_t scale = position + exponent;
    if (scale > scaleLimit) {
        return false;
    }
    if (scale < -scaleLimit) {
        value = zero;
        return true;
    }
    if (droppedNonzero) {
        text[length++] = '1';
    }
    text[length++] = 'e';
    auto written = std::to_chars(text + length, text + sizeof(text), scale);
    length = static_cast<std::size_t>(written.ptr - text);

    double parsed = 0;
    const std::errc result = parseDecimal(text, text + length, parsed);
    if (result == std::errc()) {
        value = parsed;
        return true;
    }
    // Out of range below the smallest double is an underflow to zero; above, an overflow.
    if (result == std::errc::result_out_of_range && scale < 0) {
        value = zero;
        return true;
    }
    return false;
}

// A token that is no key but looks like one: it begins with an underscore or names nodeMass.
bool looksLikeKey(const Token& token) {
    static constexpr char nodeMass[] = "nodeMass";
    return token.kept[0] == '_' ||
           (token.length == sizeof(nodeMass) - 1 && std::memcmp(token.kept, nodeMass, token.length) == 0);
}

void noteUnknown(ReadReport& report, const Token& token, std::int64_t line) {
    if (report.unknown.size() >= maxUnknownKeysKept) {
        ++report.moreUnknown;
        return;
    }
    // A token past the longest key is kept one byte longer, so that it is known to be longer.
    report.unknown.push_back({line, std::string(token.kept, token.length), token.cut});
}

}  // namespace

void readConstants(std::istream& in, Constants& into, ReadReport* report) {
    std::istream::sentry ready(in, true);
    if (!ready || !in.rdbuf()) {
        return;
    }
    Source source(in.rdbuf());
    Token token;
    while (readToken(source, token)) {
        const ConstantField* field = findFileField(token.kept, token.length);
        if (!field) {
            if (report && looksLikeKey(token)) noteUnknown(*report, token, source.currentLine());
            continue;
        }
        // A value may stand on a later line; a failed one keeps the constant and ends the read.
        const std::int64_t keyLine = source.currentLine();
        skipSpace(source);
        const std::int64_t valueLine = source.currentLine();
        if (report) source.startRecording();
        bool read = field->key.type == ConstantType::Int
                        ? parseInt(source, into.*field->intMember)
                        : parseReal(source, into.*field->realMember);
        if (!read) {
            if (report) {
                // The rest of the token that failed, for the message.
                while (source.peek() != endOfInput && !isSpace(source.peek())) source.take();
                report->stopped = true;
                // A missing value is told at its key's line, a bad one at its own.
                report->stopLine = source.recordedBytes().empty() ? keyLine : valueLine;
                report->stopKey = field->key.name;
                report->stopType = field->key.type;
                report->stopToken = source.recordedBytes();
            }
            break;
        }
    }
    if (source.hasFailed()) {
        in.setstate(std::ios_base::badbit);
    } else if (source.hasEnded()) {
        in.setstate(std::ios_base::eofbit);
    }
}

bool readRealText(const std::string& text, double& out) {
    std::istringstream in(text);
    Source source(in.rdbuf());
    double read = 0;
    if (!parseReal(source, read) || source.peek() != endOfInput) return false;
    out = read;
    return true;
}

bool readConstantValue(const std::string& name, const std::string& text, Constants& into) {
    const ConstantField* field = findFileField(name.data(), name.size());
    if (!field) {
        return false;
    }
    std::istringstream in(text);
    Source source(in.rdbuf());
    Constants read = into;
    const bool parsed = field->key.type == ConstantType::Int ? parseInt(source, read.*field->intMember)
                                                             : parseReal(source, read.*field->realMember);
    // A number followed by anything, even a second number, is not the whole text.
    if (!parsed || source.peek() != endOfInput) {
        return false;
    }
    into = read;
    return true;
}

}  // namespace pelvanto
