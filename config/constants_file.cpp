// Loading a constants file, and the notes on what reading it found. Only a regular file is
// read: it is opened without waiting (a FIFO would otherwise hold the program in open until
// a writer came) and checked before any byte is read, and no more than maxConstantsFileBytes
// of it are read, so that any path ends in bounded time and memory.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "config/constant_fields.h"
#include "config/constants.h"
#include "files/user_files.h"

namespace pelvanto {

namespace {

ConstantsLoad refused(std::string reason) {
    ConstantsLoad load;
    load.outcome = ConstantsLoad::Refused;
    load.reason = std::move(reason);
    return load;
}

// The bytes as a message shows them: printable ASCII as it is, any other byte as \xNN, and
// at most maxShownTokenBytes of them.
std::string shown(const std::string& bytes, bool cut) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < maxShownTokenBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c > ' ' && c < 0x7f && c != '\\') {
            text += static_cast<char>(c);
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    if (cut || bytes.size() > maxShownTokenBytes) text += "...";
    return text;
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits between two short names, a change of case costing nothing.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t change = diagonal + (lowered(a[i - 1]) == lowered(b[j - 1]) ? 0 : 1);
            row[j] = std::min({change, above + 1, row[j - 1] + 1});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The file's key nearest to `token`, or null when none is near enough to be what was meant.
const char* nearestKey(const std::string& token) {
    const char* best = nullptr;
    std::size_t bestDistance = 0;
    for (const ConstantKey& key : constantKeys()) {
        if (!key.inFile) continue;
        const std::size_t d = editDistance(token, key.name);
        if (!best || d < bestDistance) {
            best = key.name;
            bestDistance = d;
        }
    }
    // Near: at most two edits, and fewer than half the key, so that _X is not taken for _W.
    return best && bestDistance <= 2 && 2 * bestDistance < std::strlen(best) ? best : nullptr;
}

std::string unknownKeyNote(const std::string& name, const UnknownKey& unknown) {
    std::string note = name + ":" + formatInt(unknown.line) + ": ";
    if (unknown.token == "nodeMass") {
        return note + "nodeMass is not a key of the file (every node has mass " +
               formatReal(Constants{}.nodeMass) + "); it is skipped";
    }
    note += shown(unknown.token, unknown.cut) + " is not a key";
    const char* nearest = unknown.cut ? nullptr : nearestKey(unknown.token);
    return note + (nearest ? std::string("; did you mean ") + nearest + "?" : "; it is skipped");
}

std::string stopNote(const std::string& name, const ReadReport& report) {
    const std::string wanted = report.stopType == ConstantType::Int ? "a whole number" : "a number";
    const std::string where = name + ":" + formatInt(report.stopLine) + ": ";
    if (report.stopToken.empty()) {
        return where + "the file ends where " + report.stopKey + " wants " + wanted + "; " + report.stopKey +
               " keeps its default";
    }
    return where + "reading stopped at \"" + shown(report.stopToken, false) + "\", where " + report.stopKey +
           " wants " + wanted + "; " + report.stopKey + " and every key after it keep their defaults";
}

}  // namespace

ConstantsLoad readConstantsFile(const std::string& path, Constants& into) {
    const InputFile file = openRegularFile(path);
    if (!file.fd.valid()) {
        ConstantsLoad load = refused(file.why);
        if (file.missing) load.outcome = ConstantsLoad::Missing;
        return load;
    }
    std::string text;
    if (!readUpTo(file.fd.get(), maxConstantsFileBytes, text)) {
        return refused(errno == EAGAIN || errno == EWOULDBLOCK ? std::string("cannot be read without waiting")
                                                               : std::string(std::strerror(errno)));
    }
    ConstantsLoad load;
    load.outcome = ConstantsLoad::Read;
    if (text.size() > maxConstantsFileBytes) {
        load.cut = true;
        text.resize(maxConstantsFileBytes);
    }
    std::istringstream in(std::move(text));
    readConstants(in, into, &load.report);
    return load;
}

ConstantsLoad loadConstants(const std::string& path) { return readConstantsFile(path, constants); }

ConstantsLoad loadConstants() { return loadConstants("consts.ini"); }

std::vector<std::string> constantsNotes(const std::string& name, const ConstantsLoad& load,
                                        const Constants& c) {
    std::vector<std::string> notes;
    if (load.outcome != ConstantsLoad::Read) return notes;
    if (load.cut) {
        notes.push_back(name + ": only the first " + formatInt(maxConstantsFileBytes) +
                        " bytes are read; the rest is left");
    }
    if (load.report.stopped) notes.push_back(stopNote(name, load.report));
    for (const UnknownKey& unknown : load.report.unknown) notes.push_back(unknownKeyNote(name, unknown));
    if (load.report.moreUnknown > 0) {
        notes.back() += " (and " + formatInt(load.report.moreUnknown) + " more tokens like keys)";
    }
    for (std::string& warning : constantWarnings(c, name)) notes.push_back(std::move(warning));
    if (notes.size() > maxConstantsNotes) {
        const std::size_t left = notes.size() - (maxConstantsNotes - 1);
        notes.resize(maxConstantsNotes - 1);
        notes.push_back(name + ": " + formatInt(static_cast<std::int64_t>(left)) + " more notes left out");
    }
    return notes;
}

}  // namespace pelvanto
