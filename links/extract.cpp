/*
 * Collects the views that forEachLink visits into one vector.
 */
#include "links/extract.h"

#include "links/scan.h"

namespace listlinks::links {

std::vector<Link> extractLinks(std::string_view text) {
  std::vector<Link> links;
  // Copies the view, not its characters.
  forEachLink(text, [&links](Link link) { links.push_back(link); });
  return links;
}

}  // namespace listlinks::links
