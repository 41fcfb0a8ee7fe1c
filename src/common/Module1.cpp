/*
 * Small helpers shared across the program: splitting a path at its last separator, the local time
 * of day in seconds, a wait that keeps the front end's events flowing, the trapped-error message
 * box, and deleting a file only once it is found to be an ordinary, writable file, with the user
 * told why otherwise.
 */
#include "common/Module1.h"

#include <unistd.h>
#include <cerrno>
#include <ctime>

#include "common/FileAttributes.h"

namespace tarvok {

namespace {
// Gives the index just past the last separator, or 0 when there is none. For "a/b/c.txt" with '/'
// it is 4, so the name is "c.txt" and the folder "a/b/" keeps its trailing separator.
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

std::int32_t SecondsOfDay(WallClock::time_point t) {
    const std::time_t tt = WallClock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void WaitSeconds(FrontEnd& ui, std::int32_t seconds) {
    // A wait of more than 180 seconds is not done at all: the call returns at once.
    if (seconds > 180) {
        return;
    }
    const auto end = ui.now() + std::chrono::seconds(seconds);
    while (ui.now() < end) {
        ui.pumpEvents(50);
    }
}

void FatalError(FrontEnd& ui, std::string_view detail) {
    Message m;
    m.text = "A trapped error occured. Pls report to the author the following messagge: ";
    m.text += detail;
    m.title = "Tarvok Beta version";
    m.icon = MessageIcon::Critical;
    ui.showMessage(m);
}

bool DeletionAllowed(FrontEnd& ui, const std::string& path) {
    const FileAttributes a = ReadAttributes(path);
    if (!a.isOrdinaryFile()) {
        ui.showMessage({path + "does not exist", kAppTitle, MessageIcon::Critical});
        return false;
    }
    if (a.readOnly) {
        ui.showMessage({path + " is readonly", kAppTitle, MessageIcon::Critical});
        return false;
    }
    return true;
}

DeleteResult DeleteChecked(FrontEnd& ui, const std::string& path, int* lastErrno) {
    if (!DeletionAllowed(ui, path)) {
        return DeleteResult::Refused;
    }
    if (::unlink(path.c_str()) != 0) {
        if (lastErrno != nullptr) {
            *lastErrno = errno;
        }
        return DeleteResult::Failed;
    }
    return DeleteResult::Deleted;
}

}  // namespace tarvok
