#pragma once
// Memory for the simulator's move lists and the working lists of a load
// that are as long. A large load writes a hundred megabytes and more, and
// the first write to each fresh page costs more than reading the line that
// fills it (tens of microseconds a page on a virtual machine, even with the
// pages set up ahead). The user loads the same project again and again,
// after every edit, and each load needs about as much as the last; so the
// large blocks let go are kept, already written once, for the next large
// lists instead of going back to the system. Only the first large load pays
// for fresh pages.
//
// A few blocks are kept at most (the largest let go): what a load writes
// and then lets go, and the list shown before it. The memory held beyond
// the lists in use is no more than the program held while it loaded. Small
// lists use the ordinary heap.

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

namespace app::sim {

// Blocks from this many bytes up may come from, and go to, the kept ones.
inline constexpr std::size_t kKeptMoveBlockFrom = std::size_t{1} << 20;

// The bytes of the blocks kept for the next large lists.
std::size_t kept_move_memory();
// Gives the kept blocks back to the system.
void release_kept_move_memory();

namespace move_list_memory {
// `bytes` of room: the smallest kept block that fits and is not far larger than
// asked, else a fresh block. Throws std::bad_alloc when none can be had.
void* take(std::size_t bytes);
// Room from take() with the same `bytes`, no longer used.
void give_back(void* room, std::size_t bytes) noexcept;
// How many bytes from the start of room from take() with the same `bytes`
// are known to be set up in memory, by a list that had the room before or
// on request: asking the system for them again only costs time. Always 0
// for room below kKeptMoveBlockFrom, which nothing keeps.
std::size_t set_up_bytes(const void* room, std::size_t bytes) noexcept;
// Records that the first `set_up` bytes of such room are set up.
void note_set_up(const void* room, std::size_t bytes, std::size_t set_up) noexcept;
}  // namespace move_list_memory

// The allocator of move lists: every instance shares the kept blocks.
template <class T>
struct MoveListAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;

  MoveListAllocator() noexcept = default;
  template <class U>
  MoveListAllocator(const MoveListAllocator<U>&) noexcept {}  // NOLINT: rebinding converts implicitly

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(move_list_memory::take(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { move_list_memory::give_back(p, n * sizeof(T)); }

  template <class U>
  friend bool operator==(const MoveListAllocator&, const MoveListAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace app::sim
