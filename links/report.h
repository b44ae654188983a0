#pragma once

#include <string_view>

#include "links/line_sink.h"

namespace listlinks::links {

// Lists the distinct anchor targets of `text` (UTF-8) in ascending code-point order, one
// `writeLine` each, or the one line "No links found" when the scan finds none.
void reportLinks(std::string_view text, LineSink& out);

}  // namespace listlinks::links
