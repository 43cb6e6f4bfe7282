// The loader's application object. An exception that reaches the top, from
// start-up or from any event handler or slot (std::bad_alloc included), is
// said on standard output, followed by "Exiting.", and ends the program
// with status 0: it never escapes through the event loop unsaid.
#pragma once

#include <QApplication>
#include <exception>

namespace pintra {

class LoaderApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Prints what the exception says ("Out of memory." for std::bad_alloc)
// and "Exiting.", without allocating.
void PrintUncaughtException(std::exception_ptr error);

// Prints the exception and ends the program at once (status 0): the state
// it left behind is not trusted.
[[noreturn]] void EndAfterException(std::exception_ptr error);

// Runs deliver() (one event's delivery); an exception it throws ends the
// program as EndAfterException does.
template <typename Deliver>
bool DeliverOrEnd(Deliver &&deliver)
{
    try {
        return deliver();
    } catch (...) {
        EndAfterException(std::current_exception());
    }
}

} // namespace pintra
