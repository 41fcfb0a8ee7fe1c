#pragma once

#include <string>

#include "formats/ReportFields.h"

namespace tarvok {

// The fields of a 1.0 archive's header, read without the password.
FileReport ReportOnTvk1File(const std::string& path, const std::string& shownPath);

// The local calendar date of a header's day count (days since 1899-12-30) as YYYY-MM-DD.
std::string IsoDateOf(double stampDate);

}  // namespace tarvok
