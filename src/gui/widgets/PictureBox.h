#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace tarvok::gui {

// Picture boxes: labels that show one of the program's own drawings (":/images/<file>"),
// rendered at drawingSize and centred in the box. Each carries its design name as object name,
// so that tests find it.

// At its designed place inside a frame.
QLabel* PictureBox(QWidget* frame, const char* name, const QString& file, const QRect& place,
                   QSize drawingSize);

// For a layout: exactly the drawing's size.
QLabel* PictureBox(const char* name, const QString& file, QSize drawingSize);

}  // namespace tarvok::gui
