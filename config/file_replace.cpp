// Files written atomically: a new file beside the target, renamed over it on success.

#include "config/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace pelvanto {

namespace {

// A name in the target's own folder, so that the rename never crosses file systems.
std::string temporaryName(const std::string& path) {
    std::random_device random;
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), ".tmp-%08x", static_cast<unsigned>(random()));
    return path + suffix;
}

}  // namespace

bool replaceFileWithText(const std::string& path, const std::string& text, std::string& error) {
    const std::string temporary = temporaryName(path);
    // "x": never write over a file of the same name that someone else made.
    std::FILE* out = std::fopen(temporary.c_str(), "wx");
    if (!out) {
        error = "cannot write " + temporary + ": " + std::strerror(errno) + "; " + path +
                " is left as it was";
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed) {
        error = "cannot write " + temporary + ": " + std::strerror(errno) + "; " + path +
                " is left as it was";
        std::remove(temporary.c_str());
        return false;
    }
    // The new file keeps the permissions of the one it replaces.
    std::error_code statusError;
    const auto old = std::filesystem::status(path, statusError);
    if (!statusError && std::filesystem::is_regular_file(old)) {
        std::filesystem::permissions(temporary, old.permissions(), statusError);
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, path, renameError);
    if (renameError) {
        error = "cannot replace " + path + ": " + renameError.message() + "; it is left as it was";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace pelvanto
