#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QLabel;
class QWidget;

namespace tarvok::gui {

// Picture boxes: labels that show one of the program's own drawings ("lock", "banner", ...),
// at drawingSize and centred in the box. Each carries its design name as object name, so that
// tests find it, and the drawing's name as the property kDrawingProperty.
inline constexpr const char* kDrawingProperty = "drawing";

// At its designed place inside a frame.
QLabel* PictureBox(QWidget* frame, const char* name, const QString& drawing, const QRect& place,
                   QSize drawingSize);

// For a layout: exactly the drawing's size.
QLabel* PictureBox(const char* name, const QString& drawing, QSize drawingSize);

}  // namespace tarvok::gui
