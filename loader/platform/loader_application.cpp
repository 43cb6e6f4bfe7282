#include "loader/platform/loader_application.h"

#include "loader/rules/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace pintra {

bool LoaderApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverOrEnd([&] { return QApplication::notify(receiver, event); });
}

void PrintUncaughtException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        std::fputs("Out of memory.\n", stdout);
    } catch (const std::exception &e) {
        std::fputs(e.what(), stdout);
        std::fputc('\n', stdout);
    } catch (...) {
        std::fputs("Unexpected error.\n", stdout);
    }
    std::fputs(ExitingText, stdout);
    std::fflush(stdout);
}

void EndAfterException(std::exception_ptr error)
{
    PrintUncaughtException(error);
    // Unwinding further would pass through the event loop; the serial port
    // and the instance lock are given back by the system.
    std::_Exit(0);
}

} // namespace pintra
