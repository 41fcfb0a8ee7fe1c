#pragma once

#include <QString>

namespace tarvok::gui {

class Form1;

// Drives the real window through one EnCrypt run and saves pictures of it into a folder: the
// normal layout, the password dialog, processing mode and the window after the run, and before
// the run each view mode of the explorer list and the about box. The program
// ends afterwards. Started by scripts/screenshot.sh through TARVOK_SCREENSHOT_DIR; the files
// named in TARVOK_SCREENSHOT_FILES (separated by ":") join the list first.
void StartScreenshotTour(Form1& form, const QString& folder);

}  // namespace tarvok::gui
