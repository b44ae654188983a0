#include "links/extract.h"

#include "links/split.h"

namespace listlinks::links {

std::vector<Link> extractLinks(std::string_view text) {
  constexpr std::string_view kOpening = "<a href=\"";
  constexpr std::string_view kTagEnd = ">";
  constexpr std::string_view kQuote = "\"";

  std::vector<Link> links;
  std::string_view remaining = text;
  for (;;) {
    const std::string_view opening = splitAtFirst(kOpening, remaining).rest;
    if (opening.empty()) break;
    const auto [tag, afterTag] = splitAtFirst(kTagEnd, opening.substr(kOpening.size()));
    const auto [target, closing] = splitAtFirst(kQuote, tag);
    // The tag must be the target and one closing quote, nothing after it.
    if (closing != kQuote) break;
    links.push_back(target);
    remaining = afterTag;  // starts at the ">"; empty when the tag ran to the end
  }
  return links;
}

}  // namespace listlinks::links
