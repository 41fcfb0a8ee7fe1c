#include "fileops/RunOutputs.h"

#include "os/FileAttributes.h"

namespace tarvok {

bool WrittenEarlierInRun(const Session& session, const std::string& path) {
    const FileAttributes a = ReadAttributes(path);
    return a.exists && session.writtenThisRun.contains(a.key());
}

void RememberOutput(Session& session, const SafeOutput& output) {
    // Only a run that may replace existing outputs asks: the others keep no record.
    if (!session.options.OverwriteExisting) {
        return;
    }
    session.writtenThisRun.insert(output.key());
}

}  // namespace tarvok
