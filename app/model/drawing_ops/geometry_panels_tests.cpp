/*
 * Checks with tables of cases how typed lengths are read and how the next number for a shape name
 * is found, mostly at the edges where text stops counting as a number.
 */
#include "app/model/drawing_ops/geometry_panels.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::drawing_ops {
namespace geometry_panels_tests {

using core::drawing::Shape;

// The geometry is arbitrary, since next_name_number looks only at the name.
Shape named(std::string name) {
  Shape s = core::drawing::testing::square(0, 0, 1);
  s.name = std::move(name);
  return s;
}

// The rejected texts fail at different steps: 2.5mm leaves letters unread, 1e999 overflows, inf
// and nan parse but are not finite, and +-3 loses its plus and is then refused as negative.
TEST(PositiveLength, ReadsTrimmedFinitePositiveNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {" 2.5 ", 2.5}, {"+4", 4.0}, {"\t0.125\n", 0.125}, {"1e2", 100.0},
      {"0", std::nullopt}, {"-2", std::nullopt}, {"", std::nullopt}, {"   ", std::nullopt},
      {"abc", std::nullopt}, {"2.5mm", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"1e999", std::nullopt}, {"+-3", std::nullopt}, {"+", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(positive_length(c.text), c.value) << '"' << c.text << '"';
}

// A name that does not count must be passed over without ending the search: beside Offset
// 4294967296, which exceeds 32 bits, Offset 5 still gives 6.
TEST(NextNameNumber, CountsOnlyUnsignedNumbersAfterThePrefixAndItsBlank) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::uint64_t next;
  };
  const Case cases[] = {
      {"none", {"Rectangle"}, 1},
      {"plain and plus sign", {"Offset 3", "Offset +7"}, 8},
      {"blanks around the number", {"Offset  12 "}, 13},
      {"letters, minus and no blank do not count", {"Offset x", "Offset -2", "Offset-2", "Offset 2a", "Offset "}, 1},
      {"another prefix does not count", {"Merged vectors 40", "Offset 1"}, 2},
      {"largest 32-bit number", {"Offset 4294967295"}, 4294967296ull},
      {"beyond 32 bits does not count", {"Offset 4294967296", "Offset 5"}, 6},
  };
  for (const Case& c : cases) {
    std::vector<Shape> shapes;
    for (const std::string& n : c.names) shapes.push_back(named(n));
    EXPECT_EQ(next_name_number(shapes, "Offset "), c.next) << c.what;
  }
  // Numbers are compared by value; compared as text, 2 would come after 10.
  const std::vector<Shape> merged = {named("Merged vectors 2"), named("Merged vectors 10")};
  EXPECT_EQ(next_name_number(merged, "Merged vectors "), 11u);
}

}  // namespace geometry_panels_tests
}  // namespace app::drawing_ops
