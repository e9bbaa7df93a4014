// The manual page's KEYS section and the window's key table name the same keys.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/keys.h"

namespace pelvanto {
namespace {

// The keys that the tags of a manual page's section name: the line after each .TP, its font
// changes dropped, split at commas.
std::set<std::string> taggedKeys(const std::string& page, const std::string& section) {
    std::istringstream lines(page);
    std::string line;
    bool inside = false;
    bool tagNext = false;
    std::set<std::string> keys;
    while (std::getline(lines, line)) {
        if (line.rfind(".SH ", 0) == 0) inside = line == ".SH " + section;
        if (!inside) continue;
        if (line.rfind(".TP", 0) == 0) {
            tagNext = true;
            continue;
        }
        if (!tagNext) continue;
        tagNext = false;
        if (line.rfind(".B ", 0) == 0) line.erase(0, 3);
        for (const char* font : {"\\fR", "\\fP", "\\fB"})
            for (std::size_t at; (at = line.find(font)) != std::string::npos;) line.erase(at, 3);
        std::istringstream names(line);
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            keys.insert(name);
        }
    }
    return keys;
}

TEST(KeyTable, TheManualPageListsEveryKeyAndNoOther) {
    std::ifstream in(PELVANTO_SOURCE_DIR "/dist/pelvanto.6.in");
    ASSERT_TRUE(in);
    std::stringstream page;
    page << in.rdbuf();
    const std::set<std::string> documented = taggedKeys(page.str(), "KEYS");
    std::set<std::string> table;
    for (const KeyAction& row : keyActions()) table.insert(row.name);
    EXPECT_EQ(documented, table);
}

}  // namespace
}  // namespace pelvanto
