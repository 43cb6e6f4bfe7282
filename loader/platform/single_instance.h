// Keeps the loader to one running instance per user: a lock file named after
// the loader's instance name, held while the program runs, in the user's own
// runtime folder (XDG_RUNTIME_DIR), so that no other user's lock, nor one
// left by another user's crashed run, can block. A caller that wants
// separate instances gives each its own XDG_RUNTIME_DIR.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace pintra {

inline constexpr const char *InstanceName = "XkzzwfxHdfbjh634";
inline constexpr const char *AlreadyRunningText = "One instance of the Vendrik Loader is already running.";
inline constexpr const char *AlreadyRunningTitle = "Vendrik Loader Again";

class SingleInstance {
public:
    // Empty folder: the user's runtime folder (the temporary folder when
    // there is no usable one).
    explicit SingleInstance(const QString &folder = QString());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock (or held it already). A lock
    // left behind by a process that has ended is taken over.
    bool acquire();
    QString lockPath() const;

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};

} // namespace pintra
