/*
 * Checks how shapes turn into outlines, icon text and saved files. Geometry tests call
 * shape_subpaths or the flattening functions and look at points and segments directly. Tests of
 * the written text go through icon_of, which chains shape_subpaths and icon_svg_text, and cut out
 * the path commands with path_data or arc_flags_of. Saving tests fill a Project with project_of
 * and pass a temporary data folder, so the selection indices, file names and refusals are tested
 * on real files.
 */
#include "app/model/vector_library/icon_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/model/importers/testing/import_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/font_type.hpp"
#include "core/shapes/shape.hpp"
#include "core/shapes/testing/shape_makers.hpp"

namespace app::vector_library::icon_export {
namespace icon_writer_tests {

namespace dr = core::drawing;
using core::project_store::Project;
using importers::testing::TempFolder;

// The numbers of the single "d" attribute of the icon.
std::string path_data(const std::string& svg) {
  // The leading space keeps the search from matching the tail of a longer attribute name such as
  // id, and 4 is the length of the searched text. Only the first path is read, so callers pass
  // icons made of a single shape.
  const std::size_t at = svg.find(" d=\"");
  // An error message from icon_of has no path attribute and ends up here as empty text.
  if (at == std::string::npos) return {};
  const std::size_t end = svg.find('"', at + 4);
  return svg.substr(at + 4, end - at - 4);
}

// Gathers the subpaths of all shapes into one list, in shape order, because icon_svg_text writes a
// whole icon from one span. A failure comes back as its message instead of a document.
std::string icon_of(const std::vector<dr::Shape>& shapes) {
  std::vector<SvgSubpath> subpaths;
  for (const dr::Shape& s : shapes) {
    // The returned vector lives until the loop ends and nobody else holds it, so its elements can
    // be moved out.
    for (SvgSubpath& p : shape_subpaths(s)) subpaths.push_back(std::move(p));
  }
  const auto text = icon_svg_text(subpaths);
  return text.ok() ? *text : text.message();
}

// The place of a shape in the given vector becomes its index in the drawing, which is what the
// selections in the saving tests refer to.
Project project_of(std::vector<dr::Shape> shapes) {
  Project project;
  for (dr::Shape& s : shapes) project.drawing().add_shape(std::move(s), project.undo_manager());
  return project;
}

// The circle lies off the origin to show that the icon is centred again. Its outline is 64 steps
// plus the repeated start, hence 65 points, and begins at the rightmost point: 50 + 46 = 96
// across, 50 down.
TEST(IconWriter, CircleBecomesSixtyFivePointsFillingTheBox) {
  const dr::Shape circle = dr::testing::circle(3.0f, -7.0f, 10.0f);
  const auto subpaths = shape_subpaths(circle);
  ASSERT_EQ(subpaths.size(), 1u);
  EXPECT_EQ(subpaths[0].points.size(), 65u);
  EXPECT_TRUE(subpaths[0].closed);
  const std::string d = path_data(icon_of({circle}));
  EXPECT_TRUE(d.starts_with("M96.000,50.000 L")) << d;
  EXPECT_TRUE(d.ends_with(" Z")) << d;
  for (const char* extreme : {"4.000", "96.000"}) EXPECT_NE(d.find(extreme), std::string::npos) << extreme;
  // The comma ties the number to a y coordinate; the loop above would already be satisfied by x
  // values.
  EXPECT_NE(d.find(",4.000"), std::string::npos);
  EXPECT_NE(d.find(",96.000"), std::string::npos);
}

// The scale is 92 / 20 = 4.6, so the height of 10 becomes 46 and is centred as 50 ± 23, from 27 to
// 73. The start point is written again before the closing Z.
TEST(IconWriter, PlainRectangleFillsNinetyTwoUnitsAlongItsLongerSide) {
  const std::string svg = icon_of({dr::testing::rectangle(0.0f, 0.0f, 20.0f, 10.0f)});
  EXPECT_EQ(path_data(svg), "M4.000,27.000 L96.000,27.000 L96.000,73.000 L4.000,73.000 L4.000,27.000 Z");
  EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">\n<path fill=\"none\" "
                              "stroke=\"#000\" stroke-width=\"1.5\" d=\""));
  EXPECT_TRUE(svg.ends_with("\" />\n</svg>\n"));
}

