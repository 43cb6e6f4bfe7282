// Keeps the loader to one running instance per user temporary folder: a lock
// file named after the loader's instance name, held while the program runs.
// The folder is the system's temporary folder (TMPDIR where it is set), so a
// caller that wants separate instances gives each its own TMPDIR.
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
    // Empty folder: the system's temporary folder.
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
