// Polylines through their writer, the closed polyline cut through the
// geometry kernel's offset where the edge-by-edge offset breaks, and the
// outline baking and start choice that it uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/profile/common.hpp"
#include "core/gcode/output/writers.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core_types/units.hpp"

namespace core::gcode::output {
namespace polyline_writers_tests {

using core::drawing::FilletType;
using core::drawing::Shape;
using core::geometry::PointF32;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

// The 6 mm cutter puts an offset path 3 mm from the outline, the distance behind most expected
// coordinates below. The default depth of 2 in steps of 1 gives two levels; tests that want a
// single pass ask for depth 1 with step 5.
GCodeConfig config(ProfileType type, bool climb = false, float depth = 2, float step = 1) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = 6;
  c.tool_diameter = 6;
  c.finish_depth = depth;
  c.step_down = step;
  c.profile_type = type;
  c.climb = climb;
  return c;
}

using core::gcode::testing::lines_of;

// Splits the line at whitespace and reads the number after the first word that starts with the
// letter: 'Y' in "G0 X14.000 Y3.000" gives 3. A letter standing alone is passed over. Without such
// a word the result is empty, so callers that dereference it rely on the word being there.
std::optional<double> word(const std::string& line, char letter) {
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w.size() > 1 && w[0] == letter) return std::stod(w.substr(1));
  }
  return std::nullopt;
}

// rfind with position 0 can match nowhere but at the start of a line, so the same text further
// along a line, as in a comment, is not counted.
std::size_t count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// A 60 × 30 block pinched in the middle by two V notches to a neck 4 wide
// at x = 30, counter-clockwise.
std::vector<PointF32> dumbbell() {
  // The notch tips at y = 13 and y = 17 leave 4 between them, too little for the 6 mm cutter to
  // pass, while the blocks on either side are wide enough for an inside path.
  return {{0, 0},   {28, 0},  {30, 13}, {32, 0},  {60, 0}, {60, 30},
          {32, 30}, {30, 17}, {28, 30}, {0, 30},  {0, 0}};
}

// Counter-clockwise from the lower left corner, five points with the last equal to the first,
// which is how the writers recognise a closed outline. Dropping the last point makes it an open
// one.
std::vector<PointF32> square_points(float x0, float y0, float size) {
  return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
}

// A closed counter-clockwise star of `spikes` spikes reaching `outer`, the
// valleys at `inner`.
std::vector<PointF32> star(int spikes, float outer, float inner) {
  std::vector<PointF32> ring;
  for (int k = 0; k < 2 * spikes; ++k) {
    const double a = 3.14159265358979 * k / spikes;
    // Even points are tips and odd ones valleys, half a spike pitch apart: 40 spikes make 80
    // corners at 4.5° steps.
    const double radius = k % 2 == 0 ? outer : inner;
    ring.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
  }
  // The first point is copied, not computed again at a full turn, where the rounding of sine and
  // cosine could leave a small gap.
  ring.push_back(ring.front());
  return ring;
}

// A closed counter-clockwise circle of `count` points.
std::vector<PointF32> sampled_circle(int count, float radius) {
  std::vector<PointF32> ring;
  for (int k = 0; k < count; ++k) {
    const double a = 2.0 * 3.14159265358979 * k / count;
    ring.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a))});
  }
  ring.push_back(ring.front());
  return ring;
}

TEST(CompensatedPolyline, SpikesWhoseEdgeOffsetsMissTheirEdgesGoThroughTheKernel) {
  // Each spike's edge offset is a scaled copy of the star that neither
  // crosses itself nor turns back, yet lies wholly past its edge.
  struct Case {
    const char* name;
    std::vector<PointF32> points;
    ProfileType side;
  };
  // With 40 spikes from 24 to 30, half the angle at a tip is about 17°. Offsetting both edges
  // inward by 3 moves the tip 3 / sin 17.2°, about 10.1, down its axis, though the spike is just 6
  // high. The 100 spikes are narrower still.
  const Case cases[] = {
      {"40 spikes inside", star(40, 30, 24), ProfileType::Inside},
      {"40 spikes outside", star(40, 30, 24), ProfileType::Outside},
      {"100 spikes inside", star(100, 45, 36), ProfileType::Inside},
      {"100 spikes outside", star(100, 45, 36), ProfileType::Outside},
  };
  for (const Case& c : cases) {
    std::string out;
    // A true result means that the outline has been dealt with here: write_polyline then stops and
    // does not add the ordinary passes. The final false says that the points run
    // counter-clockwise.
    EXPECT_TRUE(
        common::write_closed_polyline_clipper_compensated_profile(out, config(c.side), c.points, {}, {}, false))
        << c.name;
    EXPECT_NE(out.find("G1 X"), std::string::npos) << c.name;
  }
}

