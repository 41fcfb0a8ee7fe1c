#pragma once

#include <QLockFile>
#include <QString>

namespace tarvok::gui {

// One running program per user: a lock file in the user's runtime folder, held for the life of
// the program and released by the system if the program dies.
class SingleInstance {
public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());

    // True when no other instance holds the lock; this one holds it from now on.
    bool acquire();

    static QString defaultLockPath();

private:
    QLockFile lock_;
};

}  // namespace tarvok::gui
