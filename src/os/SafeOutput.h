#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/FileIdentity.h"
#include "os/FileIo.h"
#include "os/HeldFolder.h"

namespace tarvok {

// An output that appears under its final name only when it is complete. It is created in the
// final folder where nobody else can open it, written through the one descriptor that created
// it, then given its final mode and put in place; until then the destructor removes it, so an
// abort, a refusal or a failure leaves nothing behind.
//
// It is made in its folder as the run holds it (HeldFolder): whatever its folder's path leads to
// by the time of the commit, the output is named in the folder it was made in.
//
// On Linux the file has no name at all while it is written (O_TMPFILE): nothing can open it
// through the folder, and a process killed mid-file leaves nothing, not even a temporary. The
// commit links it from its descriptor to the final name. Where the file system has no nameless
// files, it is created under a unique hidden temporary name (".tarvok-" and 12 random letters
// and digits, HiddenTemporaryPath) readable by its owner alone, and renamed into place; nothing
// ever opens that name again, so a file put in its place (a symbolic link, say) is never
// written, and never renamed into place.
//
// On Windows the temporary is created with CREATE_NEW and shared for deletion only, so nobody
// else reads or writes it while it is written; an output made from a file is also created with
// a DACL that grants its owner alone everything and inherits nothing, and at commit takes the
// DACL of the file it was made from. It is renamed through the one handle that created it
// (which holds the right to), never opened again, and the commit always flushes it before and
// after (FlushFileBuffers), Durable or not. The final mode is reduced to the
// read-only attribute, and a final name Windows cannot hold is refused at create.
class SafeOutput {
public:
    enum class Replace { No, Yes };
    enum class Durable { No, Yes };  // Yes: flushed to disk, file and folder, before returning
    enum class CommitResult { Done, Exists, Failed };
    // Yes: the committed file's full identity is read from its descriptor once it has its final
    // name, for a check long after (its source's deletion); one call more, so only when asked.
    enum class KeepIdentity { No, Yes };

    SafeOutput() = default;
    ~SafeOutput();
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;

    // The committed file gets sourcePermissions limited by the umask, as cp gives a copy: an
    // output is never readable by more users than what it was made from.
    bool create(const std::string& finalPath, std::uint32_t sourcePermissions, int* err);
    // The same for an output made from the file read at sourcePath, `source` as it was read: on
    // Windows it also takes that file's DACL at commit, read here from the file the path leads
    // to if that is still the file read. Without one (another file there now, no DACL, none
    // readable) it keeps the DACL it was created with: its owner's alone, never a wider one.
    bool create(const std::string& finalPath, const std::string& sourcePath,
                const FileIdentity& source, int* err);
    // The same in a folder the run holds, made from the file `source`, read as `read`; and an
    // output that takes the place of an existing file (an archive rewritten in another format),
    // which gets exactly that file's permission bits, whatever the umask.
    bool create(const FileInFolder& final, const FileInFolder& source, const FileIdentity& read,
                int* err);
    bool createReplacement(const FileInFolder& final, const FileInFolder& replaced,
                           const FileIdentity& read, int* err);
    // An output made from nothing else: the mode a plain creat() would give.
    bool create(const std::string& finalPath, int* err);
    bool write(const std::uint8_t* data, std::size_t n, int* err);

    // The descriptor of the temporary file, for writers that also write at offsets. It stays
    // owned by this object.
    int descriptor() const { return fd_; }

    // Gives the file its final name in the folder it was made in. With Replace::No an existing
    // final file is never replaced (Exists), also when another process creates it meanwhile.
    // Fails when a temporary name no longer leads to the file written.
    CommitResult commit(Replace replace, Durable durable, int* err,
                        KeepIdentity keep = KeepIdentity::No);

    // Removes the unfinished file now.
    void discard();

    // On Linux a run over many outputs into one folder gets their files made ahead on a second
    // thread; this closes those not used. A run calls it when it ends, so that no folder (a
    // removable drive, say) stays busy; unused ones are also closed after a short while.
    static void releaseFilesMadeAhead();

    // Off: every output gets a hidden temporary name, as on a file system without nameless
    // files. For tests of that way; on by default.
    static void setNamelessOutputs(bool allowed);

    const std::string& finalPath() const { return finalPath_; }
    // The final name in the folder it was made in.
    FileInFolder finalFile() const { return {folder_, name_}; }
    // The file's identity, which a committed output keeps under its final name.
    FileKey key() const { return key_; }
    // The committed file as it stood under its final name (device and inode only, unless the
    // commit was asked to keep its identity): anything else there later is not the output.
    const FileIdentity& committed() const { return committed_; }

private:
    bool open(const std::string& finalPath, std::uint32_t finalMode, int* err);
    bool open(const FileInFolder& final, std::uint32_t finalMode, int* err);
    enum class Access { OwnerOnly, Inherited };  // Windows: the DACL the temporary is created with
    bool createTemporary(const std::string& finalPath, std::uint32_t finalMode, Access access,
                         int* err);
    bool createNamed(int* err);
    void closeFile();
    bool closeReportingErrors(int* err);
    CommitResult linkIntoPlace(Replace replace, int* err);
    void keepIdentityOf(int fd);
    CommitResult renameIntoPlace(Replace replace, int* err);
    bool nameLeadsToFile(const std::string& name) const;

    std::string finalPath_;
    FolderRef folder_;  // the folder it is made in, held until the output is done
    std::string name_;  // its final name there
    std::string tempPath_;
    int fd_ = -1;
    std::uint32_t finalMode_ = 0;
    std::uint32_t createdMode_ = 0;  // the permission bits the file was created with
    FileKey key_;                    // of the temporary file, to know it under any name
    bool pending_ = false;           // a named temporary exists and is still to be removed
    bool nameless_ = false;          // Linux: the file written has no name yet
    bool keepIdentity_ = false;
    FileIdentity committed_;
    std::vector<std::uint8_t> sourceDacl_;  // Windows: the ACL the output takes at commit
};

}  // namespace tarvok
