#pragma once
// Replaces the global operator new and delete with ones that count the bytes held, as glibc's
// malloc on x86-64 would hold them (each request rounded up to its chunk: 8 bytes of header,
// 16-byte steps, 32 bytes at least), with the peak since the last Reset. Include in exactly one
// source file of an executable.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace alloc_count {

inline std::atomic<std::uint64_t> held{0};
inline std::atomic<std::uint64_t> peak{0};

inline std::uint64_t ChunkBytes(std::size_t n) {
  std::uint64_t chunk = (n + 8 + 15) & ~std::uint64_t{15};
  return chunk < 32 ? 32 : chunk;
}

// The peak starts again from what is held now.
inline void Reset() { peak.store(held.load()); }

inline void* Take(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
  if (!p) throw std::bad_alloc();
  *p = n;
  std::uint64_t now = held.fetch_add(ChunkBytes(n)) + ChunkBytes(n);
  std::uint64_t seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p + 2;
}

inline void Give(void* q) {
  if (!q) return;
  auto* p = static_cast<std::size_t*>(q) - 2;
  held.fetch_sub(ChunkBytes(*p));
  std::free(p);
}

}  // namespace alloc_count

void* operator new(std::size_t n) { return alloc_count::Take(n); }
void* operator new[](std::size_t n) { return alloc_count::Take(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return alloc_count::Take(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { alloc_count::Give(p); }
void operator delete[](void* p) noexcept { alloc_count::Give(p); }
void operator delete(void* p, std::size_t) noexcept { alloc_count::Give(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc_count::Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { alloc_count::Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { alloc_count::Give(p); }
