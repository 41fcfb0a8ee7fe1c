#pragma once

#include <string>

#include "formats/ReportFields.h"

namespace tarvok {

// The fields of a Tarvok 2 file's header, read without the password.
FileReport ReportOnTvk2File(const std::string& path, const std::string& shownPath);

}  // namespace tarvok
