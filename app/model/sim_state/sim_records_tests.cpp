#include "app/model/sim_state/sim_records.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace app::sim {
namespace sim_records_tests {

using PackedFloat = PackedOptional<float, BlankFloat>;
using PackedVbit = PackedOptional<SimVbit, BlankVbit>;
using PackedPass = PackedOptional<PocketPass, BlankPocketPass>;

// Two values compare as std::optional would: empty equals only empty, and
// every blank is empty, whatever its other bytes hold.
TEST(SimPackedOptional, ComparesAsAnOptional) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct FloatCase {
    const char* name;
    PackedFloat a;
    PackedFloat b;
    bool equal;
  };
  const std::vector<FloatCase> floats = {
      {"both empty", PackedFloat(), PackedFloat(std::nullopt), true},
      {"NaN of another sign is empty", PackedFloat(), PackedFloat(-nan), true},
      {"empty against a value", PackedFloat(), PackedFloat(2.0f), false},
      {"value against empty", PackedFloat(2.0f), PackedFloat(), false},
      {"same value", PackedFloat(2.0f), PackedFloat(2.0f), true},
      {"other value", PackedFloat(2.0f), PackedFloat(3.0f), false},
      {"signed zeros", PackedFloat(0.0f), PackedFloat(-0.0f), true},
  };
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }

  struct PassCase {
    const char* name;
    PackedPass a;
    PackedPass b;
    bool equal;
  };
  const std::vector<PassCase> passes = {
      {"blanks with other fields", PackedPass(PocketPass{BlankPocketPass::kNoStrategy, 3, 7}), PackedPass(), true},
      {"blank against a pass", PackedPass(), PackedPass(PocketPass{1, 0, 0}), false},
      {"same pass", PackedPass(PocketPass{1, 2, 3}), PackedPass(PocketPass{1, 2, 3}), true},
      {"other number", PackedPass(PocketPass{1, 2, 3}), PackedPass(PocketPass{1, 2, 4}), false},
  };
  for (const PassCase& c : passes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }

  struct VbitCase {
    const char* name;
    PackedVbit a;
    PackedVbit b;
    bool equal;
  };
  const std::vector<VbitCase> cones = {
      {"blanks with other fields", PackedVbit(SimVbit{nan, 1.0f, 6.0f, true}), PackedVbit(), true},
      {"blank against a cone", PackedVbit(), PackedVbit(SimVbit{}), false},
      {"same cone", PackedVbit(SimVbit{60.0f, 0.2f, 6.0f, false}), PackedVbit(SimVbit{60.0f, 0.2f, 6.0f, false}), true},
      {"other tip", PackedVbit(SimVbit{60.0f, 0.2f, 6.0f, false}), PackedVbit(SimVbit{60.0f, 0.3f, 6.0f, false}), false},
  };
  for (const VbitCase& c : cones) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
  }
}

// Every float of a move as its bits, and every other field.
std::vector<std::uint64_t> move_bits(const ToolpathSegment& s) {
  const auto bits = [](float v) { return std::uint64_t{std::bit_cast<std::uint32_t>(v)}; };
  std::vector<std::uint64_t> out = {
      s.contour_level.has_value(), s.contour_level.value_or(0), s.spindle.has_value(), s.spindle.value_or(0),
      bits(*s.ball_diameter), bits(*s.fill_power), s.pocket_pass->pass_strategy, s.pocket_pass->pass_kind,
      s.pocket_pass->pass_number, bits(s.vbit->angle), bits(s.vbit->tip), bits(s.vbit->max_diameter),
      s.vbit->ball_tip, bits(s.feed), bits(s.tool_diameter), s.hole, s.laser_line, static_cast<std::uint64_t>(s.kind)};
  for (const Vec3& p : {s.start, s.end}) {
    for (const float v : p) out.push_back(bits(v));
  }
  return out;
}

