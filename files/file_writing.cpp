// Writing the user's files. A claim looks at the target before any work is done and holds an
// exclusive lock on it to the end; a regular file is then replaced through a new file in the
// target's own folder (so the rename never crosses file systems and a reader sees the old
// file or the new one, whole), and a device or FIFO is written where it is.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "files/user_files.h"

namespace pelvanto {

namespace {

// Links followed before the path is taken for a loop, as the kernel does.
constexpr int maxLinks = 40;
// How long a FIFO to write may wait for its reader: 60 tries 50 ms apart.
constexpr int fifoReaderTries = 60;
constexpr useconds_t fifoReaderPause = 50000;

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FileIdentity identityOf(int fd) {
    FileIdentity identity;
    struct stat status;
    if (::fstat(fd, &status) != 0) return identity;
    identity.known = true;
    identity.regular = S_ISREG(status.st_mode);
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    return identity;
}

// Only a lock held by another program refuses the file; where the file system keeps no locks
// (some network and emulated ones) the file is written unlocked.
bool lockedByAnother(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result != 0 && errno == EWOULDBLOCK;
}

// A name in the target's own folder that nothing else has.
std::string temporaryName(const std::string& target) {
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".tmp-%08x", static_cast<unsigned>(random()));
    return target + suffix;
}

bool writeAll(std::FILE* out, const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

}  // namespace

bool followLinks(const std::string& path, std::string& target, std::string& error) {
    target = path;
    for (int hops = 0; hops <= maxLinks; ++hops) {
        struct stat status;
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size());
        if (length < 0) return true;
        link.resize(static_cast<std::size_t>(length));
        target = link.empty() || link[0] == '/' ? link : folderOf(target) + "/" + link;
    }
    error = std::strerror(ELOOP);
    return false;
}

bool OutputFile::fail(const std::string& why, std::string& error) const {
    error = "cannot write " + named + ": " + why;
    return false;
}

bool OutputFile::claim(const std::string& path, WriteMode how, std::string& error, const std::string& name) {
    release();
    given = path;
    named = name.empty() ? path : name;
    // A device or FIFO is opened by the path given: a link to it may be one the kernel alone
    // can follow (/dev/stdout into a pipe).
    struct stat first;
    if (::stat(path.c_str(), &first) == 0 && !S_ISREG(first.st_mode)) target = path;
    else if (!followLinks(path, target, error)) return fail(error, error);
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat status;
        if (::stat(target.c_str(), &status) != 0) {
            if (errno != ENOENT) return fail(std::strerror(errno), error);
            const std::string folder = folderOf(target);
            struct stat place;
            if (::stat(folder.c_str(), &place) != 0) return fail("the folder " + folder + " does not exist", error);
            if (!S_ISDIR(place.st_mode)) return fail(folder + " is not a folder", error);
            // Made here, so removed again should nothing be written into it.
            const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) continue;
            if (fd < 0) return fail(std::strerror(errno), error);
            lock.reset(fd);
            if (lockedByAnother(fd)) {
                lock.reset();
                return fail("another program is writing it", error);
            }
            made = true;
        } else if (S_ISDIR(status.st_mode)) {
            return fail("it is a folder", error);
        } else if (S_ISREG(status.st_mode)) {
            // Root may write anything: the permission bits say what the owner meant.
            if ((status.st_mode & 0222) == 0) return fail("it is write-protected", error);
            if (::access(target.c_str(), W_OK) != 0) return fail(std::strerror(errno), error);
            const int fd = ::open(target.c_str(), (how == WriteMode::Stream ? O_WRONLY : O_RDONLY) | O_NONBLOCK |
                                                       O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return fail(std::strerror(errno), error);
            lock.reset(fd);
            if (lockedByAnother(fd)) {
                lock.reset();
                return fail("another program is writing it", error);
            }
        } else if (S_ISBLK(status.st_mode) || S_ISSOCK(status.st_mode)) {
            return fail(S_ISBLK(status.st_mode) ? "it is a block device" : "it is a socket", error);
        } else {
            // A FIFO opened without waiting has a reader or fails with ENXIO: a reader started
            // beside the program is given a moment to open it, and no more.
            int fd = -1;
            for (int tries = 0; tries < fifoReaderTries; ++tries) {
                fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (fd >= 0 || errno != ENXIO) break;
                ::usleep(fifoReaderPause);
            }
            if (fd < 0)
                return fail(errno == ENXIO ? "it is a FIFO that no program opened for reading within 3 s"
                                           : std::strerror(errno),
                            error);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            inPlace.reset(fd);
        }
        break;
    }
    if (!lock.valid() && !inPlace.valid()) return fail("another program made it at the same moment", error);
    const int fd = lock.valid() ? lock.get() : inPlace.get();
    claimedIdentity = identityOf(fd);
    struct stat status;
    if (lock.valid() && ::fstat(fd, &status) == 0) {
        mode = static_cast<unsigned>(status.st_mode & 07777);
        owner = static_cast<std::uint32_t>(status.st_uid);
        group = static_cast<std::uint32_t>(status.st_gid);
        // The folder takes the new file and the rename: a run must not end finding it read-only.
        if (how == WriteMode::Replace && ::access(folderOf(target).c_str(), W_OK | X_OK) != 0) {
            const std::string why = std::strerror(errno);
            release();
            return fail("its folder " + folderOf(target) + " cannot be written: " + why, error);
        }
    }
    if (how == WriteMode::Stream) {
        // The recording starts now: the file is emptied once it is ours.
        const int streamFd = lock.valid() ? lock.release() : inPlace.release();
        if (claimedIdentity.regular && ::ftruncate(streamFd, 0) != 0) {
            const std::string why = std::strerror(errno);
            ::close(streamFd);
            release();
            return fail(why, error);
        }
        ::fcntl(streamFd, F_SETFL, ::fcntl(streamFd, F_GETFL) & ~O_NONBLOCK);
        stream_ = ::fdopen(streamFd, "w");
        if (!stream_) {
            const std::string why = std::strerror(errno);
            ::close(streamFd);
            release();
            return fail(why, error);
        }
        written = true;
    }
    return true;
}

