#include "common/LogText.h"

#include <cerrno>
#include <cstring>

#include "common/PrintableText.h"
#include "os/LocalTime.h"
#include "os/SafeOutput.h"
#include "os/SystemError.h"

namespace tarvok {

std::string TimeText(WallClock::time_point t) {
    return LocalTimeText(t, "%X");
}
std::string ShortDateText(WallClock::time_point t) {
    return LocalTimeText(t, "%x");
}

std::string RunBoundaryEntry(WallClock::time_point t, std::string_view text) {
    return "Time: " + TimeText(t) + " - " + std::string(text);
}

std::string FileEntry(WallClock::time_point t, std::string_view text) {
    return TimeText(t) + ": " + std::string(text);
}

void AggiungiLog(FrontEnd& ui, const std::string& entry) {
    ui.appendLog(entry);
}

std::string SavedLogText(WallClock::time_point t, const std::vector<std::string>& entries) {
    std::string text = "TVK Log. Date : " + ShortDateText(t) + "\r\n";
    for (const auto& e : entries) {
        text += LineSafe(e);
        text += "\r\n";
    }
    return text;
}

SaveLogResult WriteLogFile(const std::string& path, WallClock::time_point t,
                           const std::vector<std::string>& entries) {
    const std::string text = SavedLogText(t, entries);
    SafeOutput out;
    int err = 0;
    const bool ok =
        out.create(path, &err) &&
        out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), &err) &&
        out.commit(SafeOutput::Replace::Yes, SafeOutput::Durable::No, &err) ==
            SafeOutput::CommitResult::Done;
    if (ok) {
        return {true, {}};
    }
    return {false, "The log cannot be saved to " + path + ": " + SystemErrorText(err)};
}

}  // namespace tarvok
