#include "common/GuardedDelete.h"

#include "common/PrintableText.h"
#include "os/FileAttributes.h"

namespace tarvok {

bool DeletionAllowed(FrontEnd& ui, const std::string& path) {
    const FileAttributes a = ReadAttributes(path);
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

DeleteResult DeleteChecked(FrontEnd& ui, const std::string& path, int* lastErrno) {
    if (!DeletionAllowed(ui, path)) {
        return DeleteResult::Refused;
    }
    int err = 0;
    if (!RemoveFile(path, &err)) {
        if (lastErrno != nullptr) {
            *lastErrno = err;
        }
        return DeleteResult::Failed;
    }
    return DeleteResult::Deleted;
}

}  // namespace tarvok