bool OutputFile::replace(const std::function<bool(std::FILE*)>& write, std::string& error) {
    if (inPlace.valid()) {
        std::FILE* out = ::fdopen(inPlace.release(), "w");
        if (!out) return fail(std::strerror(errno), error);
        errno = 0;
        bool ok = write(out) && std::fflush(out) == 0 && !std::ferror(out);
        const int why = errno;
        ok = std::fclose(out) == 0 && ok;
        if (!ok) return fail(why ? std::strerror(why) : "write error", error);
        return true;
    }
    if (!lock.valid()) return fail("it was not claimed", error);
    const std::string temporary = temporaryName(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot make " + temporary + ": " + std::strerror(errno), error);
    // The new file keeps the permissions and, where allowed, the owner of the one it replaces.
    ::fchmod(fd, static_cast<mode_t>(mode));
    if (::fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) != 0) {
        // Only root may give a file away; the new file is then the program's user's.
    }
    std::FILE* out = ::fdopen(fd, "w");
    if (!out) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail(std::string(std::strerror(errno)), error);
    }
    errno = 0;
    bool ok = write(out) && std::fflush(out) == 0 && !std::ferror(out);
    int why = errno;
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        why = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        why = errno;
        ::unlink(temporary.c_str());
        return fail(std::string("cannot put the new file in its place: ") + std::strerror(why), error);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        return fail(std::string(why ? std::strerror(why) : "write error"), error);
    }
    written = true;
    return true;
}

bool OutputFile::replace(const std::string& bytes, std::string& error) {
    return replace([&](std::FILE* out) { return writeAll(out, bytes); }, error);
}

bool OutputFile::finish(std::string& error) {
    if (!stream_) return true;
    errno = 0;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int why = errno;
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        why = errno;
    }
    stream_ = nullptr;
    if (!ok) return fail(why ? std::strerror(why) : "write error", error);
    return true;
}

void OutputFile::release() {
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    // Only the empty file the claim made, and only while it is still the one at the path.
    if (made && !written && lock.valid()) {
        struct stat now;
        const FileIdentity mine = identityOf(lock.get());
        if (::stat(target.c_str(), &now) == 0 && now.st_size == 0 &&
            static_cast<std::uint64_t>(now.st_ino) == mine.inode && static_cast<std::uint64_t>(now.st_dev) == mine.device)
            ::unlink(target.c_str());
    }
    lock.reset();
    inPlace.reset();
    made = false;
    written = false;
}

bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error) {
    OutputFile file;
    return file.claim(path, WriteMode::Replace, error) && file.replace(write, error);
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error) {
    return replaceFile(path, [&](std::FILE* out) { return writeAll(out, bytes); }, error);
}

void RunFiles::reads(const std::string& role, const std::string& path) {
    uses.push_back({role, false, fileIdentity(path)});
}

bool RunFiles::writes(const std::string& option, const std::string& path, WriteMode mode, OutputFile& file,
                      std::string& error) {
    // Devices and FIFOs (/dev/null, a pipe) may take several outputs; a regular file only one.
    const FileIdentity identity = fileIdentity(path);
    for (const Use& use : uses) {
        if (!identity.regular || !sameFile(identity, use.identity)) continue;
        error = option + " " + path + " is " + (use.written ? "also " : "") + use.role +
                (use.written ? "; one would overwrite the other" : "; it would be overwritten");
        return false;
    }
    if (!file.claim(path, mode, error, option + " " + path)) return false;
    uses.push_back({"the " + option + " file", true, file.identity()});
    return true;
}

}  // namespace pelvanto
