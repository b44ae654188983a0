#include "links/report.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "links/extract.h"

namespace listlinks::links {

void reportLinks(std::string_view text, LineSink& out) {
  const std::vector<Link> links = extractLinks(text);
  if (links.empty()) {
    out.writeLine("No links found");
    return;
  }
  // Most links repeat: drop the repeats by hashing, then sort only the distinct ones.
  std::unordered_set<Link> seen;
  seen.reserve(links.size());
  std::vector<Link> distinct;
  for (const Link link : links) {
    if (seen.insert(link).second) distinct.push_back(link);
  }
  // string_view compares bytes as unsigned char: on UTF-8 that is code-point order.
  std::sort(distinct.begin(), distinct.end());
  for (const Link link : distinct) out.writeLine(link);
}

}  // namespace listlinks::links
