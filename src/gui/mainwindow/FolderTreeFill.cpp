#include "mainwindow/FolderTreeFill.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <functional>
#include <string_view>
#include <utility>

#include "mainwindow/FileListView.h"
#include "runs/AddFolderTree.h"

namespace tarvok::gui {

namespace {

// Adds each file the walk finds to the list, and every so many entries lets the window show the
// rows found so far and answer; the pump says whether to go on.
class PumpingTreeSink : public FolderTreeSink {
public:
    PumpingTreeSink(FileList& list, std::function<bool()> pump)
        : list_(list), pump_(std::move(pump)) {}
    bool take(const std::string& path, std::size_t treeBase) override {
        list_.add(path, treeBase);
        step();
        return goOn_;
    }
    void leftOut(std::string_view /*path*/, LeftOutReason /*reason*/, int /*error*/) override {
        step();
    }

private:
    // Large enough that pumping costs nothing next to the walk, small enough to stay responsive.
    static constexpr std::size_t kEntriesPerBatch = 256;
    void step() {
        if (++entries_ % kEntriesPerBatch == 0 && goOn_) {
            goOn_ = pump_();
        }
    }

    FileList& list_;
    std::function<bool()> pump_;
    std::size_t entries_ = 0;
    bool goOn_ = true;
};

}  // namespace

std::string FolderTreeFill::walk(const std::string& folder) {
    walking_ = true;
    stop_ = false;
    view_.holdNewRows(true);
    const auto release = qScopeGuard([this] {
        view_.holdNewRows(false);
        walking_ = false;
    });
    PumpingTreeSink sink(files_, [this] {
        view_.showHeldRows();
        QCoreApplication::processEvents();
        return !stop_;
    });
    const FolderTreeTally tally = WalkFolderTree(folder, sink);
    view_.showHeldRows();
    return FolderTreeLogLine(tally);
}

}  // namespace tarvok::gui
