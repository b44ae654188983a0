#pragma once

#include <string_view>
#include <vector>

#include "links/link.h"

namespace listlinks::links {

// The targets of the anchors written exactly as `<a href="TARGET">`, in document order with
// duplicates, up to the first opening `<a href="` that does not begin such an anchor: that one
// ends the scan. A tag ends at the first ">" after its opening (or at the end of the text), so a
// target never holds a double quote or ">". The links view into `text` (UTF-8).
std::vector<Link> extractLinks(std::string_view text);

}  // namespace listlinks::links
