#pragma once

#include <QObject>

class QButtonGroup;

namespace tarvok::gui {

// Tab enters a group of options at its checked one, as the platform's dialogs do; the arrows
// move within the group. Qt's own order stops at every option, so that Tab landed on an option
// not chosen and Space there changed the choice.
class RadioGroupFocus : public QObject {
    Q_OBJECT
public:
    // Follows the group for as long as it lives (a child of it).
    explicit RadioGroupFocus(QButtonGroup* group);

private:
    void followChoice();

    QButtonGroup* group_;
};

}  // namespace tarvok::gui
