#include "ScreenshotTour.h"

#include "FocusTour.h"
#include "HeaderContrast.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <memory>

#include "dialogs/AboutBox.h"
#include "dialogs/FolderChooser.h"
#include "dialogs/PasswordDialog.h"
#include "fileops/OutputNames.h"
#include "mainwindow/ExplorerFrame.h"
#include "mainwindow/ExplorerList.h"
#include "mainwindow/ExplorerToolBar.h"
#include "mainwindow/FileListView.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "widgets/HoverButton.h"
#include "widgets/SystemPath.h"

namespace tarvok::gui {

namespace {

void Save(QWidget& widget, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    widget.grab().save(QDir(folder).filePath(name));
}

// The password in both fields of the dialog, as the user types it.
void TypeTwice(FrmPWD& dialog) {
    for (const char* field : {"txtPwd", "txtRepeat"}) {
        dialog.findChild<QLineEdit*>(QLatin1String(field))->setText(QStringLiteral("secret1"));
    }
}

// The dialog after Generate: the phrase in both fields and shown under them, the meter's
// judgement of it; then the tour's own password again.
void SaveGeneratedPassphrase(FrmPWD& dialog, const QString& folder) {
    // The meter judges passwords for Tarvok 2 files; the run itself keeps the format it had.
    auto* strong = dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"));
    auto* compatible = dialog.findChild<QRadioButton*>(QStringLiteral("optCompatible"));
    const bool wasStrong = strong->isChecked();
    strong->click();
    dialog.findChild<QPushButton*>(QStringLiteral("cmdGenerate"))->click();
    Save(dialog, folder, QStringLiteral("2-password-generated.png"));
    (wasStrong ? strong : compatible)->click();
    auto* mask = dialog.findChild<QCheckBox*>(QStringLiteral("chk"));
    mask->click();
    mask->click();
    TypeTwice(dialog);
}

// The dialog as DeCrypt opens it: one password field, no format.
void SaveDecryptPassword(QWidget& parent, const QString& folder) {
    Options options;
    FrmPWD decrypt(options, RunKind::Decrypt, &parent);
    decrypt.show();
    decrypt.findChild<QLineEdit*>(QStringLiteral("txtPwd"))->setText(QStringLiteral("secret1"));
    Save(decrypt, folder, QStringLiteral("2-password-decrypt.png"));
    decrypt.reject();
    // Verify asks for the password (and keyfiles) alone.
    FrmPWD verify(options, RunKind::Verify, &parent);
    verify.show();
    Save(verify, folder, QStringLiteral("2-password-verify.png"));
    verify.reject();
    // With keyfiles, as a second run of the session offers the first one's again.
    options.keyfiles = {"/media/usb/Tarvok keys/tarvok.key",
                        "/home/user/Pictures/Holiday 2024.jpg"};
    FrmPWD keyfiles(options, RunKind::Decrypt, &parent);
    keyfiles.show();
    Save(keyfiles, folder, QStringLiteral("2-password-keyfiles.png"));
    keyfiles.reject();
}

// The dialog with a folder chosen whose path is longer than the dialog is wide; the run itself
// then goes back to writing next to the sources.
void SaveChosenFolder(FrmPWD& dialog, const QString& folder) {
    const QTemporaryDir scratch;
    const QString deep = scratch.path() + QStringLiteral(
                                              "/Quarterly Reports/2026/Archive of "
                                              "Scanned Letters/Encrypted Copies");
    QDir().mkpath(deep);
    dialog.findChild<QRadioButton*>(QStringLiteral("optUniquePath"))->click();
    FrmPath::setNextScript(FrmPath::choose(deep));
    dialog.findChild<QToolButton*>(QStringLiteral("cmdFolder"))->click();
    Save(dialog, folder, QStringLiteral("2-password-folder.png"));
    dialog.findChild<QRadioButton*>(QStringLiteral("optDiffPath"))->click();
}

// Each view mode of the explorer list, then the about box as the toolbar opens it.
void SaveExplorerAndAbout(Form1& form, const QString& folder) {
    ExplorerList& list = *form.frmExp()->expList();
    const std::int16_t before = list.ViewMode();
    const char* names[] = {"tiles", "list", "small-icons", "details", "large-icons"};
    for (std::int16_t mode = 0; mode <= 4; ++mode) {
        list.setViewMode(mode);
        Save(*form.frmExp(), folder, QStringLiteral("5-view-%1-%2.png").arg(mode).arg(names[mode]));
        // The only view of the folder contents with column headers.
        if (std::strcmp(names[mode], "details") == 0) {
            AppendHeaderContrasts(*form.frmExp(), folder,
                                  form.isActiveWindow() ? QStringLiteral("active")
                                                        : QStringLiteral("never activated"));
        }
    }
    list.setViewMode(before);
    FrmAbout1::setNextScript(
        [folder](FrmAbout1& box) { Save(box, folder, QStringLiteral("6-about.png")); });
    form.frmExp()->toolExp()->button(6)->trigger();
}

// The window with the file list's context menu open over it. A menu is a window of its own, so
// the two grabs are put together.
void SaveWithMenu(Form1& form, QMenu& menu, const QString& folder, const QString& name) {
    QCoreApplication::processEvents();
    QPixmap shot = form.grab();
    QPainter painter(&shot);
    painter.drawPixmap(form.mapFromGlobal(menu.pos()), menu.grab());
    painter.end();
    shot.save(QDir(folder).filePath(name));
}

// After the EnCrypt run: the archives of the first two files join the list, each followed by
// its plain source; the archives are selected and upgraded to Tarvok 2 through the context menu.
void UpgradeThroughTheMenu(Form1& form, const QString& folder, const QStringList& files) {
    FileListView& view = *form.frmElab()->lstVwFile();
    for (const QString& path : files.mid(0, 2)) {
        const std::string source = SystemPath(path);
        AggiungiLstVw(form.files(), EncryptOutputName(source, ""));
        view.topLevelItem(view.topLevelItemCount() - 1)->setSelected(true);
        AggiungiLstVw(form.files(), source);
    }
    view.scrollToTop();
    QMenu& menu = *view.pop();
    menu.popup(view.viewport()->mapToGlobal(view.viewport()->rect().center()));
    SaveWithMenu(form, menu, folder, QStringLiteral("7-upgrade-menu.png"));
    menu.hide();
    FrmPWD::setNextScript([&form, folder](FrmPWD& dialog) {
        AppendHeaderContrasts(form, folder, QStringLiteral("behind a dialog"));
        TypeTwice(dialog);
        Save(dialog, folder, QStringLiteral("8-upgrade-password.png"));
        dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    view.popUpgrade()->trigger();
}

}  // namespace

void WearDarkPalette() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QColor window(0x2a, 0x2e, 0x32);
    const QColor button(0x31, 0x36, 0x3b);
    const QColor base(0x1b, 0x1e, 0x20);
    const QColor text(0xfc, 0xfc, 0xfc);
    const QColor disabledText(0x6e, 0x71, 0x75);
    QPalette dark(button, window);
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
          QPalette::ToolTipText, QPalette::HighlightedText}) {
        dark.setColor(role, text);
        dark.setColor(QPalette::Disabled, role, disabledText);
    }
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::ToolTipBase, button);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::Link, QColor(0x1d, 0x99, 0xf3));
    dark.setColor(QPalette::PlaceholderText, disabledText);
    QApplication::setPalette(dark);
}

