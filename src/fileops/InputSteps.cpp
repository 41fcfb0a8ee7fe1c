/*
 * Turns a listed path into an open source. The session's folders reach the item, the source opens
 * it with a link rule chosen by treeBase, and the open result becomes a log problem text.
 */
#include "fileops/InputSteps.h"

#include <utility>

#include "common/ProblemTexts.h"

namespace tarvok {

namespace {

// Each result but Opened writes problem, so a caller can use it whenever false comes back.
bool Opened(SourceFile::OpenResult result, int err, std::string* problem) {
    switch (result) {
        case SourceFile::OpenResult::Opened:
            return true;
        case SourceFile::OpenResult::CannotOpen:
            *problem = CannotBeRead(err);
            return false;
        case SourceFile::OpenResult::IsLink:
            *problem = "is no longer the file that was listed: it was replaced by a link";
            return false;
        case SourceFile::OpenResult::NotRegular:
            break;
    }
    *problem = "is not a regular file";
    return false;
}

}  // namespace

bool OpenItem(Session& s, const std::string& path, std::size_t treeBase, FileInFolder* item,
              SourceFile& source, std::string* problem) {
    ReachedItem reached = s.folders.reach(path, treeBase);
    if (!reached.reached()) {
        *problem = reached.problem;
        return false;
    }
    *item = std::move(reached.file);
    // A base of 0 means the file was named on its own, so a link at its name is followed; inside a
    // walked tree a link is refused.
    const auto atLink = treeBase == 0 ? SourceFile::AtLink::Follow : SourceFile::AtLink::Refuse;
    int err = 0;
    const SourceFile::OpenResult result = source.open(*item, atLink, &err);
    return Opened(result, err, problem);
}

bool AbortAfterPump(Session& s) {
    s.ui.pumpEvents();
    return s.AbortRequested;
}

}  // namespace tarvok
