// Keeps a program to one running instance per user: a lock file held while
// the program runs. Only a live lock of the user's own refuses the start:
// - a file there that belongs to another user (a shared folder, someone
//   else's crashed run) is no instance of ours, so our lock goes into a
//   folder of our own beside it, named after it and our user number, made
//   closed to everyone else; when that name is another user's (or a
//   symbolic link), nothing can be held and the start is refused;
// - a lock whose process has ended is taken over;
// - so is a lock file whose owner cannot be read (the run was killed between
//   making the file and writing it), once its time stamp is more than a
//   few seconds from now, either way (a clock set back does not keep it
//   young); a younger one may still be being written by an instance
//   starting now.
// So a start is never let through without a lock held. The program's own
// names and texts stay with each program.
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

    // True only when this process now holds the lock (or held it already).
    bool acquire();
    // The lock file asked for (ours may lie in our folder beside it).
    QString lockPath() const;

    // "<name>.lock" in the user's runtime folder (made when missing); a
    // system without one gets the temporary folder, under a per-user name.
    static QString defaultPath(const QString &name);

    // How far from now an unreadable lock file's time stamp must be before it
    // counts as left over.
    static constexpr int UnwrittenGraceSeconds = 5;

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
};

} // namespace common
