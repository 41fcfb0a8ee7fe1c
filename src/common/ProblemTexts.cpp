/*
 * Builds the shared problem phrases, checking a path's last name against what the system can hold
 * before blaming the read error.
 */
#include "common/ProblemTexts.h"

#include "os/FileAttributes.h"
#include "os/Paths.h"
#include "os/SystemError.h"

namespace tarvok {

std::string CannotBeRead(int err) {
    return "cannot be read: " + SystemErrorText(err);
}

std::string CannotBeRead(int err, std::string_view path) {
    if (!SystemCanHoldName(FileNameOf(path))) {
        return kNameCannotExist;
    }
    return CannotBeRead(err);
}

std::string AlreadyExistsAndPreserved(const std::string& outputPath) {
    return AsSpelledOnDisk(outputPath) + " already exists and has been preserved";
}

}  // namespace tarvok
