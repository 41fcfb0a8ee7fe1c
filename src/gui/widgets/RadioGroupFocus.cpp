#include "widgets/RadioGroupFocus.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace tarvok::gui {

RadioGroupFocus::RadioGroupFocus(QButtonGroup* group) : QObject(group), group_(group) {
    connect(group, &QButtonGroup::buttonToggled, this, &RadioGroupFocus::followChoice);
    followChoice();
}

void RadioGroupFocus::followChoice() {
    const QList<QAbstractButton*> buttons = group_->buttons();
    if (buttons.isEmpty()) {
        return;
    }
    // With nothing chosen yet, the first option stands for the group.
    const QAbstractButton* entry =
        group_->checkedButton() != nullptr ? group_->checkedButton() : buttons.first();
    for (QAbstractButton* button : buttons) {
        // The others still take the focus from a click or an arrow key.
        button->setFocusPolicy(button == entry ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

}  // namespace tarvok::gui