TEST(CompensatedPolyline, NeckNarrowerThanTheToolSplitsTheCut) {
  std::string out;
  ASSERT_TRUE(common::write_closed_polyline_clipper_compensated_profile(out, config(ProfileType::Inside), dumbbell(),
                                                                        {}, {}, false));
  const auto lines = lines_of(out);
  // Two rings, one in each square, each cut at both levels; a retract
  // between them.
  std::vector<std::size_t> rapids;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("G0 X", 0) == 0) rapids.push_back(i);
  }
  // One rapid for each ring. An uncut neck leaves two separate areas, and the tool has to be
  // lifted from one to the other.
  ASSERT_EQ(rapids.size(), 2u) << out;
  // The lift to safe height must come directly before the second rapid, or the cutter would cross
  // the neck at cutting depth.
  EXPECT_EQ(lines[rapids[1] - 1], "G0 Z5.000");
  // Two rings with one plunge each make two per level.
  EXPECT_EQ(count_prefix(lines, "G1 Z-1.000"), 2u);
  EXPECT_EQ(count_prefix(lines, "G1 Z-2.000"), 2u);
  // Exactly one of the two comparisons may be true, so one ring starts left of the neck and one
  // right of it, in either order.
  EXPECT_NE(*word(lines[rapids[0]], 'X') < 30.0, *word(lines[rapids[1]], 'X') < 30.0);
  // No move passes the neck.
  for (const std::string& line : lines) {
    // An inside path keeps 3 away from the notch tips at x = 30, so no move may end between 29 and
    // 31.
    if (auto x = word(line, 'X')) { EXPECT_FALSE(*x > 29.0 && *x < 31.0) << line; }
  }
}

// A 4 mm square less 3 mm on each side leaves nothing to cut. The result is still true, so that
// the caller does not go on to the ordinary passes, and the comment is added after the text
// already in the output.
TEST(CompensatedPolyline, ToolTooLargeForTheWholeOutline) {
  std::string out = "keep\n";
  EXPECT_TRUE(common::write_closed_polyline_clipper_compensated_profile(out, config(ProfileType::Inside),
                                                                        square_points(0, 0, 4), {}, {}, false));
  EXPECT_EQ(out, "keep\n(Profile skipped \xE2\x80\x94 tool too large for narrow sections of this outline)\n");
}

TEST(CompensatedPolyline, DeclinedWhereTheEdgeOffsetIsSound) {
  struct Case {
    const char* name;
    std::vector<PointF32> points;
    ProfileType side;
  };
  // These outlines are left to the ordinary passes. The tight one among them is the circle of
  // radius 3.05, whose inside path still has a radius of 0.05. The stars have the same 40 spikes
  // as above but are 1 high instead of 6, so their edges survive the offset.
  const Case cases[] = {
      {"a wide square inside", square_points(0, 0, 50), ProfileType::Inside},
      {"a square outside", square_points(0, 0, 10), ProfileType::Outside},
      {"a triangle, even too small", {{0, 0}, {2, 0}, {1, 1}, {0, 0}}, ProfileType::Inside},
      {"shallow spikes inside, offset along every edge", star(40, 30, 29), ProfileType::Inside},
      {"shallow spikes outside", star(40, 30, 29), ProfileType::Outside},
      {"a finely sampled circle barely wider than the tool, inside", sampled_circle(360, 3.05f), ProfileType::Inside},
      {"a finely sampled circle outside", sampled_circle(360, 20), ProfileType::Outside},
      {"on the line", dumbbell(), ProfileType::OnLine},
      {"a pocket", dumbbell(), ProfileType::Pocket},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_FALSE(common::write_closed_polyline_clipper_compensated_profile(out, config(c.side), c.points, {}, {}, false))
        << c.name;
    // Declining must leave the output untouched, because the caller then writes the whole profile
    // itself and any leftover text would end up in front of it.
    EXPECT_EQ(out, "") << c.name;
  }
}

