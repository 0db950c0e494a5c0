/*
 * Checks the white gate and the suggested threshold on small images built from runs of equal
 * values. Both depend only on how often each value occurs, so the order of the runs does not
 * matter and expected results can be worked out from the counts.
 */
#include "core/gcode/laser/image_white_gate.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace core::laser {
namespace image_white_gate_tests {

using image_engrave::suggested_laser_image_white_threshold;
using image_white_gate::white_snap_otsu_gate_hist;
using image_white_gate::WhiteGate;

// `count` cells of each listed value.
std::vector<std::uint8_t> cells(std::initializer_list<std::pair<std::uint8_t, std::size_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& [value, count] : parts) out.insert(out.end(), count, value);
  return out;
}

TEST(WhiteGate, Cases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> luma;
    bool invert;
    WhiteGate expected;
  };
  // With cells only at 40 and 210, every split from 40 to 209 makes the same two classes; the
  // first is kept, hence level 41. An empty expected value means disabled with level 0, and both
  // fields are compared.
  const Case cases[] = {
      {"two tones split at the darker one", cells({{40, 50}, {210, 50}}), false, {true, 41}},
      {"the same image under invert", cells({{40, 50}, {210, 50}}), true, {}},
      {"flat image", cells({{128, 100}}), false, {}},
      {"a single cell", cells({{0, 1}}), false, {}},
      {"no cells", {}, false, {}},
      {"black and white page", cells({{0, 30}, {255, 70}}), false, {true, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(white_snap_otsu_gate_hist(image_white_gate::luma_histogram(c.luma), c.invert), c.expected) << c.name;
  }
}

TEST(SuggestedWhiteThreshold, Cases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> luma;
    bool invert;
    float power;
    float expected;
  };
  // In the grey page case only 30% of the cells are bright and the 93rd percentile is 225, so the
  // gate decides: level 201 gives 54 / 255 × 1.12, about 0.24, which is capped at 0.18.
  const Case cases[] = {
      {"all white", cells({{255, 100}}), false, 100, 0.03f},
      {"flat mid grey", cells({{128, 100}}), false, 100, 0.12f},
      {"inverted", cells({{255, 100}}), true, 100, 0.12f},
      {"empty", {}, false, 100, 0.12f},
      {"two tones, gate level below 200", cells({{40, 50}, {210, 50}}), false, 100, 0.12f},
      {"black drawing on white", cells({{0, 30}, {255, 70}}), false, 100, 0.03f},
      {"paper white at 230", cells({{0, 20}, {230, 80}}), false, 100, 25.0f / 255.0f * 1.12f},
      {"power 0 still at the floor", cells({{0, 20}, {230, 80}}), false, 0, 0.03f},
      {"paper white at 220", cells({{0, 20}, {220, 80}}), false, 100, 35.0f / 255.0f * 1.12f},
      {"paper at 219 is not bright: the gate (level 1) decides", cells({{0, 20}, {219, 80}}), false, 100, 0.12f},
      {"grey page: gate level 201, capped", cells({{200, 70}, {225, 30}}), false, 100, 0.18f},
      {"paper white at 220, half power", cells({{0, 20}, {220, 80}}), false, 50, 0.5f * 35.0f / 255.0f * 1.12f},
  };
  for (const auto& c : cases) {
    // Gamma is fixed at 1, which leaves the darkness as it is, so the expected values are plain
    // products of power, darkness and 1.12.
    EXPECT_NEAR(suggested_laser_image_white_threshold(c.luma, c.invert, 1.0f, c.power), c.expected, 1e-6f)
        << c.name;
  }
}

}  // namespace image_white_gate_tests
}  // namespace core::laser
