#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

namespace tarvok::gui::test {

// What a screen reader was told: the event's type, the object it came from, the child it named
// and that child's name and role as they read when the event was sent.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QPointer<QObject> object;
    int child = -1;
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    int column = -1;  // of a table's cell
    // The text a text event carries, as the bus passes it on.
    QString inserted;
    QString removed;
};

// Takes every accessibility event Qt sends while it lives, as a screen reader would get it, with
// accessibility switched on (under the offscreen platform Qt sends nothing otherwise). One at a
// time.
class AccessibilityRecorder {
public:
    AccessibilityRecorder();
    ~AccessibilityRecorder();
    AccessibilityRecorder(const AccessibilityRecorder&) = delete;
    AccessibilityRecorder& operator=(const AccessibilityRecorder&) = delete;

    void clear() { heard_.clear(); }
    const QList<Heard>& all() const { return heard_; }
    // The events of one type, in the order they came.
    QList<Heard> of(QAccessible::Event type) const;
    // The same, from one object only.
    QList<Heard> of(QAccessible::Event type, const QObject* object) const;

private:
    static void record(QAccessibleEvent* event);

    QList<Heard> heard_;
    QAccessible::UpdateHandler previous_;
};

// The interface's text, empty when there is no interface.
QString AccessibleName(QObject* object);

}  // namespace tarvok::gui::test
