#pragma once

#include <string>
#include <vector>

#include "runs/FileList.h"

namespace tarvok::gui {

class FileListView;

// Where paths from outside (the command line, a second start's hand-over) join the file list:
// together, laid out once; and while a run or a folder walk works on the list, only after it.
class PathIntake {
public:
    PathIntake(FileList& files, FileListView& view) : files_(files), view_(view) {}

    void add(const std::vector<std::string>& paths);

    // Holds the paths that arrive from now until the guard ends, then adds them. Guards nest.
    class Hold {
    public:
        explicit Hold(PathIntake& intake);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        PathIntake& intake_;
        bool wasHolding_;
    };

private:
    FileList& files_;
    FileListView& view_;
    bool holding_ = false;
    std::vector<std::string> waiting_;
};

}  // namespace tarvok::gui
