#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvok::gui {

// Where the keyboard focus goes around a run: to the stop button when it starts (the panes are
// folded away or disabled), and back where the user had it when it ends.
class RunFocus {
public:
    RunFocus(QWidget& window, QWidget& stopButton, QWidget& fallback)
        : window_(window), stop_(stopButton), fallback_(fallback) {}

    // As a run starts, before its layout disables anything: where the focus is.
    void remember();
    // Once the run's layout is in place.
    void toStopButton();
    // As the run ends, once the panes are back.
    void restore();

private:
    QWidget& window_;
    QWidget& stop_;
    QWidget& fallback_;  // where the focus goes when its place before the run is gone
    QPointer<QWidget> before_;
};

}  // namespace tarvok::gui
