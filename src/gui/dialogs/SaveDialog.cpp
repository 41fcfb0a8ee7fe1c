#include "dialogs/SaveDialog.h"

#include <QDir>
#include <QFileDialog>

#include "dialogs/ScriptedDialogs.h"
#include "widgets/ScreenFit.h"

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
    const std::unique_ptr<QFileDialog> dialog = make(parent, title, fileName, filter);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return {};
    }
    return dialog->selectedFiles().constFirst();
}

std::unique_ptr<QFileDialog> SaveDialog::make(QWidget* parent, const QString& title,
                                              const QString& fileName, const QString& filter) {
    auto dialog =
        std::make_unique<QFileDialog>(parent, title, QDir::current().filePath(fileName), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The short filter text alone, as the user knows it from other programs.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    // Qt's own dialog (where the platform lends none) opens larger than a small screen at scale 2.
    new ScreenFit(dialog.get());
    return dialog;
}

void SaveDialog::setNextFileName(const QString& path) {
    queuedNames.push(path);
}

}  // namespace tarvok::gui
