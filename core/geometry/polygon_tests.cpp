// Whether a ring crosses itself, on outlines of many edges that share their
// x range (zigzags, combs and hatches), where the edges are compared in a
// grid rather than all against all.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace core::geometry {
namespace polygon_tests {

// Horizontal teeth stacked up the y axis, every edge spanning the whole
// width, closed down a side at x = -10.
RingF64 zigzag(int teeth) {
  RingF64 ring;
  for (int k = 0; k <= 2 * teeth; ++k) ring.push_back({k % 2 ? 100.0 : 0.0, static_cast<double>(k)});
  ring.push_back({-10.0, 2.0 * teeth});
  ring.push_back({-10.0, 0.0});
  ring.push_back(ring.front());
  return ring;
}

// Teeth 100 long in x and 1 high off a spine up the y axis.
RingF64 comb(int teeth) {
  RingF64 ring;
  for (int k = 0; k < teeth; ++k) {
    const double y = 2.0 * k;
    ring.push_back({0.0, y});
    ring.push_back({100.0, y});
    ring.push_back({100.0, y + 1.0});
    ring.push_back({0.0, y + 1.0});
  }
  ring.push_back({-10.0, 2.0 * teeth});
  ring.push_back({-10.0, 0.0});
  ring.push_back(ring.front());
  return ring;
}

// A hatch drawn as one line: out along each row and back along it before
// stepping up, so every row is two edges on one line.
RingF64 retraced_hatch(int rows) {
  RingF64 ring;
  for (int k = 0; k < rows; ++k) {
    ring.push_back({0.0, static_cast<double>(k)});
    ring.push_back({100.0, static_cast<double>(k)});
  }
  ring.push_back({0.0, static_cast<double>(rows - 1)});
  ring.push_back({-10.0, static_cast<double>(rows - 1)});
  ring.push_back({-10.0, 0.0});
  ring.push_back(ring.front());
  return ring;
}

TEST(RingCrossing, LongOutlinesWhoseEdgesShareTheirXRange) {
  const int teeth = 100'000;
  RingF64 swung = zigzag(teeth);
  swung[swung.size() - 3].x = 150.0;  // the side's top swings out across every tooth
  RingF64 pulled = zigzag(teeth);
  pulled[2 * 60'000 + 1].y -= 3.5;  // a right tip pulled down through the tooth below
  RingF64 bent = comb(teeth);
  bent[4 * 70'000 + 2].y -= 2.5;  // a tooth's far corner bent down into the tooth below
  RingF64 lifted = comb(teeth);
  lifted[4 * 70'000 + 2].y += 0.5;  // a taller tooth, still clear of the next
  const struct {
    const char* name;
    RingF64 ring;
    bool crosses;
  } cases[] = {
      {"zigzag of 100000 teeth", zigzag(teeth), false},
      {"zigzag whose side swings across the teeth", swung, true},
      {"zigzag with one tip pulled through the tooth below", pulled, true},
      {"comb of 100000 teeth", comb(teeth), false},
      {"comb with one tooth bent into the next", bent, true},
      {"comb with one taller tooth", lifted, false},
      {"hatch retracing each of 100000 rows", retraced_hatch(teeth), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ring_crosses_itself(c.ring), c.crosses) << c.name;
}

// Whether two edges cross properly, in exact integer arithmetic.
bool cross_exactly(const PointF64& a, const PointF64& b, const PointF64& c, const PointF64& d) {
  const auto side = [](const PointF64& o, const PointF64& p, const PointF64& q) {
    const auto v = static_cast<std::int64_t>((p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x));
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
}

bool crosses_by_every_pair(const RingF64& ring) {
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    for (std::size_t j = i + 1; j + 1 < ring.size(); ++j) {
      if (cross_exactly(ring[i], ring[i + 1], ring[j], ring[j + 1])) return true;
    }
  }
  return false;
}

// Zigzags on whole coordinates, nearly flat or steep, their tips jittered
// and now and then one dropped back among the teeth below, where corners
// touch, edges lie on one another and some cross: every answer is the one
// all pairs give.
TEST(RingCrossing, JitteredZigzagsAnswerAsEveryPairDoes) {
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> jitter(0, 4);
  int crossing = 0;
  int clear = 0;
  for (const int rise : {2, 60}) {
    std::uniform_int_distribution<int> step(0, rise);
    for (int trial = 0; trial < 40; ++trial) {
      RingF64 ring;
      double y = 0.0;
      for (int k = 0; k < 1500; ++k) {
        ring.push_back({(k % 2 ? 100.0 : 0.0) + jitter(random), y});
        y += step(random);
      }
      if (trial % 2 == 1) {
        const std::size_t at = 1 + random() % (ring.size() - 2);
        ring[at].y -= 1 + static_cast<int>(random() % static_cast<unsigned>(3 * rise));
      }
      ring.push_back({-10.0, y});
      ring.push_back({-10.0, -1000.0});
      ring.push_back(ring.front());
      const bool expected = crosses_by_every_pair(ring);
      EXPECT_EQ(ring_crosses_itself(ring), expected) << "rise " << rise << ", trial " << trial;
      (expected ? crossing : clear) += 1;
    }
  }
  // Both answers were asked for.
  EXPECT_GT(crossing, 0);
  EXPECT_GT(clear, 0);
}

}  // namespace polygon_tests
}  // namespace core::geometry
