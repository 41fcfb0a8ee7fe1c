/*
 * Turns an errno value into the C library's message text.
 */
#include "os/SystemError.h"

#include <cstring>

namespace tarvok {

std::string SystemErrorText(int err) {
    return std::strerror(err);
}

}  // namespace tarvok