TEST(CompensatedPolyline, MidEdgeStartLiesOnTheRingNearTheAnchor) {
  // Depth 1 with step 5 is a single level, so the expected rapid cannot come up again for a second
  // one.
  GCodeConfig c = config(ProfileType::Inside, false, 1, 5);
  c.start_point_index = 0;
  c.start_point_mid_edge = true;
  std::string out;
  ASSERT_TRUE(common::write_closed_polyline_clipper_compensated_profile(out, c, dumbbell(), {}, {}, false));
  // The anchor is the middle of the first edge, (14, 0); the left ring runs
  // 3 inside that edge and starts right above it.
  std::size_t found = 0;
  // The comparison adds 1 or 0. The whole line is compared, so the safe height and the three
  // decimals are checked along with the position.
  for (const std::string& line : lines_of(out)) found += line == "G0 X14.000 Y3.000 Z5.000";
  EXPECT_EQ(found, 1u) << out;
}

TEST(BakeFillets, RoundsSampledAndSmallRadiiLeftSharp) {
  const std::vector<PointF32> square = square_points(0, 0, 50);
  // A radius of 0.0001 is too small to be worth an arc: the ring comes back unchanged, without
  // even an extra point.
  EXPECT_EQ(common::bake_fillets_to_contour(square, {{0, 1e-4f}}, {}, 1.0f), square);
  // The last argument scales the size limits to the drawing's unit; write_polyline passes inches
  // per millimetre there for an inch drawing and 1 for a metric one.
  const auto baked = common::bake_fillets_to_contour(square, {{0, 5.0f}}, {}, 1.0f);
  // Corner 0 becomes 10 points (9 steps of 10°) about (5, 5); the others stay.
  ASSERT_EQ(baked.size(), 10u + 3u + 1u);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(std::hypot(baked[i].x - 5.0f, baked[i].y - 5.0f), 5.0f, 1e-4f) << i;
  }
  // Corner 0 is both the first and the last point of the ring. Once it is rounded, the closing
  // point has to repeat the first point of the arc; the drawn corner (0, 0) there would bring the
  // sharp corner back.
  EXPECT_EQ(baked.back(), baked.front());
  // The arc takes up indices 0 to 9, so the next untouched corner, (50, 0), follows at 10.
  EXPECT_EQ(baked[10], (PointF32{50, 0}));
}

TEST(BakeFillets, ArcSamplingFollowsTheDirection) {
  std::vector<PointF32> cw;
  // The same two end points, (1, 0) and (0, 1) on the unit circle, are joined both ways, and the
  // flag alone picks the long or the short arc. At 10° a step the long one has 27 steps and 28
  // points, both ends included.
  common::sample_arc_dir_into(cw, true, 0, 0, 1, 0, 0, 1, 1);
  EXPECT_EQ(cw.size(), 28u);  // 270° clockwise
  // The first clockwise step from (1, 0) goes below the axis, to y = -sin 10°. The count alone
  // would not show on which side the arc runs.
  EXPECT_NEAR(cw[1].y, -std::sin(0.17453294f), 1e-5f);
  std::vector<PointF32> ccw;
  common::sample_arc_dir_into(ccw, false, 0, 0, 1, 0, 0, 1, 1);
  // Counter-clockwise it is a quarter turn: 9 steps, 10 points, ending on the given end point.
  EXPECT_EQ(ccw.size(), 10u);
  EXPECT_NEAR(ccw.back().x, 0.0f, 1e-5f);
  EXPECT_NEAR(ccw.back().y, 1.0f, 1e-5f);
}

