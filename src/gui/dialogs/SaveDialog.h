#pragma once

#include <QString>

class QWidget;

namespace tarvok::gui {

// The platform's save-file dialog, answerable by tests.
class SaveDialog {
public:
    // The chosen file's full path; empty when the user cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                                   const QString& filter);

    // Test hook: the answer of the next dialog; an empty name cancels it. With dialogs scripted
    // and nothing queued the dialog is cancelled.
    static void setNextFileName(const QString& path);
};

}  // namespace tarvok::gui
