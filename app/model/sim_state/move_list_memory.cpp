#include "app/model/sim_state/move_list_memory.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace app::sim {

namespace {

// A large block begins with a header that holds its room, which may be
// more than the list it is lent to asked for, and how much of the room is
// known to be set up in memory.
constexpr std::size_t kHeader = 64;
constexpr std::align_val_t kAlign{64};

struct Header {
  std::size_t room;
  std::size_t set_up = 0;
};

std::byte* block_of(void* room) { return static_cast<std::byte*>(room) - kHeader; }
Header& header_of(std::byte* block) { return *std::launder(reinterpret_cast<Header*>(block)); }
std::size_t room_of(std::byte* block) { return header_of(block).room; }
void* room_in(std::byte* block) { return block + kHeader; }

void free_block(std::byte* block) noexcept {
  if (block != nullptr) ::operator delete(block, kAlign);
}

// A kept block is lent to lists that ask for at least this share of it, so
// a small list does not hold on to a large job's memory.
constexpr std::size_t kLeastShareOfKept = 4;

// The blocks kept: a load's move list and its working lists as long as it
// (the largest let go, one of each in the common case).
constexpr std::size_t kKeptBlocks = 4;

struct KeptBlocks {
  std::mutex mutex;
  std::array<std::byte*, kKeptBlocks> blocks{};  // nullptr: a free place
};

// Never destroyed: lists held by other objects of static lifetime may be
// let go after it would have been.
KeptBlocks& kept() {
  static KeptBlocks* const instance = new KeptBlocks;
  return *instance;
}

}  // namespace

std::size_t kept_move_memory() {
  KeptBlocks& k = kept();
  std::lock_guard lock(k.mutex);
  std::size_t bytes = 0;
  for (std::byte* block : k.blocks) {
    if (block != nullptr) bytes += room_of(block);
  }
  return bytes;
}

void release_kept_move_memory() {
  std::array<std::byte*, kKeptBlocks> blocks{};
  {
    KeptBlocks& k = kept();
    std::lock_guard lock(k.mutex);
    std::swap(blocks, k.blocks);
  }
  for (std::byte* block : blocks) free_block(block);
}

namespace move_list_memory {

void* take(std::size_t bytes) {
  if (bytes < kKeptMoveBlockFrom) return ::operator new(bytes);
  {
    // The smallest kept block that fits.
    KeptBlocks& k = kept();
    std::lock_guard lock(k.mutex);
    std::byte** best = nullptr;
    for (std::byte*& block : k.blocks) {
      if (block == nullptr) continue;
      const std::size_t room = room_of(block);
      if (bytes <= room && bytes >= room / kLeastShareOfKept && (best == nullptr || room < room_of(*best))) {
        best = &block;
      }
    }
    if (best != nullptr) {
      std::byte* const block = *best;
      *best = nullptr;
      return room_in(block);
    }
  }
  if (bytes > SIZE_MAX - kHeader) throw std::bad_alloc();
  auto* const block = static_cast<std::byte*>(::operator new(bytes + kHeader, kAlign));
  ::new (block) Header{bytes};
  return room_in(block);
}

void give_back(void* room, std::size_t bytes) noexcept {
  if (room == nullptr) return;
  if (bytes < kKeptMoveBlockFrom) {
    ::operator delete(room);
    return;
  }
  std::byte* block = block_of(room);
  {
    // Into a free place, else in place of the smallest kept block when it
    // is smaller; what is left over goes back to the system.
    KeptBlocks& k = kept();
    std::lock_guard lock(k.mutex);
    std::byte** smallest = nullptr;
    for (std::byte*& held : k.blocks) {
      if (held == nullptr) {
        smallest = &held;
        break;
      }
      if (smallest == nullptr || room_of(held) < room_of(*smallest)) smallest = &held;
    }
    if (*smallest == nullptr || room_of(*smallest) < room_of(block)) std::swap(*smallest, block);
  }
  free_block(block);
}

std::size_t set_up_bytes(const void* room, std::size_t bytes) noexcept {
  if (room == nullptr || bytes < kKeptMoveBlockFrom) return 0;
  // Only the list the room is lent to reads or writes its header.
  const Header& header = header_of(block_of(const_cast<void*>(room)));
  return std::min(header.set_up, bytes);
}

void note_set_up(const void* room, std::size_t bytes, std::size_t set_up) noexcept {
  if (room == nullptr || bytes < kKeptMoveBlockFrom) return;
  Header& header = header_of(block_of(const_cast<void*>(room)));
  header.set_up = std::min(std::max(header.set_up, set_up), header.room);
}

}  // namespace move_list_memory

}  // namespace app::sim
