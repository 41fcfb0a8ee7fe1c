#include "mainwindow/SaveLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include "common/LogText.h"
#include "common/PrintableText.h"
#include "dialogs/SaveDialog.h"
#include "os/FileAttributes.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

bool OpenWithTheDesktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::function<bool(const QString&)>& Opener() {
    static std::function<bool(const QString&)> opener = OpenWithTheDesktop;
    return opener;
}

// Where the desktop has no program for text files the user still learns where the log is.
void TellWhereTheLogIs(FrontEnd& ui, const QString& path) {
    Message where;
    where.text = "The Log File could not be opened. It was saved as:\n" +
                 LineSafe(QDir::toNativeSeparators(path).toStdString());
    where.icon = MessageIcon::Information;
    ui.showMessage(where);
}

}  // namespace

void SetLogOpener(std::function<bool(const QString& path)> opener) {
    Opener() = opener ? std::move(opener) : OpenWithTheDesktop;
}

void SaveLogCommand(QWidget* parent, FrontEnd& ui, const std::vector<std::string>& entries) {
    const QString chosen =
        SaveDialog::getSaveFileName(parent, QStringLiteral("Save Log File"),
                                    QStringLiteral("TvkLog.txt"), QStringLiteral("*.txt (*.txt)"));
    if (chosen.isEmpty()) {
        return;
    }

    const std::string path = SystemPath(chosen);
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
    if (ui.showMessage(question) == MessageAnswer::Yes && !Opener()(chosen)) {
        TellWhereTheLogIs(ui, chosen);
    }
}

}  // namespace tarvok::gui
