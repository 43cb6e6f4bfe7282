// Keeps a program to one running instance per user: a lock file held while
// the program runs. Only a live lock of the user's own refuses the start:
// - a file there that belongs to another user (a shared folder, someone
//   else's crashed run) is no instance of ours, so our lock goes beside it,
//   under our user number;
// - a lock whose process has ended is taken over;
// - so is a lock file whose owner cannot be read (the run was killed between
//   making the file and writing it), once it is older than a few seconds;
//   a younger one may still be being written by an instance starting now.
// The program's own names and texts stay with each program.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace common {

class InstanceLock {
public:
    explicit InstanceLock(const QString &path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this process now holds the lock (or held it already), or
    // when only other users' files stand where it would go.
    bool acquire();
    // The lock file asked for (ours may lie beside it, see above).
    QString lockPath() const;

    // "<name>.lock" in the user's runtime folder (made when missing); a
    // system without one gets the temporary folder, under a per-user name.
    static QString defaultPath(const QString &name);

    // How old an unreadable lock file must be before it counts as left over.
    static constexpr int UnwrittenGraceSeconds = 5;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace common
