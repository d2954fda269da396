// The allocator settings of the quorvel process, shared with the benchmarks so they measure
// the store as the app runs it.
#pragma once

#include <malloc.h>

namespace quorvel::entry {

// Task lists are built and freed on every command; a 4 MiB pad keeps glibc from trimming
// that memory and faulting it in again each time (get_tasks of 1,000 tasks in a fresh
// process: ~5 ms -> ~1.6 ms).
inline void apply_allocator_settings() {
  mallopt(M_TOP_PAD, 4 << 20);
}

}  // namespace quorvel::entry
