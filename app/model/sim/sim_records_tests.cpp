/*
 * Checks the equality of PackedOptional with each of its three blank kinds: a NaN float, a pocket
 * pass with the reserved strategy and a cone whose angle is NaN. Each table row holds two values
 * and whether they should be equal, and its name is traced so that a failure points to the row.
 */
#include "app/model/sim/sim_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
  // A blank is found by v == v being false, so the sign of the NaN plays no part. Zeros of either
  // sign are held values and equal as plain floats.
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
    // PackedOptional declares no !=; C++20 derives it from ==.
    EXPECT_EQ(c.a != c.b, !c.equal);
  }

  struct PassCase {
    const char* name;
    PackedPass a;
    PackedPass b;
    bool equal;
  };
  // In the first row the raw fields differ, 3 and 7 against 0 and 0, so only the blank test can
  // make the two equal.
  const std::vector<PassCase> passes = {
      {"blanks with other fields", PackedPass(PocketPass{BlankPocketPass::kNoStrategy, 3, 7}), PackedPass(), true},
      {"blank against a pass", PackedPass(), PackedPass(PocketPass{1, 0, 0}), false},
      {"same pass", PackedPass(PocketPass{1, 2, 3}), PackedPass(PocketPass{1, 2, 3}), true},
      {"other number", PackedPass(PocketPass{1, 2, 3}), PackedPass(PocketPass{1, 2, 4}), false},
  };
  for (const PassCase& c : passes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a == c.b, c.equal);
    // Swapped operands have to give the same answer.
    EXPECT_EQ(c.b == c.a, c.equal);
  }

  struct VbitCase {
    const char* name;
    PackedVbit a;
    PackedVbit b;
    bool equal;
  };
  // A cone with a NaN angle is unequal even to itself, so the first row also depends on the blank
  // test. SimVbit{} has an angle of 90 and therefore counts as a held value.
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

}  // namespace sim_records_tests
}  // namespace app::sim
