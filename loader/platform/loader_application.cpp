#include "loader/platform/loader_application.h"

#include "loader/platform/loader_report.h"
#include "loader/rules/command_line.h"
#include "loader/rules/command_line_plan.h"
#include "loader/rules/loader_state.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace pintra {

LoaderApplication::LoaderApplication(int &argc, char **argv)
    : QApplication(argc, argv), m_endsByItself(SummariseArguments(arguments().mid(1)).endsByItself())
{
}

bool LoaderApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverOrHandle(m_endsByItself, [&] { return QApplication::notify(receiver, event); });
}

const char *ExceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc &) {
        return "Out of memory.";
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Unexpected error.";
    }
}

void PrintUncaughtException(std::exception_ptr error)
{
    std::fputs(ExceptionText(error), stdout);
    std::fputc('\n', stdout);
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

void HandleUncaughtException(std::exception_ptr error, bool endsByItself)
{
    if (!endsByItself && !state().SilentMode && loaderUi().canAsk()) {
        try {
            loaderUi().messageBox(LoaderTitle, QString::fromLocal8Bit(ExceptionText(error)), ReportButtons::Ok,
                                  ReportIcon::Error);
            return;
        } catch (...) {
            // Not even the box could be shown (no memory left for it).
        }
    }
    EndAfterException(error);
}

} // namespace pintra
