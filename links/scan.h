#pragma once

#include <string_view>

#include "links/link.h"
#include "links/split.h"

namespace listlinks::links {

// The one anchor scan: calls `visit(link)` for each link that `extractLinks` returns, in the same
// order, so a caller can consume the links as they come instead of holding every occurrence.
template <typename Visit>
void forEachLink(std::string_view text, Visit&& visit) {
  constexpr std::string_view kOpening = "<a href=\"";
  constexpr std::string_view kTagEnd = ">";
  constexpr std::string_view kQuote = "\"";

  std::string_view remaining = text;
  for (;;) {
    const std::string_view opening = splitAtFirst(kOpening, remaining).rest;
    if (opening.empty()) break;
    const auto [tag, afterTag] = splitAtFirst(kTagEnd, opening.substr(kOpening.size()));
    const auto [target, closing] = splitAtFirst(kQuote, tag);
    // The tag must be the target and one closing quote, nothing after it.
    if (closing != kQuote) break;
    visit(Link(target));
    remaining = afterTag;  // starts at the ">"; empty when the tag ran to the end
  }
}

}  // namespace listlinks::links