TEST(LoopStart, NearestVertexOrExactPointOnTheRing) {
  const std::vector<PointF32> ring = square_points(0, 0, 10);
  // Without a mid-edge start an existing corner is chosen and the ring stays as it is. From (9, 8)
  // the corner (10, 10) is nearest, at a squared distance of 1 + 4 = 5.
  auto [same, index] = common::loop_start_on_offset_contour(ring, false, {9, 8});
  EXPECT_EQ(same, ring);
  EXPECT_EQ(index, 2u);
  // With a mid-edge start the anchor is projected onto the ring. (12, 4) falls on the right edge
  // at (10, 4), which goes in between corners 1 and 2, so the five points become six and the new
  // one has index 2.
  auto [inserted, at] = common::loop_start_on_offset_contour(ring, true, {12, 4});
  ASSERT_EQ(inserted.size(), 6u);
  EXPECT_EQ(at, 2u);
  EXPECT_EQ(inserted[2], (PointF32{10, 4}));
  EXPECT_EQ(inserted.back(), inserted.front());
  // The nearest point to (10.5, 10.5) is the corner (10, 10) itself. Inserting it would make a
  // zero-length edge, so the existing corner is used.
  auto [kept, vertex] = common::loop_start_on_offset_contour(ring, true, {10.5f, 10.5f});
  EXPECT_EQ(kept, ring);
  EXPECT_EQ(vertex, 2u);
}

Shape polyline(std::vector<PointF32> points) {
  core::drawing::Polyline p;
  p.points = std::move(points);
  return Shape("P", 0, p);
}

TEST(PolylineWriter, ClosedAndOpenSquareOnTheLine) {
  GCodeConfig c = config(ProfileType::OnLine);
  auto lines = lines_of(cnc_output::generate_cnc_output_for_shape(polyline(square_points(0, 0, 20)), c).text);
  // A closed outline ends where it began, so the tool plunges to the second level on the spot: one
  // rapid in all, but two plunges.
  EXPECT_EQ(count_prefix(lines, "G0 "), 1u);
  EXPECT_EQ(lines[0].substr(0, 3), "G0 ");
  // This first rapid carries the safe height in the same line as X and Y, unlike the open path
  // below, which lifts in a line of its own.
  EXPECT_NE(word(lines[0], 'Z'), std::nullopt);
  EXPECT_EQ(count_prefix(lines, "G1 Z"), 2u);

  std::vector<PointF32> open = square_points(0, 0, 20);
  // Without its closing point the square is three sides of four points, and each level has to go
  // back to the start above the work.
  open.pop_back();
  c = config(ProfileType::OnLine);
  lines = lines_of(cnc_output::generate_cnc_output_for_shape(polyline(open), c).text);
  // Per level: retract, rapid to the start, entry, contour; two identical
  // retracts between levels.
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "G0 Z5.000");
  EXPECT_EQ(lines[1].substr(0, 4), "G0 X");
  EXPECT_EQ(lines[2], "G1 Z-1.000 F300");
  std::size_t pair = 0;
  // One level ends with a retract and the next begins with one. Two levels have a single boundary,
  // hence one pair.
  for (std::size_t i = 1; i < lines.size(); ++i) pair += lines[i] == "G0 Z5.000" && lines[i - 1] == "G0 Z5.000";
  EXPECT_EQ(pair, 1u);
}

