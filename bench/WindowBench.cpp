// The real window, offscreen, through EnCrypt runs of one file, against tarvok-cli on the same
// file, then through Tarvok 2 EnCrypt runs of a one-byte file at the written key derivation
// cost: prints "<window s> <cli s> <longest gap between event-loop turns in ms> <longest gap
// during a key derivation in ms> <median derivation s>" (medians of the window's and the CLI's
// runs, alternating; a gap is the longest seen in any window run).
//
//   tarvok_window_bench CLI SOURCE PASSWORD SCRATCH [ROUNDS]
//
// A zero-interval timer fires once per turn of the event loop, so the longest pause between
// its firings is the longest the abort button would have waited. The processing view says
// "Deriving the key..." while a derivation runs: a gap that starts then is the derivation's.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dialogs/PasswordDialog.h"
#include "dialogs/ScriptedDialogs.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ProcessingFrame.h"
#include "mainwindow/ProgressBand.h"
#include "runs/FileList.h"
#include "widgets/HoverButton.h"
#include "widgets/Images.h"
#include "widgets/ProductTexts.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: tarvok_window_bench CLI SOURCE PASSWORD SCRATCH [ROUNDS]\n");
        return 2;
    }
    const QString cli = args[1];
    const QString password = args[3];
    const QDir scratch(args[4]);
    const int rounds = args.size() > 5 ? args[5].toInt() : 3;
    QDir().mkpath(scratch.path());
    // Settings of the run's own: the user's remembered format must not change what is measured.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    // The window writes next to its source, so the source is copied into the scratch folder.
    const QString source = scratch.filePath(QFileInfo(args[2]).fileName());
    QFile::remove(source);
    if (!QFile::copy(args[2], source)) {
        std::fprintf(stderr, "cannot copy the source\n");
        return 1;
    }
    const QString archive = scratch.filePath(QFileInfo(source).completeBaseName() + ".tvk");
    const QString passwordFile = scratch.filePath(QStringLiteral("pw"));
    {
        QFile f(passwordFile);
        f.open(QIODevice::WriteOnly);
        f.write(password.toUtf8() + "\n");
    }

    tarvok::gui::InitImages();
    tarvok::gui::SetDialogsScripted(true);
    // The format confirmed last is remembered, also from an earlier run in this folder: every
    // run here starts from the default one (the Tarvok 2 runs choose theirs).
    QSettings(QStringLiteral("Tarvok"), QStringLiteral("Tarvok")).clear();
    tarvok::gui::Form1 form;
    if (!form.startUp("")) {
        return 1;
    }
    form.show();

    QElapsedTimer sinceTurn;
    qint64 longestGapNs = 0;
    std::uint64_t longestGapAt = 0;  // bytes of the input read when the longest gap ended
    const QLabel* status = form.frmElab()->band()->lblStatus();
    bool wasDeriving = false;
    qint64 longestDerivationGapNs = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 gap = sinceTurn.nsecsElapsed();
        if (form.running() && gap > longestGapNs) {
            longestGapNs = gap;
            longestGapAt = form.session().counters.inputPosition;
        }
        const bool deriving = status->text() == QLatin1String(tarvok::gui::kDerivingKey);
        // A gap that began while the key was derived (the one that ends the first turn of a
        // derivation began before it, in the run's start, and counts in the longest gap only).
        if (wasDeriving && gap > longestDerivationGapNs) {
            longestDerivationGapNs = gap;
        }
        wasDeriving = deriving;
        sinceTurn.restart();
    });
    turn.start();

    std::vector<double> window;
    std::vector<double> command;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(archive);
        tarvok::AggiungiLstVw(form.files(), QFile::encodeName(source).toStdString());
        tarvok::gui::FrmPWD::setNextScript(tarvok::gui::FrmPWD::answer(password, true));
        QElapsedTimer t;
        t.start();
        sinceTurn.restart();
        form.frmElab()->cmdCrypt()->click();
        window.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (!QFile::exists(archive)) {
            std::fprintf(stderr, "the window wrote no archive\n");
            return 1;
        }
        QFile::remove(archive);

        t.restart();
        const int rc =
            QProcess::execute(cli, {QStringLiteral("encrypt"), QStringLiteral("-q"),
                                    QStringLiteral("--password-file"), passwordFile, source});
        command.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (rc != 0) {
            std::fprintf(stderr, "tarvok-cli failed with %d\n", rc);
            return 1;
        }
    }
    QFile::remove(archive);
    QFile::remove(source);
    // Where in the run the longest gap ended, for a look at its cause.
    std::fprintf(stderr, "longest gap ended with %llu bytes of the input read\n",
                 static_cast<unsigned long long>(longestGapAt));

    // Tarvok 2 at the written cost: nearly the whole run is its key derivation.
    const QString one = scratch.filePath(QStringLiteral("one.bin"));
    const QString oneArchive = scratch.filePath(QStringLiteral("one.tvk"));
    {
        QFile f(one);
        f.open(QIODevice::WriteOnly);
        f.write("1");
    }
    std::vector<double> derivation;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(oneArchive);
        tarvok::AggiungiLstVw(form.files(), QFile::encodeName(one).toStdString());
        tarvok::gui::FrmPWD::setNextScript([password](tarvok::gui::FrmPWD& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("optStrong"))->click();
            tarvok::gui::FrmPWD::answer(password, true)(dialog);
        });
        QElapsedTimer t;
        t.start();
        sinceTurn.restart();
        form.frmElab()->cmdCrypt()->click();
        derivation.push_back(static_cast<double>(t.nsecsElapsed()) / 1e9);
        if (!QFile::exists(oneArchive)) {
            std::fprintf(stderr, "the window wrote no Tarvok 2 file\n");
            return 1;
        }
    }
    QFile::remove(oneArchive);
    QFile::remove(one);
    std::printf("%.4f %.4f %.1f %.1f %.3f\n", Median(window), Median(command),
                static_cast<double>(longestGapNs) / 1e6,
                static_cast<double>(longestDerivationGapNs) / 1e6, Median(derivation));
    return 0;
}
