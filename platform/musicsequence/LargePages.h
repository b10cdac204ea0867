#pragma once
// Large lists backed by large pages as they are first written. A song's lists run to hundreds of megabytes, and
// touched page by page for the first time they cost more than the work done in them; with large pages, a
// five-hundredth of the faults. Nothing changes for a list below a few large pages, or where the kernel takes no
// such advice. And the pages of a list's items given back once the items are used up, while the list's other items
// are still needed.
//
// Threads: any thread.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace musicsequence {

constexpr std::uintptr_t kLargePageBytes = 2u << 20;

// Asks for large pages for the room of list; call it once the room is reserved and before it is written (advice
// after the first touch changes little).
template <typename T>
void adviseLargePages(const std::vector<T>& list) {
  const auto begin = reinterpret_cast<std::uintptr_t>(list.data());
  const std::uintptr_t end = begin + list.capacity() * sizeof(T);
  const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t last = end & ~(kLargePageBytes - 1);
  if (last < first + 2 * kLargePageBytes) return;
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Moves list into new room for `capacity` items (at least its size), advised before the move writes it: the way to
// grow or trim a large list, where push_back or shrink_to_fit would write their new room page by page.
template <typename T>
void moveToRoom(std::vector<T>& list, std::size_t capacity) {
  std::vector<T> moved;
  moved.reserve(std::max(capacity, list.size()));
  adviseLargePages(moved);
  std::move(list.begin(), list.end(), std::back_inserter(moved));
  list.swap(moved);
}

// Gives back to the system the large pages that lie wholly within list's room before its item `end` (every item
// before it having been reset to a value whose bytes are all zero), or wholly past its last item. Given back, a page
// reads as zeros again and the process no longer holds it until it is touched again; on a system without a shared
// page of zeros a read touches it too, and costs a page fault, a large page one for each large page.
template <typename T>
void givePagesBackBefore(const std::vector<T>& list, std::size_t end) {
  const auto begin = reinterpret_cast<std::uintptr_t>(list.data());
  const std::uintptr_t first = (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t last = (begin + std::min(end, list.size()) * sizeof(T)) & ~(kLargePageBytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

template <typename T>
void givePagesBackPastEnd(const std::vector<T>& list) {
  const auto begin = reinterpret_cast<std::uintptr_t>(list.data());
  const std::uintptr_t first = (begin + list.size() * sizeof(T) + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const std::uintptr_t last = (begin + list.capacity() * sizeof(T)) & ~(kLargePageBytes - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace musicsequence
