#include "app/model/sim_state/move_list_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace app::sim {
namespace move_list_memory_tests {

constexpr std::size_t kMiB = std::size_t{1} << 20;

#if defined(__linux__)
// Whether every page of [at, at + bytes) is set up in memory.
bool all_pages_resident(const void* at, std::size_t bytes) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(at) + bytes;
  std::vector<unsigned char> resident((end - first + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return false;
  for (const unsigned char r : resident) {
    if ((r & 1u) == 0) return false;
  }
  return true;
}

TEST(KeptMoveMemory, ALargeListLetGoIsWrittenAgainWithoutFreshPages) {
  release_kept_move_memory();
  constexpr std::size_t kMoves = 16 * kMiB / sizeof(PackedMove);
  {
    MoveList first;
    first.resize(kMoves);  // every page written once
  }
  MoveList next;
  next.reserve(kMoves);
  // Nothing written to it yet: its pages are still those the first list
  // wrote, not fresh ones the system has yet to set up.
  EXPECT_TRUE(all_pages_resident(next.data(), kMoves * sizeof(PackedMove)));
  EXPECT_EQ(kept_move_memory(), 0u) << "the block is lent, not kept twice";
}
#endif

// Blocks of the given sizes let go in order, then one asked for: whether
// it is one of them (by its place in the list) or fresh, and the bytes
// kept afterwards.
struct KeepCase {
  const char* name;
  std::vector<std::size_t> let_go;
  std::size_t asked;
  int lent;  // index into let_go; -1: a fresh block
  std::size_t kept_after;
};

TEST(KeptMoveMemory, WhichBlocksAreKeptAndLent) {
  const std::vector<KeepCase> cases = {
      {"the same size again", {8 * kMiB}, 8 * kMiB, 0, 0},
      {"a smaller list within a quarter", {8 * kMiB}, 2 * kMiB, 0, 0},
      {"a list under a quarter of it is not lent a large block", {8 * kMiB}, 2 * kMiB - 1, -1, 8 * kMiB},
      {"a larger list than any kept", {8 * kMiB}, 8 * kMiB + 1, -1, 8 * kMiB},
      {"small lists go to the heap and are never kept", {kMiB - 1, 1000}, kMiB - 1, -1, 0},
      {"the smallest that fits", {32 * kMiB, 4 * kMiB, 16 * kMiB}, 4 * kMiB, 1, 48 * kMiB},
      {"the smallest that fits, not the first", {32 * kMiB, 12 * kMiB, 16 * kMiB}, 10 * kMiB, 1, 48 * kMiB},
      {"four at most, the largest stay",
       {3 * kMiB, 5 * kMiB, 2 * kMiB, 7 * kMiB, 6 * kMiB},
       2 * kMiB,
       0,
       18 * kMiB},
      {"a block smaller than all four kept goes back", {9 * kMiB, 8 * kMiB, 7 * kMiB, 6 * kMiB, kMiB}, kMiB, -1,
       30 * kMiB},
  };
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    release_kept_move_memory();
    std::vector<void*> blocks;
    for (const std::size_t bytes : c.let_go) blocks.push_back(move_list_memory::take(bytes));
    for (std::size_t i = 0; i < blocks.size(); ++i) move_list_memory::give_back(blocks[i], c.let_go[i]);
    void* const got = move_list_memory::take(c.asked);
    // A fresh block may come back at the address of one given back to the
    // system; the bytes kept tell a fresh block from a kept one.
    if (c.lent >= 0) { EXPECT_EQ(got, blocks[static_cast<std::size_t>(c.lent)]); }
    std::memset(got, 0x5a, c.asked);  // the room asked for is there to write
    EXPECT_EQ(kept_move_memory(), c.kept_after);
    move_list_memory::give_back(got, c.asked);
  }
  release_kept_move_memory();
  EXPECT_EQ(kept_move_memory(), 0u);
}

TEST(KeptMoveMemory, ABlockTellsHowFarItIsSetUpWhileItIsKept) {
  release_kept_move_memory();
  void* const room = move_list_memory::take(8 * kMiB);
  EXPECT_EQ(move_list_memory::set_up_bytes(room, 8 * kMiB), 0u) << "a fresh block";
  move_list_memory::note_set_up(room, 8 * kMiB, 3 * kMiB);
  move_list_memory::note_set_up(room, 8 * kMiB, kMiB);
  EXPECT_EQ(move_list_memory::set_up_bytes(room, 8 * kMiB), 3 * kMiB) << "a shorter record undoes nothing";
  move_list_memory::give_back(room, 8 * kMiB);

  void* const lent = move_list_memory::take(6 * kMiB);
  ASSERT_EQ(lent, room);
  EXPECT_EQ(move_list_memory::set_up_bytes(lent, 6 * kMiB), 3 * kMiB) << "the record stays with the kept block";
  move_list_memory::note_set_up(lent, 6 * kMiB, 20 * kMiB);
  EXPECT_EQ(move_list_memory::set_up_bytes(lent, 6 * kMiB), 6 * kMiB) << "no more than the list asked for";
  move_list_memory::give_back(lent, 6 * kMiB);
  void* const whole = move_list_memory::take(8 * kMiB);
  ASSERT_EQ(whole, room);
  EXPECT_EQ(move_list_memory::set_up_bytes(whole, 8 * kMiB), 8 * kMiB) << "no more than the block holds";
  move_list_memory::give_back(whole, 8 * kMiB);

  // Back to the system: a block taken now is fresh, even at the same place.
  release_kept_move_memory();
  void* const fresh = move_list_memory::take(8 * kMiB);
  EXPECT_EQ(move_list_memory::set_up_bytes(fresh, 8 * kMiB), 0u);
  move_list_memory::give_back(fresh, 8 * kMiB);

  // Small room has no record.
  void* const small = move_list_memory::take(1000);
  move_list_memory::note_set_up(small, 1000, 1000);
  EXPECT_EQ(move_list_memory::set_up_bytes(small, 1000), 0u);
  move_list_memory::give_back(small, 1000);
  release_kept_move_memory();
}

TEST(KeptMoveMemory, ListsLetGoOnOneThreadAndTakenOnOthersNeverShareABlock) {
  // Loads take their lists on their own thread while the interface lets
  // the shown one go. Each list writes its own mark over all it asked for
  // and finds it whole before letting go.
  release_kept_move_memory();
  constexpr int kThreads = 4;
  constexpr int kRounds = 40;
  std::vector<std::string> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &faults] {
      for (int round = 0; round < kRounds; ++round) {
        const std::size_t bytes = (1 + static_cast<std::size_t>((t + round) % 3)) * kMiB;
        auto* const room = static_cast<unsigned char*>(move_list_memory::take(bytes));
        const auto mark = static_cast<unsigned char>(t * kRounds + round + 1);
        std::memset(room, mark, bytes);
        std::this_thread::yield();
        for (std::size_t i = 0; i < bytes; i += 4096) {
          if (room[i] != mark || room[bytes - 1] != mark) {
            faults[static_cast<std::size_t>(t)] = "a list's room was written by another";
            break;
          }
        }
        move_list_memory::give_back(room, bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");
  EXPECT_LE(kept_move_memory(), 4 * 3 * kMiB);
  release_kept_move_memory();
}

}  // namespace move_list_memory_tests
}  // namespace app::sim
