#pragma once

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace tarvok::gui {

// The platform's save-file dialog, answerable by tests.
class SaveDialog {
public:
    // The chosen file's full path; empty when the user cancelled.
    static QString getSaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                                   const QString& filter);

    // The dialog as getSaveFileName shows it, fitted to its screen each time it is shown.
    static std::unique_ptr<QFileDialog> make(QWidget* parent, const QString& title,
                                             const QString& fileName, const QString& filter);

    // Test hook: the answer of the next dialog; an empty name cancels it. With dialogs scripted
    // and nothing queued the dialog is cancelled.
    static void setNextFileName(const QString& path);
};

}  // namespace tarvok::gui
