#include "core/geometry/sip_hash.hpp"

#include <bit>

namespace core::geometry {

namespace {

using State = std::array<std::uint64_t, 4>;

void sip_round(State& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

std::uint64_t load_le(const std::byte* p, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t(std::to_integer<std::uint8_t>(p[i])) << (8 * i);
  return word;
}

void compress(State& v, std::uint64_t m) {
  v[3] ^= m;
  sip_round(v);  // one compression round
  v[0] ^= m;
}

}  // namespace

void SipHasher13::write(std::span<const std::byte> bytes) {
  length_ += bytes.size();
  std::size_t i = 0;
  if (tail_size_ > 0) {
    while (tail_size_ < 8 && i < bytes.size()) tail_[tail_size_++] = bytes[i++];
    if (tail_size_ < 8) return;
    compress(v_, load_le(tail_.data(), 8));
    tail_size_ = 0;
  }
  for (; i + 8 <= bytes.size(); i += 8) compress(v_, load_le(bytes.data() + i, 8));
  for (; i < bytes.size(); ++i) tail_[tail_size_++] = bytes[i];
}

std::uint64_t SipHasher13::finish() const {
  State v = v_;
  const std::uint64_t last = load_le(tail_.data(), tail_size_) | ((length_ & 0xffU) << 56);
  compress(v, last);
  v[2] ^= 0xff;
  for (int r = 0; r < 3; ++r) sip_round(v);  // three finalisation rounds
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

std::uint64_t sip_hash_1_3(std::span<const std::byte> bytes) {
  SipHasher13 hasher;
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace core::geometry