// A list keeps each attribute set once, yet every move reads back to the
// last bit, however alike two values compare: a signed zero, a blank of
// other bytes, a level or spindle of 0 beside none.
TEST(SimSegmentStore, MovesReadBackToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    void (*set)(ToolpathSegment&);
  };
  const std::vector<Case> cases = {
      {"feed of -0", [](ToolpathSegment& s) { s.feed = -0.0f; }},
      {"feed of 0", [](ToolpathSegment& s) { s.feed = 0.0f; }},
      {"blank ball of the other sign",
       [](ToolpathSegment& s) { s.ball_diameter = -std::numeric_limits<float>::quiet_NaN(); }},
      {"fill power 0", [](ToolpathSegment& s) { s.fill_power = 0.0f; }},
      {"blank pass with other fields",
       [](ToolpathSegment& s) { s.pocket_pass = PocketPass{BlankPocketPass::kNoStrategy, 3, 7}; }},
      {"offset pass 0", [](ToolpathSegment& s) { s.pocket_pass = PocketPass{}; }},
      {"level 0", [](ToolpathSegment& s) { s.contour_level = 0; }},
      {"level past 31 bits", [](ToolpathSegment& s) { s.contour_level = 4294967295u; }},
      {"spindle 0", [](ToolpathSegment& s) { s.spindle = 0; }},
      {"cone of NaN tip",
       [](ToolpathSegment& s) { s.vbit = SimVbit{60.0f, std::numeric_limits<float>::quiet_NaN(), 6.0f, true}; }},
      {"hole on a laser line", [](ToolpathSegment& s) {
         s.hole = true;
         s.laser_line = true;
         s.kind = SimMoveKind::ArcCcw;
       }},
  };
  std::vector<ToolpathSegment> values;
  for (const Case& c : cases) {
    ToolpathSegment s;
    s.start = {1.0f, -0.0f, nan};
    s.end = {2.0f, 3.0f, -4.0f};
    s.kind = SimMoveKind::Linear;
    c.set(s);
    values.push_back(s);
    values.push_back(ToolpathSegment{});
  }
  const SegmentStore list = values;
  ASSERT_EQ(list.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(cases[i / 2].name);
    EXPECT_EQ(move_bits(list[i]), move_bits(values[i]));
  }
  // Moves of one set share it: a set for each row but the last, whose
  // attributes are those of the plain moves in between.
  EXPECT_EQ(list.attribute_set_count(), cases.size());
}

// A move starts where the one before it ends unless its start is kept
// aside; a start that differs from that end in any bit reads back as
// given, also where the two compare equal, and after moves are dropped
// and others added.
TEST(SimSegmentStore, StartsReadBackToTheBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Vec3 end;    // of the first move
    Vec3 start;  // of the second
  };
  const std::vector<Case> cases = {
      {"at the end", {1.0f, 0.0f, 2.0f}, {1.0f, 0.0f, 2.0f}},
      {"at the end with a zero of the other sign", {1.0f, 0.0f, 2.0f}, {1.0f, -0.0f, 2.0f}},
      {"at the end, a NaN", {1.0f, 0.0f, nan}, {1.0f, 0.0f, nan}},
      {"at the end with a NaN of the other sign", {1.0f, 0.0f, nan}, {1.0f, 0.0f, -nan}},
      {"elsewhere", {1.0f, 0.0f, 2.0f}, {4.0f, 5.0f, 6.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolpathSegment first;
    first.start = {-1.0f, -2.0f, -3.0f};
    first.end = c.end;
    ToolpathSegment second = first;
    second.start = c.start;
    second.end = {7.0f, 8.0f, 9.0f};
    ToolpathSegment third = second;
    third.start = second.end;
    third.end = {0.5f, 0.5f, 0.5f};
    // Read by index, by iterator and in order, as the readers of a list do.
    const auto expect_reads = [](const SegmentStore& list, const std::vector<ToolpathSegment>& written) {
      ASSERT_EQ(list.size(), written.size());
      std::vector<Vec3> walked;
      list.for_each_move([&](std::size_t, const Vec3& start, const PackedMove&) { walked.push_back(start); });
      ASSERT_EQ(walked.size(), written.size());
      const std::vector<ToolpathSegment> values = list.values();
      ASSERT_EQ(values.size(), written.size());
      for (std::size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(move_bits(list[i]), move_bits(written[i])) << "move " << i;
        EXPECT_EQ(move_bits(values[i]), move_bits(written[i])) << "move " << i << " of the values";
        ToolpathSegment in_order = list[i];
        in_order.start = walked[i];
        EXPECT_EQ(move_bits(in_order), move_bits(written[i])) << "move " << i << " in order";
      }
    };
    SegmentStore list = {first, second, third};
    expect_reads(list, {first, second, third});
    // The last two dropped and others added in their place: the starts
    // kept for the dropped ones are gone with them.
    list.shrink_to(1);
    ToolpathSegment again = third;
    again.start = c.end;
    list.push_back(again);
    list.push_back(second);
    expect_reads(list, {first, again, second});
    list.pop_back();
    list.push_back(third);
    expect_reads(list, {first, again, third});
  }
}

}  // namespace sim_records_tests
}  // namespace app::sim