// The number of pieces follows the sweep, rounded up: 3.0 of a turn of 6.283 gives 32 × 0.477 =
// 15.3, so 16 pieces and 17 points. A sweep of 0.1 would need only one piece and is raised to the
// minimum of 8, so 9 points.
TEST(IconWriter, ArcsGetAtLeastEightPiecesAndAboutThirtyTwoPerTurn) {
  struct Case {
    float sweep;
    bool clockwise;
    std::size_t points;
  };
  constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
  // The third case runs backwards, with the end angle below the start, and must count by the size
  // of its sweep just like the first.
  for (const Case& c : {Case{0.1f, true, 9}, Case{kTwoPi, true, 33}, Case{-0.1f, false, 9},
                        Case{3.0f, true, 17}}) {
    dr::Arc arc;
    arc.radius = 5.0f;
    arc.start_angle = 1.0f;
    arc.end_angle = 1.0f + c.sweep;
    arc.clockwise = c.clockwise;
    const auto subpaths = shape_subpaths(dr::Shape("arc", 0, arc));
    ASSERT_EQ(subpaths.size(), 1u);
    EXPECT_EQ(subpaths[0].points.size(), c.points) << c.sweep;
    EXPECT_FALSE(subpaths[0].closed);
  }
}

// Ends 0.00005 apart count as meeting, ends 0.01 apart do not. Two points stay open however near
// they are, since they enclose nothing, and a single point gives no subpath at all.
TEST(IconWriter, PolylinesCloseOnlyWhenTheEndsMeet) {
  struct Case {
    dr::Ring points;
    std::size_t subpaths;
    bool closed;
  };
  const std::vector<Case> cases{
      {{{0, 0}}, 0, false},
      {{{0, 0}, {0, 0.00001f}}, 1, false},
      {{{0, 0}, {10, 0}, {10, 10}, {0.00005f, 0}}, 1, true},
      {{{0, 0}, {10, 0}, {10, 10}, {0.01f, 0}}, 1, false},
  };
  for (const Case& c : cases) {
    dr::Polyline p;
    p.points = c.points;
    const auto subpaths = shape_subpaths(dr::Shape("p", 0, p));
    ASSERT_EQ(subpaths.size(), c.subpaths);
    // With no subpath there is no first element to look at.
    if (c.subpaths == 0) continue;
    EXPECT_EQ(subpaths[0].closed, c.closed);
    // Closing drops no point: the last one stays in the list even where it nearly repeats the
    // first.
    EXPECT_EQ(subpaths[0].points.size(), c.points.size());
  }
}

// The rectangle is centred on the origin, so its corners lie at x ±10 and y ±5. The wanted radius
// of 8 is cut to 4.995, which puts the end of the rounding at x = -5.005 on the top edge and the
// arc's centre at (-5.005, 0.005).
TEST(IconWriter, RoundedRectangleCornersBecomeArcsAroundTheirCentres) {
  dr::Shape rounded = dr::testing::rectangle(0.0f, 0.0f, 20.0f, 10.0f);
  auto& square = std::get<dr::Square>(rounded.geometry);
  square.corner_radius = {8.0f, 0.0f, 0.0f, 0.0f};  // capped at 0.999 × 5
  const auto subpaths = shape_subpaths(rounded);
  ASSERT_EQ(subpaths.size(), 1u);
  ASSERT_TRUE(subpaths[0].segments.has_value());
  const auto& segments = *subpaths[0].segments;
  // Starts where the rounding of the top-left corner ends.
  const auto& move = std::get<MoveTo>(segments.front());
  EXPECT_NEAR(move.point.x, -10.0f + 4.995f, 1e-4f);
  EXPECT_NEAR(move.point.y, 5.0f, 1e-4f);
  // Since the outline starts behind the top-left corner, the arc of that corner comes last and
  // leads back to the start.
  const auto& arc = std::get<ArcTo>(segments.back());
  EXPECT_NEAR(arc.radius, 4.995f, 1e-4f);
  EXPECT_NEAR(arc.centre.x, -10.0f + 4.995f, 1e-3f);
  EXPECT_NEAR(arc.centre.y, 5.0f - 4.995f, 1e-3f);
  // The top-left rounding turns clockwise on screen (y down): sweep flag 1.
  const std::string d = path_data(icon_of({rounded}));
  EXPECT_NE(d.find(" 0 0 1 "), std::string::npos) << d;
}

