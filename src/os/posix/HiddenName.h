#pragma once

#include <string_view>

namespace tarvok {

// Hidden on Linux: a name starting with ".", as file managers and `ls` treat it.
inline bool IsHiddenName(std::string_view name) {
    return name.starts_with('.');
}

}  // namespace tarvok
