#include "mainwindow/PathIntake.h"

#include <utility>

#include "mainwindow/FileListView.h"

namespace tarvok::gui {

void PathIntake::add(const std::vector<std::string>& paths) {
    if (holding_) {
        waiting_.insert(waiting_.end(), paths.begin(), paths.end());
        return;
    }
    // Many paths at once (a long command line, a large hand-over) join the view together: a
    // row laid out and scrolled to for each took half a minute for 20,000.
    view_.holdNewRows(true);
    for (const std::string& path : paths) {
        AggiungiLstVw(files_, path);
    }
    view_.holdNewRows(false);
}

PathIntake::Hold::Hold(PathIntake& intake)
    : intake_(intake), wasHolding_(std::exchange(intake.holding_, true)) {}

PathIntake::Hold::~Hold() {
    intake_.holding_ = wasHolding_;
    if (!intake_.holding_) {
        intake_.add(std::exchange(intake_.waiting_, {}));
    }
}

}  // namespace tarvok::gui
