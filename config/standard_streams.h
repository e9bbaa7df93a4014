#pragma once
// The standard streams of both programs: made safe before anything else opens a file, and
// checked once at the end, so that output lost to a full disk or a closed pipe is said.

namespace pelvanto {

// What a write into a pipe whose reader has left does.
enum class ClosedPipe {
    // SIGPIPE as inherited: by default the program ends, as a filter in a pipeline should.
    AsInherited,
    // SIGPIPE ignored: the write fails with EPIPE and is reported like any failed write.
    IsAWriteError,
};

// First thing in main. Any of descriptors 0 to 2 found closed gets /dev/null, opened the
// other way round (standard input for writing, the outputs for reading), so that the next
// file or the display connection never takes its number and any use of it fails as it
// would have on the closed descriptor. Then sets what a closed pipe does.
void prepareStandardStreams(ClosedPipe closedPipe);

// Flushes standard output and returns `status`, or 1 after one line on standard error
// ("PROGRAM: cannot write the output: REASON") when any write to it failed.
int finishOutput(const char* program, int status);

}  // namespace pelvanto
