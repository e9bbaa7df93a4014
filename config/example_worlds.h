#pragma once
// The example worlds: named constants files installed with the programs (share/pelvanto/
// worlds/NAME.ini, made from docs/worlds), whose first line says in words what the world is.

#include <optional>
#include <string>
#include <vector>

namespace pelvanto {

struct ExampleWorld {
    std::string name;   // the file's name without .ini
    std::string path;
    std::string about;  // the file's first line
};

// The example worlds of the first folder that has any, by name: beside the program
// (../share/pelvanto/worlds), where the build installs them, or in the source tree for a
// program run from its build folder.
std::vector<ExampleWorld> exampleWorlds();

// The world called `name`; without one, `error` says so and lists the names there are.
std::optional<ExampleWorld> findExampleWorld(const std::string& name, std::string& error);

// The folder, then one line a world, "  NAME  ABOUT", for --world list.
std::string exampleWorldList();

}  // namespace pelvanto
