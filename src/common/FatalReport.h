#pragma once

#include <string_view>

#include "common/FrontEnd.h"

namespace tarvok {

// Shows the trapped-error report. The caller then ends its work and returns a fatal outcome;
// the front end ends the program once the report has been dismissed.
void FatalError(FrontEnd& ui, std::string_view detail);

}  // namespace tarvok
