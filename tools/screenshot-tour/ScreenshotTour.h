#pragma once

#include <QString>
#include <QStringList>

namespace tarvok::gui {

class Form1;

// Drives the real window through one EnCrypt run and saves pictures of it into a folder: the
// normal layout, the password dialog, processing mode and the window after the run, and before
// the run each view mode of the explorer list and the about box. The files join the list first.
// Then the archives of the first two files are upgraded to Tarvok 2 through the file list's
// context menu: the menu, the upgrade's dialog and the window afterwards. The application ends
// afterwards.
// The Fusion style with a dark palette like a dark desktop scheme's (Breeze Dark's colours), for
// the whole application; call before the first window.
void WearDarkPalette();

void StartScreenshotTour(Form1& form, const QString& folder, const QStringList& files);

}  // namespace tarvok::gui