// Index 7 names no shape and is skipped without failing the export. The file name comes from the
// circle's name, trimmed, in lower case and with a hyphen for the space.
TEST(IconWriter, SavesTheSelectionIntoTheCategoryFolder) {
  TempFolder data("vl-writer");
  dr::Shape named = dr::testing::circle(0, 0, 5);
  named.name = "  Wall Clock ";
  Project project = project_of({dr::testing::rectangle(0, 0, 4, 2), named});
  const std::vector<std::size_t> selection{7, 1, 0};
  const auto saved = export_shapes_to_user_library_in(data.path(), project, selection, "user-shapes", std::nullopt,
                                                      std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(*saved, "wall-clock.svg");
  const std::string text = data.read("vector_library/user-shapes/wall-clock.svg");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);  // svg, two paths, end

  // A blank icon name counts as none, so the shape's name is used again; as that file now exists,
  // the new one gets the suffix -2 instead of replacing it.
  const auto again = export_shapes_to_user_library_in(data.path(), project, selection, "user-shapes",
                                                      std::string("  "), std::nullopt);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, "wall-clock-2.svg");
  // A given name wins over the shape's name and is cleaned in the same way. The category may also
  // be given in its readable form.
  const auto named_icon = export_shapes_to_user_library_in(data.path(), project, selection, "User Shapes",
                                                           std::string(" Logo "), std::nullopt);
  ASSERT_TRUE(named_icon.ok());
  EXPECT_EQ(*named_icon, "logo.svg");
}

// A name of spaces only is empty once trimmed, so the file name falls back to a fixed stem.
TEST(IconWriter, UnnamedShapesGiveTheStemShape) {
  TempFolder data("vl-writer-stem");
  dr::Shape unnamed = dr::testing::circle(0, 0, 5);
  unnamed.name = " ";
  Project project = project_of({unnamed});
  const std::vector<std::size_t> selection{0};
  const auto saved =
      export_shapes_to_user_library_in(data.path(), project, selection, "mine", std::nullopt, std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.message();
  EXPECT_EQ(*saved, "shape.svg");
}

// One raster image refuses the whole selection, even beside a usable circle. Indices past the end
// are skipped, so a selection of nothing else ends with the same message as a 3D model without
// outlines. A category without a usable character is refused too.
TEST(IconWriter, RefusalsWriteNothing) {
  TempFolder data("vl-writer-refuse");
  dr::RasterImage raster;
  raster.width = raster.height = 4;
  dr::Model3d model;
  Project project = project_of({dr::testing::circle(0, 0, 5), dr::Shape("pic", 0, raster), dr::Shape("m", 0, model)});
  struct Case {
    std::vector<std::size_t> selection;
    std::string category;
    std::string message;
  };
  const std::vector<Case> cases{
      {{}, "mine", "No shapes selected."},
      {{0, 1}, "mine", "Raster image shapes cannot be saved to the vector library."},
      {{2}, "mine", "Selected shapes have no exportable vector paths."},
      {{9, 10}, "mine", "Selected shapes have no exportable vector paths."},
      {{0}, "!!!", "Category name is required."},
  };
  for (const Case& c : cases) {
    const auto saved =
        export_shapes_to_user_library_in(data.path(), project, c.selection, c.category, std::nullopt, std::nullopt);
    EXPECT_EQ(saved.message(), c.message);
  }
  // One check after the loop covers all cases, because a folder created by an earlier one would
  // still be there.
  EXPECT_FALSE(std::filesystem::exists(data.path() / "vector_library"));
}

}  // namespace icon_writer_tests
}  // namespace app::vector_library::icon_export

