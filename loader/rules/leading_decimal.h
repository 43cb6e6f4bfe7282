// The loader's one reader of decimal numbers in text (the command line's
// option values, the settings file's values): as "%d" reads them.
#pragma once

#include <cstdint>
#include <string_view>

namespace pintra {

// Leading blanks, an optional sign, then the digits up to the first that is
// not one; 0 when there are none. Saturates at the limits of 32 bits.
int32_t LeadingDecimal(std::string_view text);

} // namespace pintra
