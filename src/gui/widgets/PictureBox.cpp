#include "widgets/PictureBox.h"

#include <QLabel>

#include "widgets/GivenNameOnly.h"
#include "widgets/Images.h"

namespace tarvok::gui {

namespace {

QLabel* NewPictureBox(QWidget* parent, const char* name, const QString& drawing,
                      QSize drawingSize) {
    auto* box = new QLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignCenter);
    // Named, so that a test can tell which drawing a box shows.
    box->setProperty(kDrawingProperty, drawing);
    // Decoration: nothing for a screen reader to say.
    GivenNameOnly(box);
    box->setPixmap(Picture(drawing, drawingSize));
    return box;
}

}  // namespace

QLabel* PictureBox(QWidget* frame, const char* name, const QString& drawing, const QRect& place,
                   QSize drawingSize) {
    QLabel* box = NewPictureBox(frame, name, drawing, drawingSize);
    box->setGeometry(place);
    return box;
}

QLabel* PictureBox(const char* name, const QString& drawing, QSize drawingSize) {
    QLabel* box = NewPictureBox(nullptr, name, drawing, drawingSize);
    box->setFixedSize(drawingSize);
    return box;
}

}  // namespace tarvok::gui
