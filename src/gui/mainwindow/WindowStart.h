#pragma once

#include <QByteArrayList>
#include <QStringList>

namespace tarvok::gui {

class Form1;
class SingleInstance;

// The program's arguments as Qt read them (on Windows from the wide command line, whole whatever
// the ANSI code page holds) as the paths the core takes.
QByteArrayList CoreArguments(const QStringList& arguments);

// True when the open window of this user took the arguments' paths: this start ends there. False
// when this start opens a window of its own: it holds the lock, or there is no private folder to
// share, or the hand-over failed (no answer within its wait, a server not of this user); the
// instance's notice then says why.
bool HandedToOpenWindow(SingleInstance& instance, const QByteArrayList& arguments);

// The log's times and the saved log's date in the user's own formats, as the command line
// writes them: Qt sets the C library's locale from the user's settings on Linux only, which left
// the window's times in the C locale's format on Windows.
void UseSystemTimeFormats();

// A window started without files from its program's own folder (where a Start-menu shortcut
// starts it) starts in the user's Documents folder instead, or the home folder where there is
// none: the folder tree, the folder chooser and Save Log then begin where the user keeps files
// and may write, not among the program's own. Any other start keeps its working folder.
void StartInUsersFolder(const QByteArrayList& arguments);

// Starts the window with the arguments, says in its log why it shares nothing with other starts
// when that is so, and from then on takes the paths later starts hand over. False as
// Form1::startUp.
bool StartWindow(Form1& form, SingleInstance& instance, const QByteArrayList& arguments);

}  // namespace tarvok::gui
