// Reading the user's files: a path is opened without waiting and checked before any byte is
// read, so that a directory, a FIFO or a device is refused at once and any file that is read
// has an end.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>

#include "files/user_files.h"

namespace pelvanto {

namespace {

// What a path that is not a regular file is, in words.
std::string notARegularFile(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "is a character device, not a regular file";
    if (S_ISBLK(mode)) return "is a block device, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is not a regular file";
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

int FileDescriptor::release() {
    const int was = fd;
    fd = -1;
    return was;
}

void FileDescriptor::reset(int to) {
    if (fd >= 0) ::close(fd);
    fd = to;
}

InputFile openRegularFile(const std::string& path) {
    InputFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        file.missing = errno == ENOENT;
        file.why = std::strerror(errno);
        return file;
    }
    FileDescriptor opened(fd);
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        file.why = std::strerror(errno);
        return file;
    }
    if (!S_ISREG(status.st_mode)) {
        file.notRegular = true;
        file.why = notARegularFile(status.st_mode);
        return file;
    }
    file.fd = std::move(opened);
    return file;
}

bool readUpTo(int fd, std::size_t limit, std::string& text) {
    char chunk[65536];
    while (text.size() <= limit) {
        const std::size_t want = std::min(sizeof(chunk), limit + 1 - text.size());
        const ssize_t got = ::read(fd, chunk, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

FileInputBuffer::int_type FileInputBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t got = 0;
    do {
        got = ::read(fd, chunk, sizeof chunk);
    } while (got < 0 && errno == EINTR);
    // A read error ends the input as its end would; the reader then finds the file cut short.
    if (got <= 0) return traits_type::eof();
    setg(chunk, chunk, chunk + got);
    return traits_type::to_int_type(*gptr());
}

bool readRegularFile(const std::string& path, const std::string& what, std::string& error,
                     const std::function<void(std::istream&)>& read) {
    const InputFile file = openRegularFile(path);
    if (!file.fd.valid()) {
        error = path + (file.notRegular ? ": cannot read the " + what + ": it " : ": cannot open the " + what + ": ") +
                file.why;
        return false;
    }
    FileInputBuffer buffer(file.fd.get());
    std::istream in(&buffer);
    read(in);
    return true;
}

FileIdentity fileIdentity(const std::string& path) {
    FileIdentity identity;
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return identity;
    identity.known = true;
    identity.regular = S_ISREG(status.st_mode);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

}  // namespace pelvanto
