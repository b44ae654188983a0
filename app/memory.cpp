// Every allocation fails with its size known, so the memory line can name it.
#include <cstdlib>
#include <new>

#include "app/failure.h"

namespace {

void* allocate(std::size_t bytes) {
  // `malloc(0)` may return null, which the loop would take for exhaustion; `new` owes even a
  // zero-size request a real pointer.
  if (bytes == 0) bytes = 1;
  for (;;) {
    if (void* p = std::malloc(bytes)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw listlinks::app::MemoryExhausted(bytes);
    // The handler must free something, replace or remove itself, throw or not return; otherwise
    // this loop asks `malloc` again for ever.
    handler();
  }
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return operator new(bytes, std::nothrow);
}
// Memory from each form of `new` above comes from `malloc`, so each form of delete gives it back
// with `free`; the size is not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
