#include "common/GuardedDelete.h"

#include "common/PrintableText.h"
#include "os/FileAttributes.h"

namespace tarvok {

namespace {

bool Allowed(FrontEnd& ui, const FileAttributes& a, const std::string& path) {
    if (!a.isOrdinaryFile()) {
        ui.showMessage({LineSafe(path) + "does not exist", kAppTitle, MessageIcon::Critical});
        return false;
    }
    if (a.readOnly) {
        ui.showMessage({LineSafe(path) + " is readonly", kAppTitle, MessageIcon::Critical});
        return false;
    }
    return true;
}

template <class File>
DeleteResult Removed(const File& file, int* lastErrno) {
    int err = 0;
    if (!RemoveFile(file, &err)) {
        if (lastErrno != nullptr) {
            *lastErrno = err;
        }
        return DeleteResult::Failed;
    }
    return DeleteResult::Deleted;
}

}  // namespace

bool DeletionAllowed(FrontEnd& ui, const std::string& path) {
    return Allowed(ui, ReadAttributes(path), path);
}

DeleteResult DeleteChecked(FrontEnd& ui, const std::string& path, int* lastErrno) {
    if (!DeletionAllowed(ui, path)) {
        return DeleteResult::Refused;
    }
    return Removed(path, lastErrno);
}

DeleteResult DeleteChecked(FrontEnd& ui, const FileInFolder& file, int* lastErrno) {
    if (!Allowed(ui, AttributesAt(file), file.path())) {
        return DeleteResult::Refused;
    }
    return Removed(file, lastErrno);
}

}  // namespace tarvok
