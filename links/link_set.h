#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "links/link.h"

namespace listlinks::links {

// A set of distinct links by content, for dropping repeats before the sort. Open addressing with
// linear probing; each slot keeps the link's hash, so most mismatches cost no byte comparison.
// The links view into the input, which must outlive the set.
class LinkSet {
 public:
  LinkSet();

  // Adds `link` unless an equal one is present. The work may be deferred to a later call.
  // `link.data()` is never null: a link views into the input, even an empty one.
  void insert(Link link);

  // The number of distinct links inserted.
  std::size_t size();

  // The distinct links, in no particular order.
  std::vector<Link> links();

 private:
  struct Slot {
    const char* data = nullptr;  // nullptr: empty slot (an empty link points into the input)
    std::size_t size = 0;
    std::uint64_t hash = 0;
    std::size_t copy = 0;  // where the copy of the link's bytes starts in copies_
  };
  struct Pending {
    Link link;
    std::uint64_t hash;
  };
  static constexpr std::size_t kBatch = 16;

  void flush();
  void insertNow(Link link, std::uint64_t hash);
  void grow();

  std::vector<Slot> slots_;
  // The distinct links' bytes, one after another, compared against instead of the first
  // occurrences: those lie scattered over the whole input, a cache and TLB miss each.
  std::vector<char> copies_;
  std::size_t mask_;
  std::size_t size_ = 0;
  Pending pending_[kBatch];
  std::size_t pendingCount_ = 0;
};

}  // namespace listlinks::links
