/*
 * Starts the system information tool for the about box, finding its location in the registry and
 * showing a message when that fails. Tests put in a fake registry and starter through the two
 * setters. StartSysInfo uses them when they are set and the system's own otherwise, so the setters
 * must run before it is called.
 */
#include "dialogs/SysInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <exception>
#include <string>

#include "dialogs/MessageBox.h"
#include "os/GetKeyValue.h"
#include "os/Paths.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

// Null means the system registry is read; SetSysInfoRegistry sets this and can put nullptr back.
platform::SettingsRegistry* registryInUse = nullptr;
ProgramStarter starterInUse;

constexpr const char* kToolFileName = "MSINFO32.EXE";

bool StartDetached(const QString& program) {
    return QProcess::startDetached(program, {});
}

}  // namespace

void SetSysInfoRegistry(platform::SettingsRegistry* registry) {
    registryInUse = registry;
}

void SetSysInfoStarter(ProgramStarter starter) {
    starterInUse = std::move(starter);
}

bool StartSysInfo(QWidget* parent) {
    platform::SettingsRegistry& registry =
        registryInUse != nullptr ? *registryInUse : platform::SystemRegistry();
    // An empty starter falls back to starting the program detached, with no arguments.
    const ProgramStarter& start = starterInUse ? starterInUse : ProgramStarter(StartDetached);
    try {
        std::string path;
        bool found = platform::GetKeyValue(registry, platform::kLocalMachine, platform::kSysInfoKey,
                                           "PATH", path);
        // The first key's path is trusted as it is; only the second needs the tool beside it.
        if (!found &&
            platform::GetKeyValue(registry, platform::kLocalMachine,
                                  "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", path) &&
            QFileInfo::exists(QtPath(path + kPathSeparator + kToolFileName))) {
            // The second key holds only the folder, so the tool's file name is added: the folder,
            // then the separator, then MSINFO32.EXE.
            path += kPathSeparator;
            path += kToolFileName;
            found = true;
        }
        // A path that was found but a start that fails also ends in the message below.
        if (found && start(QtPath(path))) {
            return true;
        }
    } catch (const std::exception&) {
        // Any failure on the way ends in the one message below.
    }
    Message message;
    message.text = "System Information Is Unavailable At This Time";
    MessageBox::show(parent, message);
    return false;
}

}  // namespace tarvok::gui
