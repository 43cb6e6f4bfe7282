#include "loader_state.h"

namespace pintra {

static LoaderState g_state;

LoaderState &state() { return g_state; }

void resetState() { g_state = LoaderState{}; }

} // namespace pintra
