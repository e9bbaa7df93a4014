// Descriptors 0 to 2 at start, SIGPIPE, and the check of standard output at the end.

#include "config/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace pelvanto {

void prepareStandardStreams(ClosedPipe closedPipe) {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower descriptors are open by now, so open() returns this one.
        const int got = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (got > fd) {
            dup2(got, fd);
            close(got);
        }
    }
    if (closedPipe == ClosedPipe::IsAWriteError) std::signal(SIGPIPE, SIG_IGN);
}

// Every write goes through the stream: one check at the end sees any that failed.
int finishOutput(const char* program, int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::fprintf(stderr, "%s: cannot write the output: %s\n", program,
                     error ? std::strerror(error) : "write error");
        return 1;
    }
    return status;
}

}  // namespace pelvanto
