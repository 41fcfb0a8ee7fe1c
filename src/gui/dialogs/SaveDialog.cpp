#include "dialogs/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <deque>

#include "dialogs/ScriptedDialogs.h"

namespace tarvok::gui {

namespace {
std::deque<QString> queuedNames;
}

QString SaveDialog::getSaveFileName(QWidget* parent, const QString& title, const QString& fileName,
                                    const QString& filter) {
    if (!queuedNames.empty()) {
        const QString name = queuedNames.front();
        queuedNames.pop_front();
        return name;
    }
    if (DialogsScripted())
        return {};
    // The short filter text alone, as the user knows it from other programs.
    return QFileDialog::getSaveFileName(parent, title, QDir::current().filePath(fileName), filter,
                                        nullptr, QFileDialog::HideNameFilterDetails);
}

void SaveDialog::setNextFileName(const QString& path) {
    queuedNames.push_back(path);
}

}  // namespace tarvok::gui
