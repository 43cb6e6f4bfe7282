/*
 * Holds the one settings state in a file-local static and maps numbers to valid ports and rates.
 */
#include "loader/rules/loader_state.h"

namespace pintra {

static LoaderState g_state;

LoaderState &state() { return g_state; }

void resetState() { g_state = LoaderState{}; }

int32_t PortIndexFor(int32_t n) { return n >= 0 && n <= 5 ? n : 0; }

int32_t BaudRateFor(int32_t rate) { return rate == 115200 ? 115200 : 19200; }

} // namespace pintra
