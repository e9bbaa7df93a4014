// libFuzzer harness of the state reader: any bytes either read as a state whose bodies are
// the number its constants make and whose mouse holds one of them, or give one message
// naming the file and a line; never a crash, a hang or memory that grows with the input.
// Built with the others by PELVANTO_FUZZ, it starts from the files in tests/fuzz/corpus/state/.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "replay/state_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    const auto state = pelvanto::readState(in, "fuzz.state", error);
    if (!state) {
        if (error.rfind("fuzz.state:", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    const auto bodies = static_cast<std::uint64_t>(pelvanto::bodyCount(state->constants));
    if (state->bodies.size() != bodies) std::abort();
    if (state->held && state->heldBody >= bodies) std::abort();
    // What was read is written back to text that reads as the same state.
    std::istringstream again(pelvanto::stateFileText(*state));
    const auto reread = pelvanto::readState(again, "fuzz.state", error);
    if (!reread || pelvanto::stateFileText(*reread) != pelvanto::stateFileText(*state)) std::abort();
    return 0;
}
