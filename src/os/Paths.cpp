#include "os/Paths.h"

namespace tarvok {

namespace {
std::size_t AfterLastSeparator(std::string_view path, char separator) {
    const auto p = path.rfind(separator);
    return p == std::string_view::npos ? 0 : p + 1;
}
}  // namespace

std::string FileNameOf(std::string_view path, char separator) {
    return std::string(path.substr(AfterLastSeparator(path, separator)));
}

std::string FolderOf(std::string_view path, char separator) {
    return std::string(path.substr(0, AfterLastSeparator(path, separator)));
}

}  // namespace tarvok
