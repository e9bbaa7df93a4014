#pragma once
// Replacing a file the user owns with new text, whole or not at all.

#include <string>

namespace pelvanto {

// Writes `text` to a new file in the folder of `path`, then renames it over `path`, keeping
// the permissions of the file it replaces; a reader sees the old file or the new one, whole.
// On failure `path` is untouched, and `error` names the file, the reason and that.
bool replaceFileWithText(const std::string& path, const std::string& text, std::string& error);

}  // namespace pelvanto
