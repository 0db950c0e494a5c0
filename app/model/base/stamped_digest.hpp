#pragma once
// A digest of a drawing's shapes kept with the stamp of the shapes it was
// taken from (core::drawing::Drawing::shapes_stamp), so that a check made
// every frame looks at every shape only after they changed.

#include <cstdint>
#include <optional>

namespace app {

class StampedDigest {
 public:
  // The digest `take()` gives, taken again unless `stamp` is the one the
  // kept digest was taken at; without a stamp it is taken every time.
  template <class Take>
  std::uint64_t of(std::optional<std::uint64_t> stamp, Take&& take) {
    if (!stamp || stamp_ != stamp) {
      digest_ = take();
      stamp_ = stamp;
    }
    return digest_;
  }

 private:
  std::optional<std::uint64_t> stamp_;
  std::uint64_t digest_ = 0;
};

}  // namespace app
