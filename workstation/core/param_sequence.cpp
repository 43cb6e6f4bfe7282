/*
 * Tracks which owner holds the shared ParamIndex counter and under which sequence name. The holder
 * is identified by pointer only. A refused claim leaves the holder and name untouched, and any
 * call to end from a non-holder is ignored.
 */
#include "workstation/core/param_sequence.h"

#include "workstation/platform/ui.h"

namespace ws {

namespace {
const void *g_owner = nullptr;
QString g_name;
} // namespace

bool ParamSequence::tryBegin(const QString &name, const void *owner)
{
    if (g_owner && g_owner != owner)
        return false;
    g_owner = owner;
    g_name = name;
    return true;
}

bool ParamSequence::beginOrTell(const QString &name, const void *owner)
{
    if (tryBegin(name, owner))
        return true;
    MsgBox(busyText(g_name));
    return false;
}

void ParamSequence::end(const void *owner)
{
    if (g_owner != owner)
        return;
    g_owner = nullptr;
    g_name.clear();
}

bool ParamSequence::running() { return g_owner != nullptr; }
bool ParamSequence::heldBy(const void *owner) { return owner && g_owner == owner; }
QString ParamSequence::runningName() { return g_name; }

QString ParamSequence::busyText(const QString &runningName)
{
    return QStringLiteral("A %1 of the Kestrava is in progress; try again when it has completed!").arg(runningName);
}

} // namespace ws
