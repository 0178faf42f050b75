#include "cli/memory.hpp"

#include <cstdlib>  // (says whether the C library is glibc)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace fdpreserve::cli {

// 256 KB: a block this large holds 64 pages, so the mapping's two system
// calls cost less than touching its pages once, and a stage's small
// vectors (most under a few thousand ids) stay in the heap. A smaller size
// saves little more and maps more blocks; a larger one leaves more of a
// stage's arrays in the heap (docs/performance.md has the figures).
constexpr int kMappedFrom = 256 << 10;

void give_large_blocks_back() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, kMappedFrom);
#endif
}

}  // namespace fdpreserve::cli
