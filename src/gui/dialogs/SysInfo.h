#pragma once

#include <QString>
#include <functional>

#include "os/SettingsRegistry.h"

class QWidget;

namespace tarvok::gui {

// Starts a program in its own window without waiting for it; false when it could not start.
using ProgramStarter = std::function<bool(const QString& program)>;

// Where the about box finds the registry and how it starts programs. Tests put fakes in;
// nullptr / an empty function bring the system's own back.
void SetSysInfoRegistry(platform::SettingsRegistry* registry);
void SetSysInfoStarter(ProgramStarter starter);

// The about box's "Sys Info...": starts the system information tool whose location the registry
// holds, or reports that it is unavailable. True when the tool was started.
bool StartSysInfo(QWidget* parent);

}  // namespace tarvok::gui