void StartScreenshotTour(Form1& form, const QString& folder, const QStringList& files) {
    QDir().mkpath(folder);
    for (const QString& path : files) {
        AggiungiLstVw(form.files(), SystemPath(path));
    }
    // Once the bar has moved, the run is held for a few timer ticks (the tick runs inside the
    // core's event pump), so that the picture shows bar, estimate and animation at work.
    auto* timer1 = form.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* barra = form.findChild<QProgressBar*>(QStringLiteral("barra"));
    auto taken = std::make_shared<bool>(false);
    QObject::connect(timer1, &QTimer::timeout, &form, [&form, folder, barra, taken] {
        if (*taken || barra->value() == 0) {
            return;
        }
        *taken = true;
        QEventLoop hold;
        QTimer::singleShot(2300, &hold, &QEventLoop::quit);
        hold.exec();
        Save(form, folder, QStringLiteral("3-processing.png"));
    });
    auto runsFinished = std::make_shared<int>(0);
    QObject::connect(&form, &Form1::runFinished, &form, [&form, folder, files, runsFinished] {
        if (++*runsFinished == 1) {
            Save(form, folder, QStringLiteral("4-after-run.png"));
            // Out of the finished run's call before the next one starts.
            QTimer::singleShot(
                0, &form, [&form, folder, files] { UpgradeThroughTheMenu(form, folder, files); });
            return;
        }
        Save(form, folder, QStringLiteral("9-after-upgrade.png"));
        QTimer::singleShot(200, qApp, &QCoreApplication::quit);
    });

    FrmPWD::setNextScript([folder](FrmPWD& dialog) {
        TypeTwice(dialog);
        Save(dialog, folder, QStringLiteral("2-password.png"));
        SaveGeneratedPassphrase(dialog, folder);
        SaveChosenFolder(dialog, folder);
        SaveDecryptPassword(dialog, folder);
        dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    QTimer::singleShot(1500, &form, [&form, folder] {
        Save(form, folder, QStringLiteral("1-normal.png"));
        // Without a window manager nothing activates the window; a style may draw an inactive
        // window's headers otherwise.
        form.activateWindow();
        QElapsedTimer waited;
        waited.start();
        while (!form.isActiveWindow() && waited.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        AppendHeaderContrasts(
            form, folder,
            form.isActiveWindow() ? QStringLiteral("active") : QStringLiteral("never activated"));
        SaveExplorerAndAbout(form, folder);
        SaveFocusTour(form, folder);
        form.frmElab()->cmdCrypt()->click();
    });
}

}  // namespace tarvok::gui