namespace app::vector_library::icon_export {
namespace icon_writer_tests {

// The large-arc and sweep flags of every arc command of the path data.
std::vector<std::string> arc_flags_of(const std::string& d) {
  // In " A4.600,4.600 0 0 1 " the radii contain no space, so the first " 0 " after them is the
  // rotation. Skipping its three characters leaves "0 1", the large-arc and sweep flags.
  std::vector<std::string> out;
  for (std::size_t at = d.find(" A"); at != std::string::npos; at = d.find(" A", at + 2)) {
    // " A{r},{r} 0 {large} {sweep} ..."
    const std::size_t rotation = d.find(" 0 ", at + 2);
    out.push_back(d.substr(rotation + 3, 3));
  }
  return out;
}

// Each level halves the curve, so eight levels give at most 2 to the 8th = 256 points. A flat
// curve yields one point, its end, because the start is left to the caller.
TEST(IconWriter, CurvesFlattenUntilCloseToTheChordAtMostEightLevelsDeep) {
  struct Case {
    bool cubic;
    std::vector<PointF32> controls;  // p0, controls..., end
    std::size_t min_points;
    std::size_t max_points;
  };
  const std::vector<Case> cases{
      {false, {{0, 0}, {5, 0.1f}, {10, 0}}, 1, 1},      // nearly straight: just the end
      {false, {{0, 0}, {5, 20}, {10, 0}}, 4, 256},      // bent: split
      {true, {{0, 0}, {3, 0}, {7, 0}, {10, 0}}, 1, 1},  // straight cubic
      {true, {{0, 0}, {5, 20}, {10, 10}, {10, 0}}, 4, 256},
      {true, {{0, 0}, {1e6f, 1e6f}, {-1e6f, 1e6f}, {0, 0}}, 200, 256},  // huge: the depth limit holds
  };
  for (const Case& c : cases) {
    std::vector<PointF32> out;
    if (c.cubic) {
      flatten_cubic_recur(0, c.controls[0], c.controls[1], c.controls[2], c.controls[3], out);
    } else {
      flatten_quadratic_recur(0, c.controls[0], c.controls[1], c.controls[2], out);
    }
    EXPECT_GE(out.size(), c.min_points);
    EXPECT_LE(out.size(), c.max_points);
    // The end has to be hit exactly, as the next curve of a glyph continues from it.
    EXPECT_EQ(out.back(), c.controls.back());
  }
}

// A space has no contours and so gives no subpaths, which is not an error.
TEST(IconWriter, TextBecomesClosedGlyphOutlines) {
  dr::Text text;
  text.text = "O";
  text.font_type = core::fonts::default_text_font();
  text.font_size = 20.0f;
  const auto subpaths = shape_subpaths(dr::Shape("t", 0, text));
  ASSERT_EQ(subpaths.size(), 2u);  // outer and inner contour of the O
  for (const SvgSubpath& s : subpaths) {
    EXPECT_TRUE(s.closed);
    EXPECT_GE(s.points.size(), 8u);
  }
  text.text = " ";
  EXPECT_TRUE(shape_subpaths(dr::Shape("t", 0, text)).empty());
}

TEST(IconWriter, NotchesAndReliefsBulgeThroughTheirPoints) {
  struct Case {
    dr::FilletType type;
    bool internal;
    std::string flags;
  };
  // Corner 1 (top right) of a 20 × 10 rectangle with radius 1, seen on
  // screen (y down). A rounding, a T-bone notch down the right side or
  // along the top, and a dog-bone relief around the corner point all turn
  // clockwise (sweep 1); the reliefs are half circles, where the first
  // flag pair that draws them wins. An internal rounding is centred on the
  // corner point and turns the other way.
  for (const Case& c : {Case{dr::FilletType::TBoneExit, false, "0 1"}, Case{dr::FilletType::TBoneEntry, false, "0 1"},
                        Case{dr::FilletType::DogBone, false, "0 1"}, Case{dr::FilletType::Regular, false, "0 1"},
                        Case{dr::FilletType::Regular, true, "0 0"}}) {
    dr::Shape shape = dr::testing::rectangle(0.0f, 0.0f, 20.0f, 10.0f);
    auto& square = std::get<dr::Square>(shape.geometry);
    // Radius, fillet type and internal flag share one corner order, so index 1 has to be set in
    // all three to describe the same corner.
    square.corner_radius = {0.0f, 1.0f, 0.0f, 0.0f};
    square.fillet_type[1] = c.type;
    square.internal_corners[1] = c.internal;
    const std::string d = path_data(icon_of({shape}));
    // Comparing the whole list also proves that exactly one arc is written: the three corners with
    // radius 0 must add none.
    EXPECT_EQ(arc_flags_of(d), std::vector<std::string>{c.flags}) << static_cast<int>(c.type) << " " << d;
  }
}

}  // namespace icon_writer_tests
}  // namespace app::vector_library::icon_export
