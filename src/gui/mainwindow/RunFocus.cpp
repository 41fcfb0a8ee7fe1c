#include "mainwindow/RunFocus.h"

namespace tarvok::gui {

void RunFocus::remember() {
    // The window's own focus child: the password dialog may still hold the application's focus.
    before_ = window_.focusWidget();
}

void RunFocus::toStopButton() {
    // The focus must not stay on a pane folded away or disabled; the stop button is what a run
    // offers.
    stop_.setFocus(Qt::OtherFocusReason);
}

void RunFocus::restore() {
    // Back where the run started (EnCrypt, say): the run's disabling pushed the focus on to the
    // log or the stop button, which the user did not choose.
    QWidget* now = window_.focusWidget();
    const bool stranded = now == nullptr || now == &stop_ || !now->isEnabled() || !now->isVisible();
    if (before_ != nullptr && before_->isEnabled()) {
        before_->setFocus(Qt::OtherFocusReason);
    } else if (stranded) {
        fallback_.setFocus(Qt::OtherFocusReason);
    }
    before_ = nullptr;
}

}  // namespace tarvok::gui
