/*
 * Pins down which messages the tool value check gives, their exact wording and their order. The
 * table's cases start from one set of values that passes, edit a few fields at most and compare
 * the whole message list, so an extra message fails as surely as a missing one. A separate test
 * makes every number not-a-number at once.
 */
#include "app/model/tool_library/tool_check.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tool_check_tests {

using app::tool_library::tool_field_problems;
using app::tool_library::ToolFieldValues;
using app::toolpath_model::ToolType;
using Messages = std::vector<std::string>;

// The step-overs stay below the diameter of 6 and the tip of 1 lies between 0 and 6, so a case
// sees only the messages its own edit causes.
ToolFieldValues good(ToolType type) {
  return {.diameter = 6, .feed_rate = 1000, .step_over = 2, .clearance_step_over = 1, .step_down = 1,
          .plunge_rate = 300, .spindle_speed = 15000, .included_angle_deg = 90, .tip_diameter = 1, .tool_type = type};
}

TEST(ToolFieldProblems, EveryNumberNotANumberGivesEveryMessageInOrder) {
  // Every comparison with not-a-number is false, so a check written as value <= 0 would let it
  // through; the expected list requires it to count as bad.
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const ToolFieldValues v{nan, nan, nan, nan, nan, nan, nan, nan, nan, ToolType::v_bit};
  // What is absent matters too: with a diameter that is not a number, nothing may claim that the
  // step-over, clearance or tip exceeds it.
  EXPECT_EQ(tool_field_problems(v),
            (Messages{"Diameter must be more than 0.", "Included angle must be between 0° and 180°.",
                      "Tip diameter can't be below 0.", "Feed rate must be more than 0.",
                      "Step over must be more than 0.", "Clearance step over must be more than 0.",
                      "Step down must be more than 0.", "Plunge rate must be more than 0.",
                      "Spindle speed must be more than 0."}));
}

TEST(ToolFieldProblems, SingleFieldCases) {
  struct Case {
    const char* what;
    ToolFieldValues values;
    Messages expected;
  };
  // The edit works on a local copy of the passing values, so no row can affect another.
  auto with = [](ToolType type, auto&& edit) {
    ToolFieldValues v = good(type);
    edit(v);
    return v;
  };
  // Limits are probed from both sides: a step-over of 6 equals the diameter and passes while
  // 6.0001 does not, yet a tip must stay strictly below 6. A tip of 0 is a sharp V-bit but no
  // usable ball. For a drill, step_down is the peck depth, where 0 and -0.0 pass and -1 does not.
  const Case cases[] = {
      {"usable end mill", good(ToolType::end_mill), {}},
      {"end mill ignores angle, tip and clearance",
       with(ToolType::end_mill, [](auto& v) { v.included_angle_deg = v.tip_diameter = v.clearance_step_over = -1; }),
       {}},
      {"diameter 0 compares nothing with it",
       with(ToolType::v_bit, [](auto& v) { v.diameter = 0, v.step_over = 50, v.clearance_step_over = 50; }),
       {"Diameter must be more than 0."}},
      {"step-over equal to the diameter", with(ToolType::end_mill, [](auto& v) { v.step_over = 6; }), {}},
      {"step-over above the diameter", with(ToolType::end_mill, [](auto& v) { v.step_over = 6.0001; }),
       {"Step over can't be more than the diameter."}},
      {"V-bit tip equal to the diameter", with(ToolType::v_bit, [](auto& v) { v.tip_diameter = 6; }),
       {"Tip diameter must be less than the diameter."}},
      {"V-bit sharp tip", with(ToolType::v_bit, [](auto& v) { v.tip_diameter = 0; }), {}},
      {"V-bit negative tip", with(ToolType::v_bit, [](auto& v) { v.tip_diameter = -0.1; }),
       {"Tip diameter can't be below 0."}},
      {"tapered ball of 0", with(ToolType::tapered_ball_nose, [](auto& v) { v.tip_diameter = 0; }),
       {"Ball diameter must be more than 0."}},
      {"tapered ball as wide as the tool", with(ToolType::tapered_ball_nose, [](auto& v) { v.tip_diameter = 6; }),
       {"Ball diameter must be less than the diameter."}},
      {"angle 180", with(ToolType::v_bit, [](auto& v) { v.included_angle_deg = 180; }),
       {"Included angle must be between 0° and 180°."}},
      {"angle 0", with(ToolType::tapered_ball_nose, [](auto& v) { v.included_angle_deg = 0; }),
       {"Included angle must be between 0° and 180°."}},
      {"angle 179.9", with(ToolType::v_bit, [](auto& v) { v.included_angle_deg = 179.9; }), {}},
      {"clearance above the diameter", with(ToolType::v_bit, [](auto& v) { v.clearance_step_over = 7; }),
       {"Clearance step over can't be more than the diameter."}},
      {"infinite spindle", with(ToolType::ball_nose, [](auto& v) { v.spindle_speed = INFINITY; }),
       {"Spindle speed must be more than 0."}},
      {"drill without feed, step-over or peck",
       with(ToolType::drill, [](auto& v) { v.feed_rate = v.step_over = v.step_down = v.clearance_step_over = 0; }),
       {}},
      {"drill with a negative peck", with(ToolType::drill, [](auto& v) { v.step_down = -1; }),
       {"Peck depth can't be below 0."}},
      {"drill with negative zero peck", with(ToolType::drill, [](auto& v) { v.step_down = -0.0; }), {}},
      {"drill still needs plunge", with(ToolType::drill, [](auto& v) { v.plunge_rate = 0; }),
       {"Plunge rate must be more than 0."}},
  };
  // All rows share this one line, so the label is what tells which row failed.
  for (const Case& c : cases) EXPECT_EQ(tool_field_problems(c.values), c.expected) << c.what;
}

}  // namespace tool_check_tests
