#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "cli/TreeReport.h"
#include "formats/RunKind.h"
#include "runs/FileList.h"

namespace tarvok::cli {

// The run's list as the paths come in: each acceptable one joins it, each other one is reported
// (one line through report). With recursive, a folder is walked with its subfolders and its
// files join the list with their place in the tree, as the walk finds them; what the walk leaves
// that is no file of the run's (links, special files, the plain files an encryption leaves in
// clear) is counted, or named one by one when verbose.
class ListedPaths {
public:
    using Report = std::function<void(const std::string& line)>;

    struct Walks {
        bool recursive = false;
        bool verbose = false;
        std::string destination;  // not entered by a walk: the run's outputs go there
    };

    ListedPaths(RunKind kind, Walks walks, const Report& report)
        : kind_(kind), walks_(std::move(walks)), report_(report), tree_(walks_.verbose, report) {}

    void add(const std::string& path);
    // Once every path is in: the lines that count what the walks left over the whole run.
    void finish() { tree_.endListing(); }
    // The plain files the walks left in clear, for the run's last lines; empty when none.
    std::string inClearSummary() const { return tree_.inClearSummary(); }

    FileList list;
    std::size_t notTaken = 0;  // files refused or skipped: not processed at all
    std::size_t toProcess = 0;

private:
    class TreeSink;
    void addTree(const std::string& folder);
    std::string skipWords(const std::string& path) const;

    RunKind kind_;
    Walks walks_;
    Report report_;
    TreeReport tree_;
};

// --files-from: one path a line (or NUL-separated), empty ones ignored. Read as it comes, so
// that a million paths cost no more than their own bytes. Empty when all went well.
std::string ReadListFile(const std::string& name, bool nullSeparated, ListedPaths& listed);

}  // namespace tarvok::cli
