// Constants files written and read back whole: the same values to the last bit, the old file
// kept whole when writing fails, and no file left behind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "config/constants.h"
#include "tests/config/constants_state.h"

namespace pelvanto {
namespace {

namespace fs = std::filesystem;

class ConstantsFileTest : public ::testing::Test {
protected:
    fs::path folder;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pelvanto-consts-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

TEST_F(ConstantsFileTest, WrittenValuesReadBackBitForBit) {
    Constants c;
    // Values whose shortest text is long, tiny, huge, negative and whole.
    c._kV = 0.1 + 0.2;
    c._kV2 = std::nextafter(1.0, 0.0);
    c._dt = 1e-300;
    c._kA = 1.7976931348623157e308;
    c._g = -9.81;
    c._cnt_balls = 2147483647;
    c._pel_circle = -3;
    c._kVx2 = 5e-324;
    const fs::path path = folder / "consts.ini";
    std::ofstream(path) << "_W 1\n";
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(path, mode);
    std::string error;
    ASSERT_TRUE(writeConstantsFile(path.string(), c, error)) << error;
    Constants back;
    back.nodeMass = c.nodeMass;
    ASSERT_EQ(readConstantsFile(path.string(), back).outcome, ConstantsLoad::Read);
    EXPECT_EQ(describe(back), describe(c));
    EXPECT_EQ(contents(path), constantsFileText(c));
    EXPECT_EQ(fs::status(path).permissions(), mode) << "the replaced file's permissions were not kept";
    EXPECT_EQ(contents(path).find("nodeMass"), std::string::npos) << "nodeMass has no key in the file";
    EXPECT_EQ(entries(), 1u) << "a temporary file was left";
}

TEST_F(ConstantsFileTest, AFailedWriteLeavesTheOldFileAndNoOther) {
    const std::string old = "_cnt_balls 4 _kV 1\n";
    struct Row {
        const char* what;
        fs::path path;
        double kV;
        const char* says;
    };
    const Row rows[] = {
        // The folder does not exist: no temporary file can be made.
        {"missing folder", folder / "no" / "consts.ini", 0, "cannot write"},
        // A folder in the file's place is never a file to replace.
        {"folder in the way", folder / "taken", 0, "it is a folder"},
        // The user took away the right to write it: it is not replaced behind their back.
        {"write-protected", folder / "consts.ini", 0, "consts.ini: it is write-protected"},
        // Infinity would end the reader at _kV and lose every key after it.
        {"not finite", folder / "consts.ini", std::numeric_limits<double>::infinity(), "_kV inf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(folder);
        fs::create_directories(folder / "taken");
        std::ofstream(folder / "taken" / "inside") << "x";
        std::ofstream(folder / "consts.ini") << old;
        if (std::string(row.what) == "write-protected")
            fs::permissions(folder / "consts.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        Constants c;
        c._kV = row.kV;
        std::string error;
        EXPECT_FALSE(writeConstantsFile(row.path.string(), c, error));
        EXPECT_NE(error.find(row.says), std::string::npos) << error;
        EXPECT_NE(error.find("left as it was"), std::string::npos) << error;
        EXPECT_EQ(contents(folder / "consts.ini"), old);
        EXPECT_EQ(entries(), 2u) << "a temporary file was left";
    }
}

// A consts.ini that is a link to the file kept elsewhere: the link stays, its target changes.
TEST_F(ConstantsFileTest, SaveWritesThroughALinkToItsTarget) {
    fs::create_directory(folder / "kept");
    std::ofstream(folder / "kept" / "mine.ini") << "_kV 1\n";
    fs::create_symlink("kept/mine.ini", folder / "consts.ini");
    Constants c;
    c._kV = 0.25;
    std::string error;
    ASSERT_TRUE(writeConstantsFile((folder / "consts.ini").string(), c, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder / "consts.ini"));
    EXPECT_EQ(contents(folder / "kept" / "mine.ini"), constantsFileText(c));
    EXPECT_EQ(entries(), 2u) << "a temporary file was left";
}

}  // namespace
}  // namespace pelvanto
