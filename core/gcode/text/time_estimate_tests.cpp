#include "core/gcode/text/time_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace core::gcode::time_estimate {
namespace time_estimate_tests {

float total(const std::string& text, const MachineLimits& limits = default_cnc_limits()) {
  return estimate_job_time(text, limits).total_seconds;
}

TEST(TimeEstimate, MovesRunAtTheirLimitedSpeedWithTrapezoidalAcceleration) {
  struct Case {
    const char* name;
    const char* text;
    float seconds;
  };
  const Case cases[] = {
      // 50 mm/s reached in 0.25 s over 6.25 mm, and braked the same.
      {"rapid at the axis rate", "G0 X100", 2.25f},
      {"feed capped at the axis rate", "G1 X100 F6000", 2.25f},
      {"feed below the rate", "G1 X100 F600", 0.05f + 0.05f + 99.5f / 10.0f},
      {"inch words", "G20\nG1 X1 F10", 6.0211667f},
      {"back to millimetres", "G20\nG21\nG1 X1 F60", 1.005f},
      {"relative moves", "G91\nG0 X50\nG0 X50", 2.25f},
      {"collinear moves keep their speed", "G1 X50 F3000\nG1 X100", 2.25f},
      {"a reversal stops", "G1 X50 F3000\nG1 X0", 2.5f},
      {"full circle at the feed", "G2 X0 Y0 I10 J0 F600", 6.2831855f},
      {"dwell", "G0 X100\nG4 P2", 4.25f},
      {"dwell in S", "G4 S1.5", 1.5f},
      {"X after G4 is the dwell", "G4 X3", 3.0f},
      // The dwell line itself still waits for its 6 bytes over the link.
      {"P before G4 adds nothing", "G0 X100\nP2 G4", 2.25f + 6.0f / 11520.0f},
      {"P without G4 adds nothing", "G0 X100\nG1 P2", 2.25f},
      {"packed words", "g0x100", 2.25f},
      {"comments and percent lines", "%\n(G0 X500)\nG0 X100 ; G0 X0\n%", 2.25f},
  };
  for (const Case& c : cases) EXPECT_NEAR(total(c.text), c.seconds, 1e-4f) << c.name;
}

// "nan" and "inf" read as numbers to the standard parser; in a program they
// are no more a value than "abc" is, and the line runs as it would with a
// word that does not read.
TEST(TimeEstimate, NonFiniteWordsAreNotNumbers) {
  struct Case {
    const char* name;
    const char* text;
    const char* same_as;
  };
  const Case cases[] = {
      {"feed nan", "G1 X100 F600\nG1 X200 Fnan", "G1 X100 F600\nG1 X200 Fabc"},
      {"feed -inf", "G1 X100 F600\nG1 X200 F-inf", "G1 X100 F600\nG1 X200 F-abc"},
      {"axis inf", "G0 X100\nG0 Xinf Y5", "G0 X100\nG0 Xabc Y5"},
      {"axis infinity", "G0 X100\nG1 Y5 XINFINITY F600", "G0 X100\nG1 Y5 Xabcdefgh F600"},
      {"arc centre nan", "G0 X10\nG2 X0 Y10 Inan J0 F600", "G0 X10\nG2 X0 Y10 Iabc J0 F600"},
      {"dwell nan", "G0 X100\nG4 Pnan", "G0 X100\nG4 Pabc"},
  };
  for (const Case& c : cases) {
    const float seconds = total(c.text);
    EXPECT_TRUE(std::isfinite(seconds)) << c.name;
    EXPECT_EQ(seconds, total(c.same_as)) << c.name;
  }
}

TEST(TimeEstimate, TextWithoutMotionTakesNoTime) {
  for (const char* text : {"", "(only a comment)\n; and another\n%\n"}) {
    const JobTimeEstimate e = estimate_job_time(text, default_cnc_limits());
    EXPECT_EQ(e.total_seconds, 0.0f) << text;
    EXPECT_TRUE(e.line_end_times.empty()) << text;
  }
}

TEST(TimeEstimate, EveryCountedLineGetsTheTimeItIsDone) {
  MachineLimits no_link = default_cnc_limits();
  no_link.stream_rate.reset();
  const JobTimeEstimate e = estimate_job_time("G21\nG0 X100\n(skip)\nG4 P2\nM5\n", no_link);
  ASSERT_EQ(e.line_end_times.size(), 4u);
  EXPECT_FLOAT_EQ(e.line_end_times[0], 0.0f);
  EXPECT_FLOAT_EQ(e.line_end_times[1], 2.25f);
  EXPECT_FLOAT_EQ(e.line_end_times[2], 4.25f);
  EXPECT_FLOAT_EQ(e.line_end_times[3], 4.25f);
  EXPECT_FLOAT_EQ(e.total_seconds, 4.25f);
}

// A controller fed one line at a time over the link cannot finish a short
// move before the next line has arrived.
TEST(TimeEstimate, ShortMovesWaitForTheirLines) {
  std::string text;
  double transfer = 0.0;
  for (int i = 1; i <= 500; ++i) {
    const std::string line = "G1 X" + std::to_string(i * 0.01) + " F3000";
    transfer += static_cast<double>(line.size() + 1) / 11520.0;
    text += line + "\n";
  }
  EXPECT_GE(total(text), transfer * 0.9999);
  // Without the link, and planning far enough ahead, the moves alone are
  // quicker.
  MachineLimits no_link = default_cnc_limits();
  no_link.stream_rate.reset();
  no_link.planner_blocks = 1000;
  EXPECT_LT(total(text, no_link), transfer / 2);
}

TEST(TimeEstimate, LimitsAreStoredForRoutersAndDefaultForLasers) {
  EXPECT_NEAR(total("G0 X100", current_machine_limits()), 1.1f, 1e-4f);
  MachineLimits slow = default_cnc_limits();
  slow.max_rate = {600.0f, 600.0f, 600.0f};
  set_current_cnc_limits(slow);
  EXPECT_EQ(current_cnc_limits(), slow);
  EXPECT_NEAR(total("G0 X100", current_cnc_limits()), 10.05f, 1e-4f);
  set_current_cnc_limits(default_cnc_limits());
}

TEST(TimeEstimate, FormatDuration) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {
      {59.4f, "59 s"},      {59.6f, "1 min"},         {89.0f, "1 min"},
      {90.0f, "2 min"},     {3600.0f, "1 h 00 min"},  {5399.0f, "1 h 30 min"},
      {3599.6f, "1 h 00 min"}, {-5.0f, "0 s"},        {0.5f, "1 s"},
      {36000.0f, "10 h 00 min"},
      // Totals that could not be computed.
      {std::numeric_limits<float>::quiet_NaN(), "\u2014"},
      {std::numeric_limits<float>::infinity(), "\u2014"},
      {-std::numeric_limits<float>::infinity(), "0 s"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_duration(c.seconds), c.text) << c.seconds;
}

}  // namespace time_estimate_tests
}  // namespace core::gcode::time_estimate
