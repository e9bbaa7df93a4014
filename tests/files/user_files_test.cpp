// The user's files: what a write does to each kind of target (the file replaced whole, a link
// kept, a device, a FIFO and a write-protected file left standing), that nothing is left or
// removed that should not be, the lock that refuses a second writer, files compared by
// identity, and only regular files opened for reading.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "files/user_files.h"

namespace pelvanto {
namespace {

namespace fs = std::filesystem;

class UserFilesTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelvanto-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    std::string at(const std::string& name) const { return (folder / name).string(); }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
};

// Each kind of target, written with replaceFile: what it holds after, what it is, and what
// else the folder holds (never a temporary file, never a lost file).
TEST_F(UserFilesTest, ReplacingTakesEachKindOfTargetAsItShould) {
    struct Row {
        const char* what;
        void (*make)(const fs::path& folder);
        const char* path;
        bool ok;
        const char* says;           // in the message, when refused
        const char* file;           // the file to look at afterwards
        fs::file_type type;         // what it must still be
        const char* holds;          // its text, for a regular file
        std::set<std::string> left;  // every entry of the folder afterwards
    };
    const Row rows[] = {
        {"a new file", [](const fs::path&) {}, "new.txt", true, "", "new.txt", fs::file_type::regular, "new", {"new.txt"}},
        {"an old file", [](const fs::path& f) { std::ofstream(f / "old.txt") << "old"; }, "old.txt", true, "",
         "old.txt", fs::file_type::regular, "new", {"old.txt"}},
        // The link stays a link, and its target takes the new text.
        {"a link", [](const fs::path& f) { std::ofstream(f / "target.txt") << "old"; fs::create_symlink("target.txt", f / "link.txt"); },
         "link.txt", true, "", "target.txt", fs::file_type::regular, "new", {"link.txt", "target.txt"}},
        {"a link to a link in a folder", [](const fs::path& f) {
             fs::create_directory(f / "in");
             std::ofstream(f / "in" / "target.txt") << "old";
             fs::create_symlink("in/target.txt", f / "first");
             fs::create_symlink("first", f / "second");
         }, "second", true, "", "in/target.txt", fs::file_type::regular, "new", {"first", "second", "in"}},
        {"a dangling link", [](const fs::path& f) { fs::create_symlink("made.txt", f / "link.txt"); }, "link.txt", true,
         "", "made.txt", fs::file_type::regular, "new", {"link.txt", "made.txt"}},
        {"a loop of links", [](const fs::path& f) { fs::create_symlink("b", f / "a"); fs::create_symlink("a", f / "b"); },
         "a", false, "Too many levels of symbolic links", "a", fs::file_type::symlink, "", {"a", "b"}},
        {"a write-protected file", [](const fs::path& f) {
             std::ofstream(f / "kept.txt") << "old";
             fs::permissions(f / "kept.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         }, "kept.txt", false, "kept.txt: it is write-protected", "kept.txt", fs::file_type::regular, "old", {"kept.txt"}},
        {"a folder", [](const fs::path& f) { fs::create_directory(f / "dir"); }, "dir", false, "it is a folder", "dir",
         fs::file_type::directory, "", {"dir"}},
        {"a missing folder", [](const fs::path&) {}, "no/x.txt", false, "the folder", "no", fs::file_type::not_found, "", {}},
        {"a FIFO nobody reads", [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "fifo").c_str(), 0600), 0); }, "fifo",
         false, "it is a FIFO that no program opened for reading", "fifo", fs::file_type::fifo, "", {"fifo"}},
        // /dev/null's numbers: written in place, never replaced by a regular file.
        {"a device that takes anything", [](const fs::path& f) { ASSERT_EQ(mknod((f / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         "null", true, "", "null", fs::file_type::character, "", {"null"}},
        // /dev/full's numbers: the write fails and the node stays.
        {"a device that refuses writes", [](const fs::path& f) { ASSERT_EQ(mknod((f / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0); },
         "full", false, "No space left on device", "full", fs::file_type::character, "", {"full"}},
    };
    const bool root = geteuid() == 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Only root may make device nodes.
        if (!root && row.type == fs::file_type::character) continue;
        fs::remove_all(folder);
        fs::create_directory(folder);
        row.make(folder);
        std::string error;
        EXPECT_EQ(replaceFile(at(row.path), std::string("new"), error), row.ok) << error;
        if (!row.ok) {
            EXPECT_NE(error.find(row.says), std::string::npos) << error;
        }
        EXPECT_EQ(fs::symlink_status(folder / row.file).type(), row.type);
        if (row.type == fs::file_type::regular) {
            EXPECT_EQ(contents(folder / row.file), row.holds);
        }
        EXPECT_EQ(entries(), row.left);
    }
}

TEST_F(UserFilesTest, AReplacedFileKeepsItsPermissionsAndAFailedOneIsAsItWas) {
    std::ofstream(folder / "run.txt") << "old";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(folder / "run.txt", mode);
    std::string error;
    ASSERT_TRUE(replaceFile(at("run.txt"), std::string("new"), error)) << error;
    EXPECT_EQ(fs::status(folder / "run.txt").permissions(), mode);

    // A writer that fails half-way: the old text stays, the half-written file goes.
    const auto halfThenFail = [](std::FILE* out) {
        std::fputs("half", out);
        return false;
    };
    EXPECT_FALSE(replaceFile(at("run.txt"), halfThenFail, error));
    EXPECT_EQ(contents(folder / "run.txt"), "new");
    // A file that was not there is not left there, empty or half-written.
    EXPECT_FALSE(replaceFile(at("fresh.txt"), halfThenFail, error));
    EXPECT_EQ(entries(), std::set<std::string>{"run.txt"});

    // A claim that is never written removes the file it had to make, and only that.
    {
        OutputFile unused;
        ASSERT_TRUE(unused.claim(at("claimed.txt"), WriteMode::Replace, error)) << error;
        OutputFile old;
        ASSERT_TRUE(old.claim(at("run.txt"), WriteMode::Replace, error)) << error;
    }
    EXPECT_EQ(entries(), std::set<std::string>{"run.txt"});
}

TEST_F(UserFilesTest, AFolderThatCannotTakeTheNewFileIsRefusedAtTheClaim) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    std::ofstream(folder / "run.txt") << "old";
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    OutputFile file;
    std::string error;
    EXPECT_FALSE(file.claim(at("run.txt"), WriteMode::Replace, error));
    EXPECT_NE(error.find("cannot be written"), std::string::npos) << error;
}

// A FIFO whose reader starts a moment after the writer, as in a script, is written in place.
TEST_F(UserFilesTest, AFifoIsWrittenInPlaceOnceItsReaderComes) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ifstream in(at("fifo"));
        std::getline(in, got);
    });
    std::string error;
    EXPECT_TRUE(replaceFile(at("fifo"), std::string("through the pipe\n"), error)) << error;
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    EXPECT_EQ(fs::symlink_status(folder / "fifo").type(), fs::file_type::fifo);
}

// Two writers of one file: the second is refused at its claim, whatever the modes, and a
// recording being written is not emptied by the writer that was refused.
TEST_F(UserFilesTest, ASecondWriterIsRefusedWhileTheFirstHoldsTheFile) {
    const WriteMode modes[] = {WriteMode::Stream, WriteMode::Replace};
    for (const WriteMode first : modes) {
        for (const WriteMode second : modes) {
            SCOPED_TRACE(std::string(first == WriteMode::Stream ? "stream" : "replace") + " then " +
                         (second == WriteMode::Stream ? "stream" : "replace"));
            fs::remove(folder / "run.replay");
            std::string error;
            OutputFile writing;
            ASSERT_TRUE(writing.claim(at("run.replay"), first, error)) << error;
            if (first == WriteMode::Stream) {
                std::fputs("recorded\n", writing.stream());
                std::fflush(writing.stream());
            }
            OutputFile another;
            EXPECT_FALSE(another.claim(at("run.replay"), second, error));
            EXPECT_EQ(error, "cannot write " + at("run.replay") + ": another program is writing it");
            if (first == WriteMode::Stream) {
                EXPECT_EQ(contents(folder / "run.replay"), "recorded\n");
            }
            ASSERT_TRUE(writing.finish(error)) << error;
            writing.release();
            EXPECT_TRUE(another.claim(at("run.replay"), second, error)) << "refused once the first was done: " << error;
        }
    }
}

TEST_F(UserFilesTest, AStreamEmptiesAnOldFileOnlyOnceItHoldsIt) {
    std::ofstream(folder / "run.replay") << "an old recording\n";
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.claim(at("run.replay"), WriteMode::Stream, error)) << error;
    EXPECT_EQ(contents(folder / "run.replay"), "");
    std::fputs("new\n", file.stream());
    ASSERT_TRUE(file.finish(error)) << error;
    EXPECT_EQ(contents(folder / "run.replay"), "new\n");
}

// A file the run writes may be none it reads or writes already, under any name; devices may.
TEST_F(UserFilesTest, TheFilesOfARunAreComparedByIdentityNotByName) {
    struct Row {
        const char* what;
        const char* read;      // the file the run reads, made before
        const char* written;   // the other name, written
        bool refused;
        const char* says;
    };
    const Row rows[] = {
        {"the same name", "run.replay", "run.replay", true, "--png X is the --replay file; it would be overwritten"},
        {"another spelling", "run.replay", "./run.replay", true, "is the --replay file"},
        {"a link to it", "run.replay", "link", true, "is the --replay file"},
        {"a hard link to it", "run.replay", "hard", true, "is the --replay file"},
        {"another file", "run.replay", "other.png", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        std::ofstream(folder / row.read) << "pelvanto-replay 1\n";
        fs::create_symlink(row.read, folder / "link");
        fs::create_hard_link(folder / row.read, folder / "hard");
        RunFiles files;
        files.reads("the --replay file", at(row.read));
        OutputFile png;
        std::string error;
        EXPECT_EQ(files.writes("--png", at(row.written), WriteMode::Replace, png, error), !row.refused) << error;
        std::string says = row.says;
        if (says.find(" X ") != std::string::npos) says.replace(says.find(" X "), 3, " " + at(row.written) + " ");
        if (row.refused) {
            EXPECT_NE(error.find(says), std::string::npos) << error;
        }
        EXPECT_EQ(contents(folder / row.read), "pelvanto-replay 1\n");
    }

    // Two outputs on a file that does not exist yet: the second finds the first's.
    RunFiles files;
    OutputFile record, state;
    std::string error;
    ASSERT_TRUE(files.writes("--record", at("new.replay"), WriteMode::Stream, record, error)) << error;
    EXPECT_FALSE(files.writes("--final-state", at("new.replay"), WriteMode::Replace, state, error));
    EXPECT_EQ(error, "--final-state " + at("new.replay") + " is also the --record file; one would overwrite the other");
    // A device takes any number of outputs.
    OutputFile a, b;
    EXPECT_TRUE(files.writes("--record", "/dev/null", WriteMode::Stream, a, error)) << error;
    EXPECT_TRUE(files.writes("--final-state", "/dev/null", WriteMode::Replace, b, error)) << error;
}

TEST_F(UserFilesTest, OnlyRegularFilesAreOpenedForReading) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_directory(folder / "dir");
    std::ofstream(folder / "plain") << "text";
    struct Row {
        std::string path;
        const char* why;
    };
    const Row rows[] = {
        {at("fifo"), "is a FIFO, not a regular file"},
        {at("dir"), "is a directory"},
        {"/dev/zero", "is a character device, not a regular file"},
        {at("none"), "No such file or directory"},
        {at("plain"), ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const InputFile file = openRegularFile(row.path);
        EXPECT_EQ(file.fd.valid(), row.why[0] == '\0');
        EXPECT_EQ(file.why, row.why);
    }
}

}  // namespace
}  // namespace pelvanto
