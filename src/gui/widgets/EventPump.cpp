#include "widgets/EventPump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace tarvok::gui {

void PumpEvents(int maxWaitMs) {
    if (maxWaitMs <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // The wake-up timer guarantees an event, so the wait neither spins nor hangs.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxWaitMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace tarvok::gui
