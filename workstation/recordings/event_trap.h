// The error trap of the recordings windows' event procedures: a run-time
// error first undoes what the procedure names (pointer back, check mark off),
// then goes to the error log under the procedure's name; nothing escapes into
// the event loop.
#pragma once

#include "error_log.h"
#include "common/runtime_error.h"

#include <QString>
#include <exception>

namespace ws::rec {

template <typename Body, typename OnError>
void TrapEvent(const char *source, Body body, OnError onError)
{
    try {
        body();
    } catch (const RuntimeError &e) {
        onError();
        SimpleErrorHandler(e, QLatin1String(source), ActiveScreen());
    } catch (const std::exception &e) {
        onError();
        SimpleErrorHandler(err::InternalError, QLatin1String(source), ActiveScreen(), QString::fromLocal8Bit(e.what()));
    }
}

} // namespace ws::rec
