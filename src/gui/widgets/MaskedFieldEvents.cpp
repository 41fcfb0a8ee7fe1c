#include "widgets/MaskedFieldEvents.h"

#include <QAccessible>
#include <QLineEdit>
#include <QList>

namespace tarvok::gui {

namespace {

QList<const QLineEdit*> guardedFields;
// Where the events go on to: a handler installed before this one, or none (the platform).
QAccessible::UpdateHandler nextHandler = nullptr;

void Screen(QAccessibleEvent* event);

void Forward(QAccessibleEvent* event) {
    if (nextHandler != nullptr) {
        nextHandler(event);
        return;
    }
    // Without a handler Qt hands the event to the platform's bridge, which has no public door of
    // its own.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&Screen);
}

QString Masked(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

bool IsMaskedGuarded(QObject* object) {
    const auto* field = qobject_cast<const QLineEdit*>(object);
    return field != nullptr && guardedFields.contains(field) &&
           field->echoMode() != QLineEdit::Normal;
}

void Screen(QAccessibleEvent* event) {
    if (!IsMaskedGuarded(event->object())) {
        Forward(event);
        return;
    }
    switch (event->type()) {
        case QAccessible::TextInserted: {
            const auto& typed = *static_cast<QAccessibleTextInsertEvent*>(event);
            QAccessibleTextInsertEvent masked(event->object(), typed.changePosition(),
                                              Masked(typed.textInserted()));
            Forward(&masked);
            return;
        }
        case QAccessible::TextRemoved: {
            const auto& deleted = *static_cast<QAccessibleTextRemoveEvent*>(event);
            QAccessibleTextRemoveEvent masked(event->object(), deleted.changePosition(),
                                              Masked(deleted.textRemoved()));
            Forward(&masked);
            return;
        }
        case QAccessible::TextUpdated: {
            const auto& replaced = *static_cast<QAccessibleTextUpdateEvent*>(event);
            QAccessibleTextUpdateEvent masked(event->object(), replaced.changePosition(),
                                              Masked(replaced.textRemoved()),
                                              Masked(replaced.textInserted()));
            Forward(&masked);
            return;
        }
        default:
            Forward(event);
            return;
    }
}

// At the head of the chain: a handler installed after this one (a test's recorder) would see
// the events before they are masked.
void PutFirst() {
    const QAccessible::UpdateHandler head = QAccessible::installUpdateHandler(&Screen);
    if (head != &Screen) {
        nextHandler = head;
    }
}

void StepAside() {
    const QAccessible::UpdateHandler head = QAccessible::installUpdateHandler(nextHandler);
    if (head != &Screen) {
        // Another handler came after this one and still hands events on to it.
        QAccessible::installUpdateHandler(head);
    }
}

}  // namespace

MaskedFieldEvents::MaskedFieldEvents(QLineEdit* field) : QObject(field), field_(field) {
    guardedFields.append(field);
    PutFirst();
}

MaskedFieldEvents::~MaskedFieldEvents() {
    guardedFields.removeOne(field_);
    if (guardedFields.isEmpty()) {
        StepAside();
    }
}

}  // namespace tarvok::gui
