/*
 * Compares digests with fixed values, then checks that the way the bytes arrive does not matter.
 * The one-shot call and the split writes run over the same table, so a failure in the split test
 * alone points at the buffering between writes, not at the mixing.
 */
#include "core/geometry/sip_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sip_hash_tests {

// Bytes 0, 1, 2 and so on, all different at the lengths used here, so that a dropped or swapped
// byte changes the message.
std::vector<std::byte> counting(std::size_t n) {
  std::vector<std::byte> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::byte(i);
  return out;
}

// No terminating zero is added; the message is exactly the characters of s.
std::vector<std::byte> text(const std::string& s) {
  std::vector<std::byte> out;
  for (char c : s) out.push_back(std::byte(static_cast<unsigned char>(c)));
  return out;
}

struct Vector {
  const char* name;
  std::vector<std::byte> message;
  std::uint64_t digest;
};

// Digests of SipHash-1-3 with zero keys from an independent implementation;
// the lengths cover an empty tail, every tail length around one word and a
// message of several words.
std::vector<Vector> reference_vectors() {
  return {
      {"one byte", text("a"), 0x407448d2b89b1813ULL},
      {"three bytes", text("abc"), 0xc03bc3a0042630f2ULL},
      {"seven bytes", counting(7), 0x2f098ab0c751325aULL},
      {"one word", counting(8), 0xead411e67ebe2eeaULL},
      {"fifteen bytes", counting(15), 0xf30eb725bb91c9eaULL},
      {"two words", counting(16), 0x8972188433a5c5b7ULL},
      {"sixty-three bytes", counting(63), 0x385d3e39e5f37359ULL},
      {"program name", text("Quarn CNC"), 0xbf361230c85ddf67ULL},
  };
}

TEST(SipHash13, MatchesTheReferenceDigests) {
  for (const Vector& v : reference_vectors()) {
    EXPECT_EQ(core::geometry::sip_hash_1_3(v.message), v.digest) << v.name;
  }
}

TEST(SipHash13, AnySplitOfTheMessageGivesTheWholeDigest) {
  for (const Vector& v : reference_vectors()) {
    const std::span<const std::byte> all(v.message);
    // Both bounds are inclusive, so the first, middle and last pieces are each empty in some
    // splits. The 63-byte message alone gives 64 · 65 / 2 = 2080 splits.
    for (std::size_t cut = 0; cut <= all.size(); ++cut) {
      for (std::size_t second = cut; second <= all.size(); ++second) {
        core::geometry::SipHasher13 hasher;
        hasher.write(all.subspan(0, cut));
        hasher.write(all.subspan(cut, second - cut));
        hasher.write(all.subspan(second));
        ASSERT_EQ(hasher.finish(), v.digest) << v.name << " cut at " << cut << " and " << second;
      }
    }
  }
}

TEST(SipHash13, FinishLeavesTheHasherOpenForMoreBytes) {
  const std::vector<std::byte> abc = text("abc");
  core::geometry::SipHasher13 hasher;
  hasher.write(std::span<const std::byte>(abc).first(1));
  // The digests here are those of "a" and "abc" in the table; if finishing changed the state, the
  // second one would not match.
  EXPECT_EQ(hasher.finish(), 0x407448d2b89b1813ULL);
  hasher.write(std::span<const std::byte>(abc).subspan(1));
  EXPECT_EQ(hasher.finish(), 0xc03bc3a0042630f2ULL);
}

TEST(SipHash13, TheEmptyMessageDiffersFromAZeroByte) {
  const std::vector<std::byte> zero{std::byte{0}};
  // Both messages have only zero bits in the tail, so the length byte in the last word, 0 against
  // 1, is what separates them.
  EXPECT_NE(core::geometry::sip_hash_1_3({}), core::geometry::sip_hash_1_3(zero));
}

}  // namespace sip_hash_tests
