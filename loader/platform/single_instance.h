// Keeps the loader to one running instance per user: the common instance
// lock (common/instance_lock.h), named after the loader's instance name, in
// the user's own runtime folder (XDG_RUNTIME_DIR, when fit for it) or under
// a per-user name in the temporary folder, so that no other user's lock, nor
// one left by another user's crashed run, can block. A caller that wants
// separate instances gives each its own XDG_RUNTIME_DIR.
#pragma once

#include "common/instance_lock.h"

#include <QString>

namespace pintra {

inline constexpr const char *InstanceName = "XkzzwfxHdfbjh634";
inline constexpr const char *AlreadyRunningText = "One instance of the Vendrik Loader is already running.";
inline constexpr const char *AlreadyRunningTitle = "Vendrik Loader Again";

class SingleInstance : public common::InstanceLock {
public:
    // Empty folder: the user's runtime folder (the temporary folder when
    // there is no usable one).
    explicit SingleInstance(const QString &folder = QString());
};

} // namespace pintra
