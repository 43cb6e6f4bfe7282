/*
 * Holds the single WindowOpeners table, created on first call and shared by all callers.
 */
#include "workstation/core/window_openers.h"

namespace ws {

WindowOpeners &Openers()
{
    static WindowOpeners openers;
    return openers;
}

} // namespace ws
