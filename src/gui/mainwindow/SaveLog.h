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
// Tests put their own in place.
void SetLogOpener(std::function<void(const QString& path)> opener);

}  // namespace tarvok::gui
