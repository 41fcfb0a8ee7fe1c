#pragma once

#include <QLabel>

namespace tarvok::gui {

// Tells a screen reader what happened where nothing the user looks at changes: the outcome of a
// run, the files a key added. A status text of no size inside the window; each announcement is
// its new name and an alert.
class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget* window);

    void announce(const QString& text);
};

}  // namespace tarvok::gui
