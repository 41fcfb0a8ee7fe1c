#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "formats/RunKind.h"
#include "runs/FileList.h"

namespace tarvok::cli {

// The run's list as the paths come in: each acceptable one joins it, each other one is reported
// (one line through report). With recursive, a folder is walked with its subfolders and its
// files join the list with their place in the tree, as the walk finds them.
class ListedPaths {
public:
    using Report = std::function<void(const std::string& line)>;

    ListedPaths(RunKind kind, bool recursive, std::string destination, Report report)
        : kind_(kind),
          recursive_(recursive),
          destination_(std::move(destination)),
          report_(std::move(report)) {}

    void add(const std::string& path);

    FileList list;
    std::size_t notTaken = 0;  // refused or skipped: not processed at all
    std::size_t toProcess = 0;

private:
    class TreeSink;
    void addTree(const std::string& folder);

    RunKind kind_;
    bool recursive_;
    std::string destination_;  // not entered by a walk: the run's outputs go there
    Report report_;
};

// --files-from: one path a line (or NUL-separated), empty ones ignored. Read as it comes, so
// that a million paths cost no more than their own bytes. Empty when all went well.
std::string ReadListFile(const std::string& name, bool nullSeparated, ListedPaths& listed);

}  // namespace tarvok::cli
