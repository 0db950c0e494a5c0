#pragma once
// Test support for the stock sweep: the moves of a long job over a 100 by
// 100 mm stock, in parts a test or a measurement puts together.

#include <cmath>
#include <vector>

#include "app/model/sim_state/sim_records.hpp"

namespace app::sim::material_removal::test_jobs {

// A straight feed move of a flat end mill of the given diameter.
inline ToolpathSegment feed_move(Vec3 from, Vec3 to, float diameter) {
  ToolpathSegment s;
  s.kind = SimMoveKind::Linear;
  s.start = from;
  s.end = to;
  s.tool_diameter = diameter;
  return s;
}

// 20,000 short zigzag moves of a 6 mm flat end mill: two depths of 10,000
// moves, rows 2.5 mm apart, each row cut into moves of 0.36 mm.
inline void append_zigzag(std::vector<ToolpathSegment>& out) {
  for (int pass = 0; pass < 2; ++pass) {
    const float z = pass == 0 ? -2.0f : -4.0f;
    int made = 0;
    for (int row = 0; made < 10000; ++row) {
      const float y = 5.0f + std::fmod(2.5f * static_cast<float>(row), 90.0f);
      const bool back = row % 2 == 1;
      for (int k = 0; k < 250 && made < 10000; ++k, ++made) {
        const float a = 5.0f + 0.36f * static_cast<float>(k);
        const float b = a + 0.36f;
        out.push_back(feed_move({back ? 100.0f - a : a, y, z}, {back ? 100.0f - b : b, y, z}, 6.0f));
      }
    }
  }
}

// 5,000 moves of a 60 degree V-bit round a spiral, 1.5 mm deep.
inline void append_spiral(std::vector<ToolpathSegment>& out) {
  for (int k = 0; k < 5000; ++k) {
    const float t0 = 0.01f * static_cast<float>(k);
    const float t1 = t0 + 0.01f;
    const float r0 = 10.0f + 0.006f * static_cast<float>(k);
    const float r1 = r0 + 0.006f;
    ToolpathSegment s = feed_move({50.0f + r0 * std::cos(t0), 50.0f + r0 * std::sin(t0), -1.5f},
                                  {50.0f + r1 * std::cos(t1), 50.0f + r1 * std::sin(t1), -1.5f}, 0.0f);
    s.vbit = SimVbit{60.0f, 0.0f, 12.0f, false};
    out.push_back(s);
  }
}

}  // namespace app::sim::material_removal::test_jobs
