// Saving constants files: written in the syntax of consts.ini, so that reading the file gives
// the very same values, and replaced as every file of the user's is (files/user_files.h).

#include <cmath>
#include <string>

#include "config/constant_fields.h"
#include "config/constants.h"
#include "files/user_files.h"

namespace pelvanto {

std::string constantsFileText(const Constants& c) {
    std::string text;
    for (const ConstantKey& key : constantKeys()) {
        if (key.inFile) {
            text += std::string(key.name) + " " + formatConstant(c, key) + "\n";
        }
    }
    return text;
}

bool writeConstantsFile(const std::string& path, const Constants& c, std::string& error) {
    // The reader stops at the first value that is not a number: inf or nan would lose the rest.
    for (const ConstantKey& key : constantKeys()) {
        const ConstantField* field = findField(key.name);
        if (key.inFile && field->realMember && !std::isfinite(c.*field->realMember)) {
            error = path + ": " + key.name + " " + formatConstant(c, key) +
                    " cannot be read back; the file is left as it was";
            return false;
        }
    }
    if (!replaceFile(path, constantsFileText(c), error)) {
        error += "; " + path + " is left as it was";
        return false;
    }
    return true;
}

}  // namespace pelvanto
