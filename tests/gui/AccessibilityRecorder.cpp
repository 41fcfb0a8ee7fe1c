/*
 * Records the accessibility events Qt sends during a GUI test. It installs a static update handler
 * that copies each event into the live recorder's list, and it switches the offscreen platform's
 * accessibility on. File-scope pointers connect that static handler to the single instance. The
 * constructor sets them before installing the handler and turning accessibility on, and the
 * destructor undoes these steps in reverse order. The query methods filter the recorded list by
 * event type and by source object.
 */
#include "AccessibilityRecorder.h"

// Qt flips "a screen reader listens" only from platform code, and the offscreen platform never
// does on its own: the tests switch it through the platform's accessibility, as Qt's own tests
// do. The base accessibility() is what offscreen uses.
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace tarvok::gui::test {

namespace {

// Sets the platform accessibility's active flag, then aborts if QAccessible::isActive does not
// match, so a test never runs without hearing events.
void SetScreenReaderListening(bool listening) {
    QPlatformIntegration* platform = QGuiApplicationPrivate::platform_integration;
    if (platform == nullptr || platform->accessibility() == nullptr) {
        qFatal("this platform has no accessibility to switch on");
    }
    platform->accessibility()->setActive(listening);
    if (QAccessible::isActive() != listening) {
        qFatal("accessibility did not follow the switch");
    }
}

AccessibilityRecorder* listening = nullptr;
QList<Heard>* heardList = nullptr;

}  // namespace

AccessibilityRecorder::AccessibilityRecorder() {
    if (listening != nullptr) {
        qFatal("one accessibility recorder at a time");
    }
    listening = this;
    heardList = &heard_;
    // Keeps the handler that was installed before this one so the destructor can put it back.
    previous_ = QAccessible::installUpdateHandler(&AccessibilityRecorder::record);
    SetScreenReaderListening(true);
}

AccessibilityRecorder::~AccessibilityRecorder() {
    SetScreenReaderListening(false);
    QAccessible::installUpdateHandler(previous_);
    listening = nullptr;
    heardList = nullptr;
}

void AccessibilityRecorder::record(QAccessibleEvent* event) {
    // Events that arrive while no recorder is installed are dropped.
    if (heardList == nullptr) {
        return;
    }
    Heard heard;
    heard.type = event->type();
    heard.object = event->object();
    heard.child = event->child();
    // Read now: what the event names may change or go before the test looks.
    if (QAccessibleInterface* face = event->accessibleInterface()) {
        heard.name = face->text(QAccessible::Name);
        heard.role = face->role();
        // The column stays -1 for anything that is not a table cell.
        if (QAccessibleTableCellInterface* cell = face->tableCellInterface()) {
            heard.column = cell->columnIndex();
        }
    }
    // Each cast relies on the event type, since Qt delivers these three text events as the
    // matching subclasses.
    switch (event->type()) {
        case QAccessible::TextInserted:
            heard.inserted = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
            break;
        case QAccessible::TextRemoved:
            heard.removed = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
            break;
        case QAccessible::TextUpdated:
            heard.inserted = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
            heard.removed = static_cast<QAccessibleTextUpdateEvent*>(event)->textRemoved();
            break;
        default:
            break;
    }
    heardList->append(heard);
}

QList<Heard> AccessibilityRecorder::of(QAccessible::Event type) const {
    QList<Heard> found;
    for (const Heard& heard : heard_) {
        if (heard.type == type) {
            found << heard;
        }
    }
    return found;
}

QList<Heard> AccessibilityRecorder::of(QAccessible::Event type, const QObject* object) const {
    QList<Heard> found;
    // A destroyed source leaves its QPointer null, so its events match only a null object
    // argument.
    for (const Heard& heard : of(type)) {
        if (heard.object == object) {
            found << heard;
        }
    }
    return found;
}

QString AccessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face == nullptr ? QString() : face->text(QAccessible::Name);
}

}  // namespace tarvok::gui::test
