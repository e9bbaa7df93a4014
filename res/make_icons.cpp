// make_icons: writes the application icon as the PNG files of a hicolor icon theme,
// OUT/NxN/apps/pelvanto.png for each size N given, at build time. Draws with the code that
// draws the window's icon, so the menu and the window show the same picture.

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/arguments.h"
#include "image/png_file.h"
#include "res/app_icon.h"

using namespace pelvanto;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUT_DIR SIZE...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::uint64_t side = 0;
        if (!parseUnsignedArgument(argv[i], 1024, side) || side < 1) {
            std::fprintf(stderr, "make_icons: size %s is not a whole number from 1 to 1024\n", argv[i]);
            return 2;
        }
        const std::string name = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path folder = out / name / "apps";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "make_icons: cannot create %s: %s\n", folder.c_str(), ec.message().c_str());
            return 1;
        }
        const int s = static_cast<int>(side);
        const RgbaImage image{s, s, drawAppIcon(s)};
        std::string error;
        if (!writePng((folder / "pelvanto.png").string(), image, error)) {
            std::fprintf(stderr, "make_icons: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
