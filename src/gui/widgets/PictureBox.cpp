#include "widgets/PictureBox.h"

#include <QLabel>

#include "widgets/Images.h"

namespace tarvok::gui {

namespace {

QLabel* NewPictureBox(QWidget* parent, const char* name, const QString& file, QSize drawingSize) {
    auto* box = new QLabel(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(Picture(file, drawingSize));
    return box;
}

}  // namespace

QLabel* PictureBox(QWidget* frame, const char* name, const QString& file, const QRect& place,
                   QSize drawingSize) {
    QLabel* box = NewPictureBox(frame, name, file, drawingSize);
    box->setGeometry(place);
    return box;
}

QLabel* PictureBox(const char* name, const QString& file, QSize drawingSize) {
    QLabel* box = NewPictureBox(nullptr, name, file, drawingSize);
    box->setFixedSize(drawingSize);
    return box;
}

}  // namespace tarvok::gui
