// The loader's application object. An exception that reaches the top, from
// any event handler or slot (std::bad_alloc included), never escapes through
// the event loop unsaid:
// - in a window run it is shown in a box (the loader's title, error icon)
//   and the program goes on, as after any failed command;
// - in a run nobody watches (silent mode, a run that ends by itself: /S, /I,
//   /?, or no display to show a box on) it is said on standard output,
//   followed by "Exiting.", and ends the program with status 0.
// One that reaches main() itself, before the event loop runs or after it
// has ended, is said and ends the program the same way.
#pragma once

#include <QApplication>
#include <exception>

namespace pintra {

class LoaderApplication : public QApplication {
public:
    LoaderApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

private:
    bool m_endsByItself; // from the command line: nobody is there to close a box
};

// What the exception says: "Out of memory." for std::bad_alloc, what() for
// another std::exception, "Unexpected error." for anything else. Allocates
// nothing; valid while the exception is.
const char *ExceptionText(const std::exception_ptr &error);

// Prints what the exception says and "Exiting.", without allocating.
void PrintUncaughtException(std::exception_ptr error);

// Prints the exception and ends the program at once (status 0): the state
// it left behind is not trusted.
[[noreturn]] void EndAfterException(std::exception_ptr error);

// An exception that reached the top while an event was delivered: the box
// and on in a window run, else EndAfterException. endsByItself: the command
// line asked for a run that ends by itself.
void HandleUncaughtException(std::exception_ptr error, bool endsByItself);

// Runs deliver() (one event's delivery); an exception it throws goes to
// HandleUncaughtException, and the event counts as not handled.
template <typename Deliver>
bool DeliverOrHandle(bool endsByItself, Deliver &&deliver)
{
    std::exception_ptr error;
    try {
        return deliver();
    } catch (...) {
        error = std::current_exception();
    }
    HandleUncaughtException(error, endsByItself); // out of the handler: a box runs events of its own
    return false;
}

} // namespace pintra
