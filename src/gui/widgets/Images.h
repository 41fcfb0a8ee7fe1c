#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace tarvok::gui {

// Makes the images built into the program available; call once before the first window.
void InitImages();

// An image of the window's image list by its key ("Delete", "Safe", "Question", "Tool",
// "LockOpen", "Lock", "Stop", "Trash", "Disk", "Folder", "Doc"). Where the desktop's icon theme
// has an icon for the role it is preferred; the program's own drawing is the fallback.
QIcon ImageIcon(const QString& key);

// One of the program's own drawings (":/images/<file>") rendered at the given logical size, in
// as many device pixels as the screen's scale factor asks for.
QPixmap Picture(const QString& file, QSize size);

}  // namespace tarvok::gui
