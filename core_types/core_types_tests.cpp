/*
 * Covers the small shared types: units, laser operations, paths, project file extensions and
 * bounded counts. The JSON checks parse a text into a generic document and read that through the
 * value path, so whole error messages can be compared without a position. The other tests call the
 * functions directly and look at results at the edges of their input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core_types/bounds.hpp"
#include "core_types/json/record.hpp"
#include "core_types/machine.hpp"
#include "core_types/path.hpp"
#include "core_types/bounded_count.hpp"
#include "core_types/point.hpp"
#include "core_types/project_file.hpp"
#include "core_types/units.hpp"

namespace core_types {
namespace core_types_tests {

using json::from_value;
using json::parse_document;
using machine::LaserOperation;
using machine::LaserOperationInParams;
using machine::RasterEngrave;

// `C` selects the codec, which lets one type be read by different rules, as the laser parameter
// test does. A parse error is passed on and ends the read before any codec runs.
template <class T, class C = json::Codec<T>>
Result<T> read_json(std::string_view text) {
  auto doc = parse_document(text);
  if (!doc) return doc.error();
  return from_value<T, C>(doc.value());
}

TEST(Units, NamesMatchWithExactLetterCase) {
  EXPECT_EQ(read_json<units::Unit>(R"("Millimeter")").value(), units::Unit::Millimeter);
  EXPECT_EQ(read_json<units::Unit>(R"({"Inch": null})").value(), units::Unit::Inch);
  EXPECT_EQ(read_json<units::Unit>(R"("millimeter")").message(),
            "unknown variant `millimeter`, expected `Millimeter` or `Inch`");
  // With more than two names the message lists them after "one of"; the two units above are joined
  // by "or".
  EXPECT_EQ(read_json<units::ReferencePoint>(R"("Centre")").message(),
            "unknown variant `Centre`, expected one of `TopLeft`, `TopRight`, `Center`, `BottomLeft`, "
            "`BottomRight`");
  EXPECT_EQ(json::to_compact_string(json::write(machine::MachineType::LaserCutter)), "\"LaserCutter\"");
}

TEST(LaserOperation, RasterEngraveReadsAsObjectOrPair) {
  auto a = read_json<LaserOperation>(R"({"RasterEngrave": [0.1, 45]})");
  // The object form gives its keys in another order and carries an unknown `x`; neither may change
  // the result.
  auto b = read_json<LaserOperation>(R"({"RasterEngrave": {"angle": 45, "line_spacing": 0.1, "x": 1}})");
  ASSERT_TRUE(a.ok()) << a.message();
  ASSERT_TRUE(b.ok()) << b.message();
  EXPECT_EQ(a.value(), b.value());
  EXPECT_EQ(std::get<RasterEngrave>(a.value()), (RasterEngrave{0.1f, 45.0f}));

  EXPECT_EQ(read_json<LaserOperation>(R"({"RasterEngrave": {"line_spacing": 0.1}})").message(),
            "missing field `angle`");
  // A bare name brings no data, and this variant needs some.
  EXPECT_FALSE(read_json<LaserOperation>(R"("RasterEngrave")").ok());
  EXPECT_FALSE(read_json<LaserOperation>("[\"Score\"]").ok());
  EXPECT_FALSE(read_json<LaserOperation>("2").ok());  // positions only inside laser parameters
  EXPECT_EQ(read_json<LaserOperation>(R"({"Score": null})").value(), LaserOperation(machine::Score{}));
}

TEST(LaserOperation, WritesNamesAndTheDataObject) {
  EXPECT_EQ(json::to_compact_string(json::write(LaserOperation(machine::VectorEngrave{}))), "\"VectorEngrave\"");
  // The angle was set from an integer but is written as 45.0, and the spacing keeps the short
  // digits of a float instead of those of its widened double.
  EXPECT_EQ(json::to_compact_string(json::write(LaserOperation(RasterEngrave{0.1f, 45}))),
            R"({"RasterEngrave":{"line_spacing":0.1,"angle":45.0}})");
}

// A number selects a variant by its place in the list, so reordering the alternatives would change
// what stored numbers mean. Four variants make 3 the last valid position.
TEST(LaserOperation, InsideLaserParametersPositionsAndEmptyObjectsServe) {
  using P = LaserOperationInParams;
  EXPECT_EQ((read_json<LaserOperation, P>("0").value()), LaserOperation(machine::CutThrough{}));
  EXPECT_EQ((read_json<LaserOperation, P>("2").value()), LaserOperation(machine::VectorEngrave{}));
  EXPECT_EQ((read_json<LaserOperation, P>("4").message()),
            "invalid value: integer `4`, expected variant index 0 <= i < 4");
  // An empty object is accepted here as the content of a variant without data.
  EXPECT_EQ((read_json<LaserOperation, P>(R"({"Score": {}})").value()), LaserOperation(machine::Score{}));
  EXPECT_EQ((read_json<LaserOperation, P>(R"({"RasterEngrave": [1, 2]})").value()),
            LaserOperation(RasterEngrave{1, 2}));
}

TEST(Path2D, BuildersAppendOneCommandEachAndChain) {
  path::Path2D p;
  path::Path2D& same = p.move_to(0, 0).line_to(1, 0).line_to(1, 1).close();
  // Comparing addresses shows that the chain changed `p` itself and not a copy.
  EXPECT_EQ(&same, &p);
  ASSERT_EQ(p.commands().size(), 4u);
  EXPECT_EQ(p.commands()[0], path::PathCommand(path::MoveTo{0, 0}));
  EXPECT_EQ(p.commands()[1], path::PathCommand(path::LineTo{1, 0}));
  EXPECT_EQ(p.commands()[2], path::PathCommand(path::LineTo{1, 1}));
  EXPECT_EQ(p.commands()[3], path::PathCommand(path::Close{}));
  // Nothing is checked: a line without a start is kept as given.
  path::Path2D odd;
  odd.line_to(1, 1).close().close();
  EXPECT_EQ(odd.commands().size(), 3u);
}

TEST(ProjectFile, ExtensionFollowsTheMachine) {
  using machine::MachineType;
  using project_file::ensure_extension;
  using project_file::validate_extension;
  // The extension matches in any letter case, and the path keeps its own spelling.
  EXPECT_EQ(ensure_extension("a/b.QUARN-CNC", MachineType::CNCRouter), "a/b.QUARN-CNC");
  EXPECT_EQ(ensure_extension("a/b", MachineType::CNCRouter), "a/b.quarn-cnc");
  // A foreign extension is replaced, while a missing one is appended.
  EXPECT_EQ(ensure_extension("a/b.json", MachineType::LaserCutter), "a/b.quarn-laser");
  EXPECT_TRUE(validate_extension("x.Quarn-Cnc", MachineType::CNCRouter).ok());
  EXPECT_EQ(validate_extension("x", MachineType::CNCRouter).message(), "Expected a .quarn-cnc project file.");
  EXPECT_EQ(validate_extension("x.quarn-laser", MachineType::CNCRouter).message(),
            "Expected a .quarn-cnc project file, not .quarn-laser.");
  // An extension that is not valid UTF-8 gives the same message as none at all.
  EXPECT_EQ(validate_extension("x.\xff", MachineType::CNCRouter).message(), "Expected a .quarn-cnc project file.");
}

TEST(PieceCount, RoundsUpWithinTheBoundsWhateverTheValue) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // The bounds are 1 and 99: 2.25 rounds up to 3, 0.5 rises to the lower bound, and 99.5 stops at
  // 99 instead of rounding to 100. NaN of either sign gives the lower bound.
  const struct {
    double value;
    std::uint32_t count;
  } rows[] = {
      {2.0, 2},  {2.25, 3},   {0.5, 1},          {-3.0, 1},          {99.5, 99},
      {1e30, 99}, {kInf, 99}, {-kInf, 1},        {std::nan(""), 1},  {-std::nan(""), 1},
  };
  for (const auto& row : rows) EXPECT_EQ(ceil_count(row.value, 1, 99), row.count) << row.value;
}

}  // namespace core_types_tests
}  // namespace core_types
