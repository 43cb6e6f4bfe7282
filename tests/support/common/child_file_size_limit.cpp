#include "child_file_size_limit.h"

#include <csignal>
#include <sys/resource.h>

namespace testsupport {

void LimitFileSizeOfChild(QProcess &process, qint64 bytes)
{
    // Only async-signal-safe calls here: the child has not exec'd yet.
    process.setChildProcessModifier([bytes] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGXFSZ, &action, nullptr);
    });
}

} // namespace testsupport
