#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tarvok::gui {

// Makes the images built into the program available; call once before the first window.
void InitImages();

// An image of the window's image list by its key ("Delete", "Safe", "Question", "Tool",
// "LockOpen", "Lock", "Stop", "Trash", "Disk", "Folder", "Doc"). Where the desktop's icon theme
// has an icon for the role it is preferred; the program's own drawing is the fallback.
QIcon ImageIcon(const QString& key);

// One of the program's own drawings ("lock", "banner", ...) as an icon: its bitmaps at every size
// the program holds, from which Qt takes the one that suits the size and the screen.
QIcon DrawingIcon(const QString& drawing);

// The sizes in device pixels the program holds a drawing at (":/images/<drawing>/WxH.png");
// empty for a drawing it does not have.
QList<QSize> DrawingSizes(const QString& drawing);

// One of the program's own drawings at the given logical size, in as many device pixels as the
// screen's scale factor asks for (or `ratio`), stretched to the size's shape. Null for a drawing
// the program does not have.
QPixmap Picture(const QString& drawing, QSize size);
QPixmap Picture(const QString& drawing, QSize size, qreal ratio);

}  // namespace tarvok::gui
