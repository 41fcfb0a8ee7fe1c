#include "dialogs/SaveDialog.h"

#include <QDir>
#include <QFileDialog>

#include "dialogs/ScriptedDialogs.h"

namespace tarvok::gui {

namespace {
AnswerQueue<QString> queuedNames;
}

QString SaveDialog::getSaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                                    const QString& filter) {
    if (std::optional<QString> queued = queuedNames.take()) {
        return *queued;
    }
    if (DialogsScripted()) {
        return {};
    }
    // The short filter text alone, as the user knows it from other programs.
    return QFileDialog::getSaveFileName(parent, title, QDir::current().filePath(fileName), filter,
                                        nullptr, QFileDialog::HideNameFilterDetails);
}

void SaveDialog::setNextFileName(const QString& path) {
    queuedNames.push(path);
}

}  // namespace tarvok::gui
