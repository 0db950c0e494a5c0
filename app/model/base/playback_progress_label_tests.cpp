/*
 * Checks the label for missing, unusable and valid estimates, and for fractions outside 0 to 1.
 */
#include "app/model/base/playback_progress_label.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace app::simulator_toolbar {
namespace playback_progress_label_tests {

// A quarter of 3725 s is 931.25 s, rounded to 931 and shown as 15:31. The fraction 2.0 is clamped
// before it is multiplied, so 45 s stays 0:45. At exactly 3600 s the clock changes to its form
// with hours.
TEST(ProgressLabel, PercentAndElapsedTime) {
  const struct {
    std::optional<float> estimate;
    float fraction;
    const char* text;
  } cases[] = {
      {std::nullopt, 0.5f, "50%"},
      {0.0f, 0.5f, "50%"},
      {-10.0f, 0.5f, "50%"},
      {std::numeric_limits<float>::quiet_NaN(), 0.5f, "50%"},
      {std::numeric_limits<float>::infinity(), 0.5f, "50%"},  // a total that could not be counted
      {std::nullopt, 1.7f, "100%"},
      {std::nullopt, -0.3f, "0%"},
      {std::nullopt, std::numeric_limits<float>::quiet_NaN(), "0%"},
      {std::nullopt, 0.125f, "13%"},  // halves round away from zero
      {3725.0f, 0.25f, "25% \u00B7 15:31 of 1 h 02 min"},
      {3725.0f, 1.0f, "100% \u00B7 1:02:05 of 1 h 02 min"},
      {90.0f, 0.0f, "0% \u00B7 0:00 of 2 min"},
      {45.0f, 2.0f, "100% \u00B7 0:45 of 45 s"},
      {3600.0f, 1.0f, "100% \u00B7 1:00:00 of 1 h 00 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(progress_label(c.estimate, c.fraction), c.text) << c.fraction;
}

}  // namespace playback_progress_label_tests
}  // namespace app::simulator_toolbar
