#include "links/link_set.h"

#include <cstring>

namespace listlinks::links {

namespace {

constexpr std::size_t kInitialSlots = 1024;
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;

std::uint64_t load64(const char* p) noexcept {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint32_t load32(const char* p) noexcept {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t w) noexcept {
  h = (h ^ w) * kMul;
  return h ^ (h >> 32);
}

}  // namespace

// Eight bytes a step; the last word overlaps the one before it rather than being assembled byte
// by byte. The length goes in first, so overlaps cannot make two lengths collide by design.
std::uint64_t hashLink(Link link) noexcept {
  const char* p = link.data();
  std::size_t n = link.size();
  std::uint64_t h = mix(0x243F6A8885A308D3ULL, n);
  if (n >= 8) {
    const char* const lastWord = p + n - 8;
    for (; p < lastWord; p += 8) h = mix(h, load64(p));
    h = mix(h, load64(lastWord));
  } else if (n >= 4) {
    h = mix(h, (static_cast<std::uint64_t>(load32(p)) << 32) | load32(p + n - 4));
  } else if (n > 0) {
    const auto b = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    h = mix(h, (b(0) << 16) | (b(n / 2) << 8) | b(n - 1));
  }
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  return h ^ (h >> 32);
}

LinkSet::LinkSet() : slots_(kInitialSlots), mask_(kInitialSlots - 1) {}

void LinkSet::insert(Link link) {
  const std::uint64_t hash = hashLink(link);
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.data == nullptr) {
      slot = {link.data(), link.size(), hash};
      if (++size_ * 2 > slots_.size()) grow();  // at most half full keeps probes short
      return;
    }
    if (slot.hash == hash && slot.size == link.size() &&
        std::memcmp(slot.data, link.data(), link.size()) == 0) {
      return;
    }
  }
}

void LinkSet::grow() {
  std::vector<Slot> old(slots_.size() * 2);
  old.swap(slots_);
  mask_ = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.data == nullptr) continue;
    std::size_t i = slot.hash & mask_;
    while (slots_[i].data != nullptr) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
}

std::vector<Link> LinkSet::links() const {
  std::vector<Link> out;
  out.reserve(size_);
  for (const Slot& slot : slots_) {
    if (slot.data != nullptr) out.emplace_back(slot.data, slot.size);
  }
  return out;
}

}  // namespace listlinks::links
