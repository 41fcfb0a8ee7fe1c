#include "fileops/InputSteps.h"

#include "common/ProblemTexts.h"

namespace tarvok {

bool OpenSource(SourceFile& source, const std::string& path, std::string* problem) {
    int err = 0;
    switch (source.open(path, &err)) {
        case SourceFile::OpenResult::Opened:
            return true;
        case SourceFile::OpenResult::CannotOpen:
            *problem = CannotBeRead(err);
            return false;
        case SourceFile::OpenResult::NotRegular:
            break;
    }
    *problem = "is not a regular file";
    return false;
}

bool AbortAfterPump(Session& s) {
    s.ui.pumpEvents();
    return s.AbortRequested;
}

}  // namespace tarvok
