#include "links/report.h"

#include <algorithm>
#include <vector>

#include "links/link_set.h"
#include "links/scan.h"

namespace listlinks::links {

void reportLinks(std::string_view text, LineSink& out) {
  // Most links repeat: drop the repeats as the scan finds them, so only the distinct ones are
  // held and sorted, never a list of every occurrence.
  LinkSet seen;
  forEachLink(text, [&seen](Link link) { seen.insert(link); });
  if (seen.size() == 0) {
    out.writeLine("No links found");
    return;
  }
  std::vector<Link> distinct = seen.links();
  // string_view compares bytes as unsigned char: on UTF-8 that is code-point order.
  std::sort(distinct.begin(), distinct.end());
  for (const Link link : distinct) out.writeLine(link);
}

}  // namespace listlinks::links
