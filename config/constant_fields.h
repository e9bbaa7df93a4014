#pragma once
// Where each constant lives in the Constants record; private to config/, shared by the
// key table, the formatter and the reader of consts.ini.

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/constants.h"
#include "config/number_text.h"

namespace pelvanto {

struct ConstantField {
    ConstantKey key;
    int Constants::*intMember;     // set for ConstantType::Int, null otherwise
    double Constants::*realMember; // set for ConstantType::Real, null otherwise
};

// The field whose key is `name` and that the file may set, or null. `name` may hold any
// bytes, NUL included; equality is whole and byte for byte.
const ConstantField* findFileField(const char* name, std::size_t length);

// The field named `name` (nodeMass included), or null.
const ConstantField* findField(const char* name);

// The longest key of the file, in bytes; no longer token can be a key.
constexpr std::size_t longestKeyLength = 11;

}  // namespace pelvanto
