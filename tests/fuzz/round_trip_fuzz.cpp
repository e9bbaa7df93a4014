// Round trips of the writers through the readers: any constants record Save accepts, written
// as Save writes it and read back as consts.ini is read, gives the same bits; any run, its
// header and events written as --record writes them and read back by the replay reader,
// gives the same run. Whatever text the writers choose for a number, it must read back exactly.
//
// Input: the constants in table order (4 bytes an int, 8 the bits of a real), the seed
// (4 bytes), then events of 22 bytes each: kind, tick step, body (4), x (8), y (8).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "config/constant_fields.h"
#include "config/constants.h"
#include "replay/replay_file.h"

using namespace pelvanto;

namespace {

// The input read front to back; past its end every value is 0.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool empty() const { return size == 0; }

    template <typename T>
    T take() {
        T value{};
        const std::size_t n = size < sizeof value ? size : sizeof value;
        std::memcpy(&value, data, n);
        data += n;
        size -= n;
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

[[noreturn]] void differs(const std::string& what) {
    std::fprintf(stderr, "round trip: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    Constants c;
    for (const ConstantKey& key : constantKeys()) {
        if (!key.inFile) continue;
        const ConstantField* field = findField(key.name);
        if (field->intMember) {
            c.*field->intMember = in.take<std::int32_t>();
        } else {
            // Save refuses a value that is not finite, which would end the reader there.
            const double v = in.take<double>();
            c.*field->realMember = std::isfinite(v) ? v : 1.0;
        }
    }

    // Save's text, read as consts.ini is read.
    Constants saved;
    ReadReport report;
    std::istringstream text(constantsFileText(c));
    readConstants(text, saved, &report);
    if (report.stopped || !report.unknown.empty()) differs("the reader stopped at " + report.stopKey);
    if (!sameConstants(saved, c)) differs("the constants read back are not those written");

    // A run the recorder could write: a world that exists, so the events can name its bodies.
    Constants runConstants = c;
    if (!worldSizeError(runConstants).empty()) {
        const Constants defaults;
        runConstants._cnt_pel = defaults._cnt_pel;
        runConstants._cnt_nodes = defaults._cnt_nodes;
        runConstants._cnt_balls = defaults._cnt_balls;
    }
    const std::int64_t bodies = bodyCount(runConstants);
    Recording run;
    run.seed = in.take<std::uint32_t>();
    run.constants = runConstants;
    std::string file = replayHeader(run.seed, runConstants);
    std::uint64_t tick = 0;
    while (!in.empty()) {
        ReplayEvent e;
        const std::uint8_t kind = in.take<std::uint8_t>();
        tick += in.take<std::uint8_t>();
        const std::uint32_t body = in.take<std::uint32_t>();
        const double x = in.take<double>();
        const double y = in.take<double>();
        e.tick = tick;
        e.kind = kind % 3 == 0 ? ReplayEventKind::Press : kind % 3 == 1 ? ReplayEventKind::Move : ReplayEventKind::Release;
        if (e.kind == ReplayEventKind::Press && bodies == 0) e.kind = ReplayEventKind::Release;
        if (e.kind == ReplayEventKind::Press) e.body = body % static_cast<std::uint64_t>(bodies);
        if (e.kind != ReplayEventKind::Release) {
            // The mouse never gives a target that is not finite.
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            e.x = x;
            e.y = y;
        }
        run.events.push_back(e);
        file += replayEventLine(e);
    }
    run.endTick = tick + (size % 7);
    file += "end " + std::to_string(run.endTick) + "\n";

    std::istringstream recorded(file);
    std::string error;
    const auto read = readReplay(recorded, "fuzz.replay", error);
    if (!read) differs("the recording is refused: " + error);
    if (read->seed != run.seed || read->endTick != run.endTick) differs("the seed or the end tick");
    if (!sameConstants(read->constants, run.constants)) differs("the recording's constants");
    if (read->events.size() != run.events.size()) differs("the number of events");
    for (std::size_t i = 0; i < run.events.size(); ++i) {
        const ReplayEvent& a = run.events[i];
        const ReplayEvent& b = read->events[i];
        const bool placed = a.kind != ReplayEventKind::Release;
        if (a.tick != b.tick || a.kind != b.kind || (a.kind == ReplayEventKind::Press && a.body != b.body) ||
            (placed && (!sameBits(a.x, b.x) || !sameBits(a.y, b.y))))
            differs("event " + std::to_string(i) + " reads back as another: " + replayEventLine(a));
    }
    return 0;
}
