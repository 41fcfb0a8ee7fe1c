#include "widgets/Announcer.h"

#include <QAccessible>

namespace tarvok::gui {

Announcer::Announcer(QWidget* window) : QLabel(window) {
    setObjectName(QStringLiteral("announcer"));
    // Shown, so that it counts as on screen, but drawn nowhere.
    setFixedSize(0, 0);
    setFocusPolicy(Qt::NoFocus);
}

void Announcer::announce(const QString& text) {
    setText(text);
    // The same words twice in a row are still news.
    setAccessibleName(QString());
    setAccessibleName(text);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

}  // namespace tarvok::gui
