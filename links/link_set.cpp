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

// The 128-bit product of two words, folded to 64 bits: one multiply mixes every input bit.
#ifdef __SIZEOF_INT128__
__extension__ using Wide = unsigned __int128;  // a GCC and Clang extension, so -Wpedantic is told

std::uint64_t foldedMultiply(std::uint64_t a, std::uint64_t b) noexcept {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}
#else
std::uint64_t foldedMultiply(std::uint64_t a, std::uint64_t b) noexcept {
  const std::uint64_t h = (a ^ (b >> 32 | b << 32)) * 0x9E3779B97F4A7C15ULL + b;
  return h ^ (h >> 29);
}
#endif

constexpr std::uint64_t kSeed0 = 0x243F6A8885A308D3ULL;
constexpr std::uint64_t kSeed1 = 0x13198A2E03707344ULL;
constexpr std::uint64_t kSeed2 = 0xA4093822299F31D0ULL;

// Equal bytes, compared a word at a time; the links are mostly a few dozen bytes, where a call to
// memcmp costs more than the comparison.
bool sameBytes(const char* a, const char* b, std::size_t n) noexcept {
  if (n >= 8) {
    const std::size_t last = n - 8;
    for (std::size_t i = 0; i < last; i += 8) {
      if (load64(a + i) != load64(b + i)) return false;
    }
    return load64(a + last) == load64(b + last);
  }
  if (n >= 4) return load32(a) == load32(b) && load32(a + n - 4) == load32(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Sixteen bytes a step, the last step overlapping the one before it rather than assembling a
// partial word byte by byte; the length goes in first, so overlaps cannot make lengths collide.
// A fast hash of the bytes of `link`; not for use against adversaries.
std::uint64_t hashLink(Link link) noexcept {
  const char* p = link.data();
  const std::size_t n = link.size();
  std::uint64_t h = kSeed0 ^ n;
  if (n > 16) {
    const char* const lastStep = p + n - 16;
    for (; p < lastStep; p += 16) {
      h = foldedMultiply(load64(p) ^ kSeed1, load64(p + 8) ^ h);
    }
    h = foldedMultiply(load64(lastStep) ^ kSeed1, load64(lastStep + 8) ^ h);
  } else if (n >= 8) {
    h = foldedMultiply(load64(p) ^ kSeed1, load64(p + n - 8) ^ h);
  } else if (n >= 4) {
    h = foldedMultiply(load32(p) ^ kSeed1, load32(p + n - 4) ^ h);
  } else if (n > 0) {
    const auto b = [p](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    h = foldedMultiply(((b(0) << 16) | (b(n / 2) << 8) | b(n - 1)) ^ kSeed1, h);
  }
  return foldedMultiply(h ^ kSeed2, kMul);
}

}  // namespace

LinkSet::LinkSet() : slots_(kInitialSlots), mask_(kInitialSlots - 1) {}

// In a large input the first occurrence of a link, which its slot points to, is long out of the
// cache, and so is often the slot: each lookup would wait for memory twice. Taking the links in
// batches lets the memory fetch the slots, then their links' bytes, for the whole batch at once
// (about three times faster on a 1 GiB document than one lookup after another).
void LinkSet::insert(Link link) {
  pending_[pendingCount_++] = {link, hashLink(link)};
  if (pendingCount_ == kBatch) flush();
}

void LinkSet::flush() {
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    __builtin_prefetch(&slots_[pending_[i].hash & mask_]);
  }
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    const Slot& slot = slots_[pending_[i].hash & mask_];
    if (slot.data != nullptr) __builtin_prefetch(copies_.data() + slot.copy);
  }
  for (std::size_t i = 0; i < pendingCount_; ++i) insertNow(pending_[i].link, pending_[i].hash);
  pendingCount_ = 0;
}

void LinkSet::insertNow(Link link, std::uint64_t hash) {
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    Slot& slot = slots_[i];
    if (slot.data == nullptr) {
      slot = {link.data(), link.size(), hash, copies_.size()};
      copies_.insert(copies_.end(), link.begin(), link.end());
      if (++size_ * 2 > slots_.size()) grow();  // at most half full keeps probes short
      return;
    }
    if (slot.hash == hash && slot.size == link.size() &&
        sameBytes(copies_.data() + slot.copy, link.data(), link.size())) {
      return;
    }
  }
}

std::size_t LinkSet::size() {
  flush();
  return size_;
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

std::vector<Link> LinkSet::links() {
  flush();
  std::vector<Link> out;
  out.reserve(size_);
  for (const Slot& slot : slots_) {
    if (slot.data != nullptr) out.emplace_back(slot.data, slot.size);
  }
  return out;
}

}  // namespace listlinks::links
