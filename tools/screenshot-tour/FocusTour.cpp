#include "FocusTour.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QList>
#include <QWidget>
#include <string>

#include "dialogs/AboutBox.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/PasswordDialog.h"
#include "mainwindow/MainWindow.h"

namespace tarvok::gui {

namespace {

constexpr int kMoreTabsThanTabStops = 30;

// Waits, without a test library, until the window manager has made `window` the active one.
void Activate(QWidget& window) {
    window.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void PressTab(QWidget& target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(&target, &release);
    QApplication::processEvents();
}

// One picture of the whole window for each tab stop, until Tab comes round again.
void TabRound(QWidget& window, const QString& folder, const QString& name) {
    Activate(window);
    QList<QWidget*> seen;
    for (int i = 0; i < kMoreTabsThanTabStops; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || seen.contains(focused)) {
            break;
        }
        seen << focused;
        const QString file = QStringLiteral("f-%1-%2-%3.png")
                                 .arg(name)
                                 .arg(seen.size(), 2, 10, QLatin1Char('0'))
                                 .arg(focused->objectName());
        window.grab().save(QDir(folder).filePath(file));
        PressTab(*focused);
    }
}

}  // namespace

void SaveFocusTour(Form1& form, const QString& folder) {
    TabRound(form, folder, QStringLiteral("window"));

    Options options;
    FrmPWD password(options, RunKind::Encrypt, &form);
    password.show();
    TabRound(password, folder, QStringLiteral("password"));
    password.reject();

    std::string destination;
    FrmPath chooser(destination, &password);
    chooser.show();
    TabRound(chooser, folder, QStringLiteral("folder"));
    chooser.reject();

    FrmAbout1 about(&form);
    about.show();
    TabRound(about, folder, QStringLiteral("about"));
    about.reject();
    Activate(form);
}

}  // namespace tarvok::gui
