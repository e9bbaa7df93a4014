// libFuzzer harness of the replay reader: any bytes either read as a recording whose events
// keep their order and body indices within its world, or give one message naming the file
// and a line; never a crash, a hang or memory that grows with the input. Built with the
// others by PELVANTO_FUZZ, it starts from the files in tests/fuzz/corpus/replay/.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "replay/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto recording = pelvanto::readReplay(in, "fuzz.replay", error);
    if (!recording) {
        if (error.rfind("fuzz.replay:", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const std::int64_t bodies = pelvanto::bodyCount(recording->constants);
    std::uint64_t tick = 0;
    for (const pelvanto::ReplayEvent& e : recording->events) {
        if (e.tick < tick || e.tick > recording->endTick) std::abort();
        if (e.kind == pelvanto::ReplayEventKind::Press && e.body >= static_cast<std::uint64_t>(bodies)) std::abort();
        tick = e.tick;
    }
    return 0;
}
