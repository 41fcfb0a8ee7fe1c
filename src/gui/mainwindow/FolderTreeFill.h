#pragma once

#include <cstddef>
#include <string>

#include "runs/FileList.h"

namespace tarvok::gui {

class FileListView;

// Add Folder with Subfolders in the window: walks a folder into the file list while the window
// stays responsive, showing the rows found so far every so many entries.
class FolderTreeFill {
public:
    FolderTreeFill(FileList& files, FileListView& view) : files_(files), view_(view) {}

    bool walking() const { return walking_; }
    // The walk in progress ends at its next batch (the window is closing).
    void stop() { stop_ = true; }
    // Walks the folder into the list; returns the walk's log line.
    std::string walk(const std::string& folder);

private:
    FileList& files_;
    FileListView& view_;
    bool walking_ = false;
    bool stop_ = false;
};

}  // namespace tarvok::gui
