#pragma once
// A list that grows in chunks of 2^ChunkShift items that are never moved:
// a long list grows without being copied into fresh memory at every
// doubling, and no room is taken twice.

#include <cstddef>
#include <vector>

namespace core_types {

template <class T, std::size_t ChunkShift>
class ChunkedList {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t k) { return chunks_[k >> ChunkShift][k & kMask]; }
  const T& operator[](std::size_t k) const { return chunks_[k >> ChunkShift][k & kMask]; }
  void push_back(const T& item) {
    if ((size_ & kMask) == 0) chunks_.emplace_back().reserve(kMask + 1);
    chunks_.back().push_back(item);
    ++size_;
  }
  void clear() {
    chunks_.clear();
    size_ = 0;
  }

 private:
  static constexpr std::size_t kMask = (std::size_t{1} << ChunkShift) - 1;
  std::vector<std::vector<T>> chunks_;
  std::size_t size_ = 0;
};

}  // namespace core_types