// A bowtie is cut as the area of its two lobes; a start set on it keeps its
// place as on any outline: each ring starts at its corner nearest the
// chosen corner, or exactly at its nearest point for a mid-edge start.
TEST(PolylineWriter, CrossingOutlineStartsNearTheChosenStart) {
  // The diagonals cross at (20, 15), which leaves a lobe on the left and one on the right. Edge 1,
  // from (40, 30) to (40, 0), is the outer side of the right lobe.
  const std::vector<PointF32> bowtie{{0, 0}, {40, 30}, {40, 0}, {0, 30}, {0, 0}};
  struct Case {
    const char* name;
    ProfileType side;
    std::uint64_t start;
    bool mid_edge;
    PointF32 near;    // the first rapid lies this far from it...
    double distance;  // ...within 0.01, or is exactly this point when 0
  };
  // The outside path is rounded at a corner, so it passes 3 from the drawn point. At (0, 0), where
  // the edges meet at about 53°, a sharp offset corner would lie 6.7 away and fail. The middle of
  // the right edge is (40, 15), so the path beside it starts at x = 43 outside and x = 37 inside.
  const Case cases[] = {
      {"outside from the first corner", ProfileType::Outside, 0, false, {0, 0}, 3.0},
      {"outside from the second corner", ProfileType::Outside, 1, false, {40, 30}, 3.0},
      {"outside from the third corner", ProfileType::Outside, 2, false, {40, 0}, 3.0},
      {"outside from the fourth corner", ProfileType::Outside, 3, false, {0, 30}, 3.0},
      {"outside from the middle of the right edge", ProfileType::Outside, 1, true, {43, 15}, 0.0},
      {"inside from the middle of the right edge", ProfileType::Inside, 1, true, {37, 15}, 0.0},
  };
  for (const Case& c : cases) {
    core::drawing::Polyline p;
    p.points = bowtie;
    p.start_point_index = c.start;
    p.start_point_mid_edge = c.mid_edge;
    GCodeConfig cut = config(c.side, false, 1, 5);
    const std::string body = cnc_output::generate_cnc_output_for_shape(Shape("B", 0, p), cut).text;
    // Makes sure that the outline went down the crossing branch, since the position checks that
    // follow are meant for that one.
    ASSERT_NE(body.find("(Outline crosses itself"), std::string::npos) << c.name;
    std::vector<std::string> rapids;
    for (const std::string& line : lines_of(body)) {
      if (line.starts_with("G0 X")) rapids.push_back(line);
    }
    ASSERT_FALSE(rapids.empty()) << c.name << "\n" << body;
    // A distance of 0 marks the mid-edge cases. The rapid is looked for among all of them, because
    // the ring beside the chosen edge need not be the first one cut. The expected line is built
    // from whole numbers, which the cases supply.
    if (c.distance == 0.0) {
      // The ring along the edge starts at the point right beside its middle.
      const std::size_t at = static_cast<std::size_t>(std::count(
          rapids.begin(), rapids.end(), "G0 X" + std::to_string(static_cast<int>(c.near.x)) + ".000 Y" +
                                            std::to_string(static_cast<int>(c.near.y)) + ".000 Z5.000"));
      EXPECT_EQ(at, 1u) << c.name << "\n" << body;
    } else {
      const double dx = *word(rapids.front(), 'X') - c.near.x;
      const double dy = *word(rapids.front(), 'Y') - c.near.y;
      EXPECT_NEAR(std::hypot(dx, dy), c.distance, 0.01) << c.name << "\n" << body;
    }
  }
}

// The same outline as in the direct test of the kernel offset, now through the whole writer: two
// rapids show that the split cut was used.
TEST(PolylineWriter, NeckedOutlineGoesThroughTheKernel) {
  GCodeConfig c = config(ProfileType::Inside);
  const auto lines = lines_of(cnc_output::generate_cnc_output_for_shape(polyline(dumbbell()), c).text);
  EXPECT_EQ(count_prefix(lines, "G0 X"), 2u);
}

TEST(SquareWriterMidEdge, StartsHalfWayAlongTheTopAndCloses) {
  for (bool climb : {false, true}) {
    for (ProfileType side : {ProfileType::Outside, ProfileType::Inside, ProfileType::OnLine}) {
      core::drawing::Square sq;
      sq.center_x = 50;
      sq.center_y = 25;
      sq.width = 100;
      sq.height = 50;
      sq.start_point_mid_edge = true;
      GCodeConfig c = config(side, climb, 1, 5);
      const std::string body = cnc_output::generate_cnc_output_for_shape(Shape("R", 0, sq), c).text;
      const auto lines = lines_of(body);
      // The square spans y from 0 to 50, so its top edge is at 50, moved by the 3 mm tool radius
      // to 53 outside or 47 inside.
      const double top = side == ProfileType::Outside ? 53 : side == ProfileType::Inside ? 47 : 50;
      EXPECT_EQ(*word(lines[0], 'X'), 50.0) << body;
      EXPECT_EQ(*word(lines[0], 'Y'), top) << body;
      // The last line must come back to the middle of the top edge. Ending at a corner would leave
      // half of that edge uncut.
      EXPECT_EQ(*word(lines.back(), 'X'), 50.0) << body;
      EXPECT_EQ(*word(lines.back(), 'Y'), top) << body;
    }
  }
}

}  // namespace polyline_writers_tests
}  // namespace core::gcode::output

