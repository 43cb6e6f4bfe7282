// Keeps a program to one running instance per user: a lock file held while
// the program runs (an open file with flock() on it, so the system lets go
// of it whatever way the program ends). Only a live lock of the user's own
// refuses the start, and what stands at the lock's name is never trusted:
// - nothing there is ever followed (a symbolic link is a name, not a way to
//   somewhere else) and no more of a file is read than a lock holds;
// - anything another user owns at the name (a file, a link to anywhere, a
//   dangling link; a shared temporary folder lets anyone make one) makes the
//   name theirs: our lock goes into a folder of our own beside it, named as
//   the lock without its extension, set back to closed to everyone else
//   before anything in it is looked at; whatever is in there at the lock's
//   name that is not a regular file of ours (a link, another user's file) is
//   removed;
// - a live lock in either place refuses the start: the one held is let go
//   again when the other place holds a live lock too (another user's file
//   may have gone since an instance went into our folder);
// - a lock that no process holds is taken over, unless it is no longer
//   than a lock, its owner cannot be read yet and its time stamp is within a
//   few seconds of now, either way (an instance starting right now may still
//   be writing it; a clock set back does not keep a left-over file young);
// - where no lock can be made at all (a full disk, a file-size limit, a
//   folder that cannot be written), that is an outcome of its own, with the
//   path and the system's reason: never taken for a running instance.
// The program's own names and texts for a running instance stay with each
// program.
#pragma once

#include <QString>

namespace common {

class InstanceLock {
public:
    enum class Outcome {
        Held,    // this process holds the lock (now, or already)
        Running, // a live instance of the user's own holds it
        NotMade, // no lock could be made: failureText() tells where and why
    };

    explicit InstanceLock(const QString &path);
    ~InstanceLock(); // lets go of the lock and removes its file
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Outcome acquire();
    // The lock file asked for (ours may lie in our folder beside it).
    QString lockPath() const;
    // After NotMade: "The lock file <path> could not be made: <reason>."
    QString failureText() const;

    // "<name>.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, when it
    // is a folder of the user's own at mode 0700, or made so when missing);
    // otherwise "<name>-<uid>.lock" in the temporary folder.
    static QString defaultPath(const QString &name);

    // How far from now an unwritten lock file's time stamp must be before it
    // counts as left over.
    static constexpr int UnwrittenGraceSeconds = 5;
    // No lock file is longer: nothing beyond it is ever read.
    static constexpr int MaxLockBytes = 1024;

private:
    void release(); // lets go of a lock held, removing its file

    QString m_path;
    QString m_held; // where our lock file lies while held
    int m_fd = -1;
    QString m_failedPath;
    int m_failedError = 0;
};

} // namespace common
