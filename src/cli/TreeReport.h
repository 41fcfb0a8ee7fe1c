#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tarvok::cli {

// Why a plain file of a walked tree is left as it is by an encryption run.
enum class InClear {
    HiddenFile,
    HiddenFolder,  // never entered: everything under it stays as it is
    NamedLikeArchive,
};
inline constexpr std::size_t kInClearKinds = 3;

// What the walks of a run leave that is neither taken nor refused: the plain files an
// encryption leaves in clear, and the links and special files that no run takes. A tree of
// thousands of links or hidden files would bury the lines that matter, so by default each kind
// is counted: plain files in one line per folder (a folder's entries reach the walk together),
// links and special files in one line per run. Verbose names each on a line of its own instead.
class TreeReport {
public:
    using Report = std::function<void(const std::string& line)>;
    using Counts = std::array<std::size_t, kInClearKinds>;

    TreeReport(bool verbose, Report report) : verbose_(verbose), report_(std::move(report)) {}

    void inClear(std::string_view path, InClear why);
    void link(std::string_view path);
    void specialFile(std::string_view path);
    // Ends a walk: the last folder's line.
    void endWalk();
    // Ends the run's listing: the lines counting links and special files.
    void endListing();

    // "4 plain files stay in clear (3 hidden, 1 named like an encrypted file)", empty when the
    // run left none.
    std::string inClearSummary() const;

private:
    void endFolder();

    bool verbose_;
    Report report_;
    std::string folder_;  // of the entries counted in folderCounts_
    Counts folderCounts_{};
    Counts runCounts_{};
    std::size_t links_ = 0;
    std::size_t specialFiles_ = 0;
};

}  // namespace tarvok::cli
