// Finding the example worlds. The folders are tried in turn so that an installed program, a
// relocated installation and a program in its build folder each find theirs.

#include "config/example_worlds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace pelvanto {

namespace {

namespace fs = std::filesystem;

// Lists the candidates in order of preference without checking that they exist; exampleWorlds
// passes over one it cannot open.
std::vector<fs::path> folders() {
    std::vector<fs::path> out;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // Dropping the program's name and then its folder turns /opt/x/bin/prog into
    // /opt/x/share/pelvanto/worlds.
    if (!ec) out.push_back(self.parent_path().parent_path() / "share" / "pelvanto" / "worlds");
#ifdef PELVANTO_WORLDS_INSTALL_DIR
    out.emplace_back(PELVANTO_WORLDS_INSTALL_DIR);
#endif
#ifdef PELVANTO_WORLDS_SOURCE_DIR
    out.emplace_back(PELVANTO_WORLDS_SOURCE_DIR);
#endif
    return out;
}

// The first line of a world's file, at most a line's worth of it.
std::string firstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    if (line.size() > 200) line.resize(200);
    // getline strips only the '\n', so a file with CRLF line ends would leave a '\r' in the
    // listing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::vector<ExampleWorld> exampleWorlds() {
    for (const fs::path& folder : folders()) {
        std::vector<ExampleWorld> worlds;
        std::error_code ec;
        // With `ec` a folder that is missing or unreadable throws nothing: the iterator equals
        // `end`, and `worlds` stays empty.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path& path = it->path();
            if (path.extension() != ".ini" || !it->is_regular_file(ec)) continue;
            worlds.push_back({path.stem().string(), path.string(), firstLine(path)});
        }
        // The first folder with a world wins outright, so worlds of two folders are never mixed.
        if (worlds.empty()) continue;
        // Directory iteration has no specified order.
        std::sort(worlds.begin(), worlds.end(),
                  [](const ExampleWorld& a, const ExampleWorld& b) { return a.name < b.name; });
        return worlds;
    }
    return {};
}

std::optional<ExampleWorld> findExampleWorld(const std::string& name, std::string& error) {
    const std::vector<ExampleWorld> worlds = exampleWorlds();
    std::string names;
    for (const ExampleWorld& w : worlds) {
        if (w.name == name) return w;
        // Collected along the way for the error text, which is needed only once no name has
        // matched.
        names += (names.empty() ? "" : ", ") + w.name;
    }
    error = worlds.empty() ? "--world " + name + ": no example worlds are installed"
                           : "--world " + name + " is no example world; there are " + names + " (--world list)";
    return std::nullopt;
}

std::string exampleWorldList() {
    const std::vector<ExampleWorld> worlds = exampleWorlds();
    if (worlds.empty()) return "no example worlds are installed\n";
    // All worlds come from one folder, so the first one's path names it for the whole list.
    std::string text = "example worlds in " + fs::path(worlds.front().path).parent_path().string() + ":\n";
    for (const ExampleWorld& w : worlds) {
        std::string name = w.name;
        // Pads to 12 columns: a 5-letter name gets 7 spaces. Without the max, resize would cut a
        // longer name.
        name.resize(std::max<std::size_t>(name.size(), 12), ' ');
        text += "  " + name + w.about + "\n";
    }
    return text;
}

}  // namespace pelvanto
