#pragma once

#include <QString>

class QWidget;

namespace tarvok::gui {

// Appends to FOLDER/contrast.txt the contrast of the column headers' captions of `window` as the
// style really drew them, one line per header ("4.62 Header text drawn in lstVwFile, active"):
// a style may pick its own header colours, and dim them in a window behind a dialog, whatever
// the palette says. `when` names the window's state in the line.
void AppendHeaderContrasts(QWidget& window, const QString& folder, const QString& when);

}  // namespace tarvok::gui
