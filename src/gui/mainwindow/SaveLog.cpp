#include "mainwindow/SaveLog.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include "os/FileAttributes.h"
#include "common/LogText.h"
#include "dialogs/SaveDialog.h"

namespace tarvok::gui {

namespace {

std::function<void(const QString&)>& Opener() {
    static std::function<void(const QString&)> opener = [](const QString& path) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    };
    return opener;
}

}  // namespace

void SetLogOpener(std::function<void(const QString& path)> opener) {
    Opener() = std::move(opener);
}

void SaveLogCommand(QWidget* parent, FrontEnd& ui, const std::vector<std::string>& entries) {
    const QString chosen =
        SaveDialog::getSaveFileName(parent, QStringLiteral("Save Log File"),
                                    QStringLiteral("TvkLog.txt"), QStringLiteral("*.txt (*.txt)"));
    if (chosen.isEmpty()) {
        return;
    }

    const std::string path = QFile::encodeName(chosen).toStdString();
    const SaveLogResult saved = WriteLogFile(path, ui.now(), entries);
    if (!saved.ok) {
        Message failure;
        failure.text = saved.error;
        failure.icon = MessageIcon::Exclamation;
        ui.showMessage(failure);
        return;
    }
    if (!ReadAttributes(path).isOrdinaryFile()) {
        return;
    }

    Message question;
    question.text = "Log Saved. Do you want to Open the Log File?";
    question.icon = MessageIcon::Question;
    question.buttons = MessageButtons::YesNo;
    if (ui.showMessage(question) == MessageAnswer::Yes) {
        Opener()(chosen);
    }
}

}  // namespace tarvok::gui