namespace core::gcode::output {
namespace polyline_writers_tests {

// The top vertex is at (10, 50), 30 above the centre. The start index is stored as given, so a
// test can ask for one beyond the last vertex.
Shape regular_polygon(std::uint64_t sides, std::uint64_t start = 0, bool mid_edge = false) {
  core::drawing::Polygon p;
  p.center_x = 10;
  p.center_y = 20;
  p.radius = 30;
  p.sides = sides;
  p.start_point_index = start;
  p.start_point_mid_edge = mid_edge;
  return Shape("G", 0, p);
}

TEST(PolygonWriter, StartVertexAndClosedPasses) {
  for (bool climb : {false, true}) {
    for (ProfileType side : {ProfileType::OnLine, ProfileType::Inside, ProfileType::Outside}) {
      for (std::uint64_t start : {0u, 2u, 9u}) {
        GCodeConfig c = config(side, climb);
        // With rounded corners an outside path would have no point at the offset vertex, and the
        // radius expected below would not apply.
        c.sharp_corners = true;
        const std::string body = cnc_output::generate_cnc_output_for_shape(regular_polygon(6, start), c).text;
        const auto lines = lines_of(body);
        ASSERT_GE(lines.size(), 3u) << body;
        // Sharp corners: the start is the start vertex at the cut radius
        // (corner offset by D/2 / cos 30°), index 9 clamped to vertex 5.
        const double r = side == ProfileType::OnLine ? 30.0 : 30.0 + (side == ProfileType::Outside ? 1 : -1) * 3.0 / std::cos(0.5235988);
        // Starts at 90° and goes back 60° per vertex, clockwise. The corner moves by 3 / cos 30°,
        // about 3.464, so it is expected at a radius of 33.464 outside and 26.536 inside.
        const double angle = 1.5707963 - static_cast<double>(std::min<std::uint64_t>(start, 5)) * 1.0471976;
        EXPECT_NEAR(*word(lines[0], 'X'), 10 + r * std::cos(angle), 2e-3) << body;
        EXPECT_NEAR(*word(lines[0], 'Y'), 20 + r * std::sin(angle), 2e-3) << body;
        EXPECT_EQ(count_prefix(lines, "G0 "), 1u);
        // Keeps the last X and the last Y seen, as a line may carry one without the other. What
        // remains after the loop is where the tool ends, and this has to be the start again.
        double x = 0, y = 0;
        for (const std::string& line : lines) {
          if (auto v = word(line, 'X')) x = *v;
          if (auto v = word(line, 'Y')) y = *v;
        }
        EXPECT_NEAR(x, *word(lines[0], 'X'), 1.5e-3);
        EXPECT_NEAR(y, *word(lines[0], 'Y'), 1.5e-3);
      }
    }
  }
}

TEST(PolygonWriter, RefusalsWriteNoMotion) {
  GCodeConfig c = config(ProfileType::OnLine);
  EXPECT_EQ(cnc_output::generate_cnc_output_for_shape(regular_polygon(2), c).text,
            "(Error: Polygon must have at least 3 sides)\n");
  Shape small = regular_polygon(6);
  // At radius 2 the flat sides of the hexagon are 2 × cos 30°, about 1.73, from the centre. That
  // is less than the tool radius of 3, so no inside path exists.
  std::get<core::drawing::Polygon>(small.geometry).radius = 2;
  c = config(ProfileType::Inside);
  const std::string body = cnc_output::generate_cnc_output_for_shape(small, c).text;
  EXPECT_EQ(body.rfind("(Profile skipped", 0), 0u) << body;
  // Looks for the bare letter anywhere in the text, so a rapid or a plunge written around the
  // comment would be found too.
  EXPECT_EQ(body.find("G"), std::string::npos) << body;
}

TEST(PolygonWriter, MidEdgeStartsHalfWayAlongTheFirstEdge) {
  GCodeConfig c = config(ProfileType::OnLine);
  const auto lines = lines_of(cnc_output::generate_cnc_output_for_shape(regular_polygon(4, 0, true), c).text);
  // Vertex 0 at the top (10, 50), vertex 1 to the right (40, 20).
  EXPECT_NEAR(*word(lines[0], 'X'), 25.0, 1e-3);
  EXPECT_NEAR(*word(lines[0], 'Y'), 35.0, 1e-3);
}

TEST(PolygonWriter, PocketWritesItsComment) {
  GCodeConfig c = config(ProfileType::Pocket);
  // The comment has to be the very first line, ahead of anything that the pocket body writes.
  EXPECT_EQ(lines_of(cnc_output::generate_cnc_output_for_shape(regular_polygon(5), c).text)[0],
            "(Polygon pocket \xE2\x80\x94 Clipper2)");
}

}  // namespace polyline_writers_tests
}  // namespace core::gcode::output
