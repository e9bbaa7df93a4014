#pragma once
// The files a user names for the programs to read and write. Files the user owns are sacred:
// a file is read only when it is a regular file, opened without waiting and read in bounded
// memory; a file is written to a new file beside it (beside a link's target), renamed over it
// only once whole, never over a write-protected file, and nothing is removed that the program
// did not make; a file written during a run is locked, so that a second program is refused.
// Standard library and POSIX only, like the simulation core that uses it.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <streambuf>
#include <string>
#include <vector>

namespace pelvanto {

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    int release();
    void reset(int to = -1);

private:
    int fd = -1;
};

// ---- Reading

// A file opened for reading, or why not.
struct InputFile {
    FileDescriptor fd;
    bool missing = false;     // there is no such file
    bool notRegular = false;  // opened, but a directory, FIFO, device or socket
    std::string why;       // when not opened: "is a directory", "is a FIFO, not a regular file", ...
};

// Opens `path` for reading when it is a regular file; never waits (a FIFO without a writer
// would hold open() until one came) and reads no byte of anything else.
InputFile openRegularFile(const std::string& path);

// Reads at most `limit` + 1 bytes of `fd` onto `text`, so that a longer file is known to be
// longer; false (errno set) on an error.
bool readUpTo(int fd, std::size_t limit, std::string& text);

// A stream buffer reading a file descriptor it does not own, a chunk at a time.
class FileInputBuffer : public std::streambuf {
public:
    explicit FileInputBuffer(int fd) : fd(fd) {}

protected:
    int_type underflow() override;

private:
    int fd;
    char chunk[65536];
};

// Opens `path` as openRegularFile does and hands it to `read` as a stream. False, with
// `error` as "PATH: cannot open the WHAT: why" or "PATH: cannot read the WHAT: it is a
// directory", when there is no regular file to read.
bool readRegularFile(const std::string& path, const std::string& what, std::string& error,
                     const std::function<void(std::istream&)>& read);

// ---- Which file a path is

// A file by device and inode, links followed; `known` is false when there is none at the path.
struct FileIdentity {
    bool known = false;
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

FileIdentity fileIdentity(const std::string& path);

// Two paths that name one existing file, by identity and not by name.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// The file `path` names once every symbolic link on its last part is followed, so that a file
// written beside it lands in the link target's folder; a dangling link gives what it names.
// False, with `error` as the reason, for a loop of links.
bool followLinks(const std::string& path, std::string& target, std::string& error);

// ---- Writing

// How a claimed file is written: replaced whole at the end (a picture, a state, the
// constants), or written in place as the run goes (a recording, a series).
enum class WriteMode { Replace, Stream };

// A file the user named for writing, claimed before the work starts, so that a run of hours
// never ends in a file that cannot be written. The claim refuses a folder, a write-protected
// file, a file another program is writing (an exclusive lock, held to the end), a FIFO that
// nobody reads and a block device. A regular file is replaced by a new file beside it (the
// target of a link), renamed over it once written whole, with its permissions; a device or a
// FIFO is written in place and never replaced or removed. A file the claim had to make is
// removed again when nothing was written into it.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { release(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False, with `error` as "cannot write NAME: why", when the file cannot be written; NAME
    // is how messages name the file, the path unless given ("--record run.replay").
    bool claim(const std::string& path, WriteMode mode, std::string& error, const std::string& name = "");
    bool claimed() const { return lock.valid() || inPlace.valid() || stream_; }

    // Replace mode: `write` fills the new file; on success it takes the target's place. False,
    // with `error`, when writing or renaming failed; the target is then as it was.
    bool replace(const std::function<bool(std::FILE*)>& write, std::string& error);
    bool replace(const std::string& bytes, std::string& error);

    // Stream mode: the file, emptied, to write into in place; closed by finish().
    std::FILE* stream() const { return stream_; }
    // Closes the stream; false, with `error`, when the last writes failed.
    bool finish(std::string& error);

    // Gives the claim up; a file it made and nothing was written into is removed.
    void release();

    const std::string& path() const { return given; }
    // How messages name it: "--record run.replay", or the path.
    const std::string& name() const { return named; }
    // The claimed file; for a replaced file, the one before the replacement.
    const FileIdentity& identity() const { return claimedIdentity; }

private:
    bool fail(const std::string& why, std::string& error) const;

    std::string given;
    std::string named;   // in messages
    std::string target;  // links followed
    FileDescriptor lock;      // Replace: the target (or the file made for it), locked
    FileDescriptor inPlace;   // a device or FIFO, written in place
    std::FILE* stream_ = nullptr;
    bool made = false;        // the claim created the target
    bool written = false;     // something was written into the target, or it was replaced
    unsigned mode = 0;        // the target's permission bits, for its replacement
    std::uint32_t owner = 0, group = 0;
    FileIdentity claimedIdentity;
};

// Claims `path` and replaces it with what `write` makes, in one call (Save, pictures).
bool replaceFile(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error);
bool replaceFile(const std::string& path, const std::string& bytes, std::string& error);

// The files one run reads and writes, given by the command line: no file may be written that
// the run also reads or writes under another name, compared by identity, not by name.
class RunFiles {
public:
    // `role` names the file in messages: "the --replay file", "the constants file".
    void reads(const std::string& role, const std::string& path);
    // Claims `path` for `option` ("--record"); false, with `error`, when it is a file the run
    // already reads or writes, or when the claim fails.
    bool writes(const std::string& option, const std::string& path, WriteMode mode, OutputFile& file,
                std::string& error);

private:
    struct Use {
        std::string role;
        bool written;
        FileIdentity identity;
    };
    std::vector<Use> uses;
};

}  // namespace pelvanto
