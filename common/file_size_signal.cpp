/*
 * Ignores SIGXFSZ, where defined, so writes past the limit fail.
 */
#include "common/file_size_signal.h"

#include <csignal>

namespace common {

void IgnoreFileSizeSignal()
{
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace common
