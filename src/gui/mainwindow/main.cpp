#include <QApplication>
#include <QByteArrayList>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

#include "mainwindow/MainWindow.h"
#include "mainwindow/SingleInstance.h"
#include "mainwindow/WindowStart.h"
#include "os/CoreDumps.h"
#include "widgets/ProductTexts.h"
#include "widgets/ReadablePalette.h"

namespace {

// The status of a start the command line or the desktop cannot serve, as the command-line
// program ends on a usage error.
constexpr int kUsageStatus = 2;

QtMessageHandler qtMessages = nullptr;

// Qt ends a start that finds no display by a fatal message and an abort (status 134), telling
// the user to reinstall; this start says what is wrong and ends with the usage status instead.
void SayWhenNoWindowCanOpen(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type != QtFatalMsg) {
        if (qtMessages != nullptr) {
            qtMessages(type, context, message);
        }
        return;
    }
    QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty()) {
        display = qgetenv("WAYLAND_DISPLAY");
    }
    std::fprintf(stderr,
                 "tarvok: the window cannot open: no display could be reached (%s). Start it "
                 "in a desktop session, or use tarvok-cli.\n",
                 display.isEmpty() ? "DISPLAY and WAYLAND_DISPLAY are not set"
                                   : ("display " + display).constData());
    std::fflush(stderr);
    std::_Exit(kUsageStatus);
}

// --help and --version print and end the start before any window or display is needed: they are
// read under a plain application, which is gone before the window's one is made.
void AnswerTerminalOptions(int argc, char** argv) {
    const QCoreApplication terminalOnly(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Encrypt and decrypt files with a password, in a window."));
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A file to add to the list."),
                                 QStringLiteral("[FILE...]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    // --help-all, which the parser adds beside --help, says the same here.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        parser.showHelp(0);
    }
    if (parser.isSet(version)) {
        parser.showVersion();
    }
}

// The arguments left after Qt took its own options, as the file system spells them: on Linux the
// bytes of argv, a name in another encoding too; on Windows argv holds the ANSI code page's
// spelling, which loses every name outside it, so they come from the wide command line.
QByteArrayList ProgramArguments(int argc, char** argv) {
#ifdef Q_OS_WIN
    Q_UNUSED(argc)
    Q_UNUSED(argv)
    return tarvok::gui::CoreArguments(QCoreApplication::arguments().mid(1));
#else
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QByteArray(argv[i]);
    }
    return arguments;
#endif
}

// The paths among the program's arguments, once Qt has taken its own options: a first "--" only
// ends the options, so that a file named like one can still be given. Any other option is
// refused, on standard error, with the usage status.
QByteArrayList PathArguments(const QByteArrayList& arguments) {
    QByteArrayList paths;
    bool optionsEnded = false;
    for (const QByteArray& argument : arguments) {
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith('-') && argument != "-") {
            std::fprintf(stderr,
                         "tarvok: unknown option '%s'\nTry 'tarvok --help'; a file whose name "
                         "starts with '-' follows '--'.\n",
                         argument.constData());
            std::exit(kUsageStatus);
        }
        paths << argument;
    }
    return paths;
}

}  // namespace

int main(int argc, char** argv) {
    tarvok::KeepSecretsOutOfCoreDumps();
    QCoreApplication::setApplicationName(QLatin1String(tarvok::gui::kApplicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(tarvok::kRelease));
    AnswerTerminalOptions(argc, argv);
    tarvok::gui::UseSystemTimeFormats();
    qtMessages = qInstallMessageHandler(&SayWhenNoWindowCanOpen);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtMessages);

    const QByteArrayList arguments = PathArguments(ProgramArguments(argc, argv));

    tarvok::gui::SingleInstance instance;
    if (tarvok::gui::HandedToOpenWindow(instance, arguments)) {
        return 0;
    }

    tarvok::gui::StartInUsersFolder(arguments);
    tarvok::gui::KeepTextReadable(app);
    tarvok::gui::Form1 form;
    if (!tarvok::gui::StartWindow(form, instance, arguments)) {
        return 1;
    }
    form.show();
    return app.exec();
}
