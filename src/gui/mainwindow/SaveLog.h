#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "common/FrontEnd.h"

class QWidget;

namespace tarvok::gui {

// The toolbar's Save Log: asks for a file name, writes the log there and offers to open it.
// A cancelled dialog writes nothing.
void SaveLogCommand(QWidget* parent, FrontEnd& ui, const std::vector<std::string>& entries);

// How a saved log is opened when the user says Yes: by default with the desktop's text editor.
// False when nothing opened it; the user is then told where the log was saved. Tests put their
// own in place; nullptr restores the desktop's.
void SetLogOpener(std::function<bool(const QString& path)> opener);

}  // namespace tarvok::gui
