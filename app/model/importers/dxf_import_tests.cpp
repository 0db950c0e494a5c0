/*
 * Checks the import from handwritten DXF text through to the shapes stored in a project, and the
 * bulge and spline helpers by themselves. Small builders make group pairs, lines and whole
 * drawings; run() reads such a text and appends its batch, so that a test can look at the
 * project's drawing. Most import tests walk a table of cases, each with a new project, so that
 * shape indices and group ids start afresh. The last tests read real files from a temporary
 * folder, and the reader is also fed in pieces, both being compared with a read of the whole text.
 */
#include "app/model/importers/dxf_import.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "app/model/importers/dxf_reader.hpp"
#include "app/model/importers/testing/import_fixtures.hpp"
#include "core/document/project/project.hpp"
#include "core/shape_geometry/outline.hpp"

namespace app::importers {
namespace dxf_import_tests {

using core::drawing::Arc;
using core::drawing::Circle;
using core::drawing::Ellipse;
using core::drawing::Point;
using core::drawing::Polyline;
using core::project_store::Project;

// DXF text from (code, value) pairs.
std::string groups(std::initializer_list<std::pair<int, std::string>> list) {
  // Each pair takes exactly two lines, code then value, so the line of a group can be counted by
  // hand. The expected messages about left-out entities depend on this.
  std::string out;
  for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
  return out;
}

// A drawing with the $INSUNITS code (none: no header) and the entities.
std::string dxf(std::optional<int> insunits, const std::string& entities) {
  // No header and a header with code 0 are different texts, and the unit cases try both.
  std::string out;
  if (insunits) {
    out += groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}, {70, std::to_string(*insunits)}, {0, "ENDSEC"}});
  }
  out += groups({{0, "SECTION"}, {2, "ENTITIES"}});
  out += entities;
  out += groups({{0, "ENDSEC"}, {0, "EOF"}});
  return out;
}

// `extra` goes in ahead of the coordinates, which lets a case add flags such as 67 or 60 to an
// otherwise ordinary line.
std::string line(double x0, double y0, double x1, double y1, const std::string& extra = "") {
  return groups({{0, "LINE"}, {8, "0"}}) + extra +
         groups({{10, std::to_string(x0)}, {20, std::to_string(y0)}, {11, std::to_string(x1)}, {21, std::to_string(y1)}});
}

// The text read as a file's bytes are, its shapes added: the number added.
core_types::Result<std::size_t> run(Project& project, const std::string& text) {
  core_types::Result<ImportBatch> batch = read_dxf_import_batch(project, text, "part");
  if (!batch.ok()) return batch.error();
  // The size is taken before appending, so the answer does not depend on what appending leaves in
  // the batch.
  const std::size_t count = batch->size();
  batch->append_to(project);
  return count;
}

// Both at() and std::get throw, so a missing shape or one of another kind fails the test rather
// than reading something wrong.
const Polyline& polyline(const Project& project, std::size_t index = 0) {
  return std::get<Polyline>(project.drawing().shapes().at(index).geometry);
}

// The same line of 10 drawing units is read under each code, and its end shows the scale. 10 mm
// are 10 / 25.4 = 0.3937 inches, 10 inches are 254 mm, and unknown code 99 takes 304.8 mm a unit
// and gives 3048.
TEST(ImportDxf, DrawingUnitsScaleToTheProjectUnit) {
  struct Case {
    const char* name;
    std::optional<int> insunits;
    core_types::units::Unit unit;
    float end_x;
  };
  const Case cases[] = {
      {"millimetres in mm", 4, core_types::units::Unit::Millimeter, 10.0f},
      {"millimetres in inches", 4, core_types::units::Unit::Inch, 0.39370078f},
      {"inches in mm", 1, core_types::units::Unit::Millimeter, 254.0f},
      {"inches in inches", 1, core_types::units::Unit::Inch, 10.0f},
      {"unitless in mm", 0, core_types::units::Unit::Millimeter, 10.0f},
      {"unitless in inches", 0, core_types::units::Unit::Inch, 10.0f},
      {"no header", std::nullopt, core_types::units::Unit::Inch, 10.0f},
      {"unknown code counts as feet", 99, core_types::units::Unit::Millimeter, 3048.0f},
  };
  for (const Case& c : cases) {
    Project project;
    // The unit has to be set before the import, as the scale is worked out from it while reading.
    project.unit = c.unit;
    const auto result = run(project, dxf(c.insunits, line(0, 0, 10, 0)));
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.message();
    const auto& points = polyline(project).points;
    ASSERT_EQ(points.size(), 2u) << c.name;
    EXPECT_FLOAT_EQ(points[1].x, c.end_x) << c.name;
    EXPECT_EQ(points[1].y, 0.0f) << c.name;
  }
  // Compared as a double and without tolerance, since the shapes, held in float, could not show a
  // slip in the later digits.
  EXPECT_EQ(dxf_unit_millimetres(23), 914.4018288036576);
}

// A DXF ARC runs counter-clockwise from its start angle (group 50) to its end
// angle (group 51), both read modulo a full turn; equal angles give a full
// circle. The outline drawn and cut from the imported shape must be that arc,
// not the rest of its circle.
TEST(ImportDxf, ArcsRunAnticlockwiseFromTheStartToTheEndAngle) {
  struct Case {
    const char* name;
    double cx, cy, r;
    double from, to;  // degrees, as written in the file
    double sweep;     // degrees the arc turns anticlockwise
  };
  // The sweeps are worked out by hand, not with the importer's formula. From 30 to 400, for
  // example, the end comes down to 40 and leaves 10 degrees; from 90 to 0 the end goes up to 360
  // and leaves 270.
  const Case cases[] = {
      {"first quadrant", 0, 0, 5, 0, 90, 90},
      {"second quadrant", 0, 0, 5, 90, 180, 90},
      {"third quadrant, centre off the origin", 2, -3, 5, 180, 270, 90},
      {"fourth quadrant", 0, 0, 5, 270, 360, 90},
      {"upper half", 0, 0, 5, 0, 180, 180},
      {"right half, through 0", 10, 10, 2, 270, 90, 180},
      {"20 degrees through 0", 0, 0, 5, 350, 10, 20},
      {"three quarters", 0, 0, 5, 90, 0, 270},
      {"negative start", 0, 0, 5, -90, 0, 90},
      {"both negative", 0, 0, 5, -180, -90, 90},
      {"both past a full turn", 0, 0, 5, 450, 540, 90},
      {"end past a full turn", 0, 0, 5, 30, 400, 10},
      {"equal angles", 0, 0, 5, 30, 30, 360},
  };
  constexpr double kDegree = std::numbers::pi / 180.0;
  for (const Case& c : cases) {
    Project project;
    const std::string entity =
        groups({{0, "ARC"}, {10, std::to_string(c.cx)}, {20, std::to_string(c.cy)}, {40, std::to_string(c.r)},
                {50, std::to_string(c.from)}, {51, std::to_string(c.to)}});
    ASSERT_TRUE(run(project, dxf(4, entity)).ok()) << c.name;
    // Code 4 in a new project leaves the scale at 1, so centre and radius can be compared with the
    // numbers written in the case.
    const core::drawing::Shape& shape = project.drawing().shapes().at(0);
    const Arc& arc = std::get<Arc>(shape.geometry);
    // The stored angles span the sweep itself, so that a cut of the shape
    // turns no further than the arc.
    EXPECT_NEAR(arc.end_angle - arc.start_angle, c.sweep * kDegree, 1e-5) << c.name;

    // Going through the outline tests how the rest of the program understands the stored angles
    // and direction flag, which the angles alone would not show.
    const auto outline = core::geometry::outline::shape_outline(shape);
    ASSERT_TRUE(outline.has_value()) << c.name;
    const std::vector<Point>& points = outline->points;
    // Three points are the least that give two steps, enough for a direction to be seen.
    ASSERT_GE(points.size(), 3u) << c.name;
    const auto at = [&](double degrees) {
      return Point{static_cast<float>(c.cx + c.r * std::cos(degrees * kDegree)),
                   static_cast<float>(c.cy + c.r * std::sin(degrees * kDegree))};
    };
    // The tolerance grows with the radius: 0.005 for a radius of 5, 0.002 for one of 2.
    const auto near = [&](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y) < 1e-3 * c.r; };
    // The angles go in as written, -90 or 450 included, because sine and cosine repeat with each
    // turn. The expected ends thus do not lean on the importer's own reduction.
    const Point first = at(c.from);
    const Point last = at(c.to);
    EXPECT_TRUE(near(points.front(), first)) << c.name << ": starts at " << points.front().x << ", " << points.front().y;
    EXPECT_TRUE(near(points.back(), last)) << c.name << ": ends at " << points.back().x << ", " << points.back().y;
    // Every step turns anticlockwise about the centre, and the steps add up
    // to the sweep.
    double turned = 0.0;
    // Counted rather than checked at each step, so that a wrong arc gives one failure and not one
    // for each of its points.
    std::size_t backward_steps = 0;
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
      const double ax = points[k].x - c.cx, ay = points[k].y - c.cy;
      const double bx = points[k + 1].x - c.cx, by = points[k + 1].y - c.cy;
      // The signed angle between two neighbouring radii, from their cross and dot products:
      // positive when the step turns anticlockwise. It is right as long as a single step stays
      // under half a turn.
      const double step = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
      // The negated test counts a NaN step and a step of 0 as backward too.
      if (!(step > 0.0)) ++backward_steps;
      turned += step;
    }
    EXPECT_EQ(backward_steps, 0u) << c.name;
    // For equal angles the first and last points coincide, so it is this sum that tells a full
    // circle from an arc of no length.
    EXPECT_NEAR(turned / kDegree, c.sweep, 0.01) << c.name;
  }
}

// Pins down which of the equivalent angle pairs is stored. 350° stays 6.10865 instead of becoming
// -10°, and the end is moved past the full turn, 370° or 6.45772.
TEST(ImportDxf, ArcAnglesKeepTheirValueWithinTheFirstTurn) {
  Project project;
  const std::string entity = groups({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "350"}, {51, "10"}});
  ASSERT_TRUE(run(project, dxf(4, entity)).ok());
  const Arc& wrap = std::get<Arc>(project.drawing().shapes().at(0).geometry);
  EXPECT_NEAR(wrap.start_angle, 6.10865, 1e-5);
  EXPECT_NEAR(wrap.end_angle, 6.45772, 1e-5);
}

TEST(ImportDxf, DegenerateAndUnsupportedEntitiesAddNothing) {
  struct Case {
    const char* name;
    std::string entity;
  };
  const Case cases[] = {
      {"circle of radius 0", groups({{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "0"}})},
      {"half ellipse", groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "0.5"}, {41, "0"},
                               {42, "3.14159265"}})},
      {"lwpolyline of one vertex", groups({{0, "LWPOLYLINE"}, {90, "1"}, {70, "0"}, {10, "1"}, {20, "1"}})},
      {"3D polyline", groups({{0, "POLYLINE"}, {66, "1"}, {70, "8"}, {0, "VERTEX"}, {10, "0"}, {20, "0"},
                              {0, "VERTEX"}, {10, "5"}, {20, "5"}, {0, "SEQEND"}})},
      {"paper space", line(0, 0, 1, 1, groups({{67, "1"}}))},
      {"invisible", line(0, 0, 1, 1, groups({{60, "1"}}))},
      {"tilted circle", groups({{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "3"}, {210, "1"}, {220, "0"}, {230, "0"}})},
      {"beyond float range once scaled", line(0, 0, 1e39, 0)},
      {"text and block reference", groups({{0, "TEXT"}, {10, "0"}, {20, "0"}, {1, "hello"}, {0, "INSERT"}, {2, "B"},
                                           {10, "0"}, {20, "0"}})},
  };
  for (const Case& c : cases) {
    Project project;
    // Remembered because a text that reads well takes a group id even when none of its entities
    // gives a shape.
    const std::uint32_t before = project.drawing().next_vector_group_id();
    const auto result = run(project, dxf(4, c.entity));
    ASSERT_FALSE(result.ok()) << c.name;
    // The exact match also shows that no reason was added: these entities are dropped silently,
    // unlike those holding an unreadable number.
    EXPECT_EQ(result.message(), kDxfNothingToImport) << c.name;
    EXPECT_EQ(project.drawing().next_vector_group_id(), before + 1) << c.name;
  }
}

TEST(ImportDxf, CirclesAndEllipsesFacingEitherWay) {
  Project project;
  const std::string entities =
      groups({{0, "CIRCLE"}, {10, "3"}, {20, "4"}, {40, "2"}, {210, "0"}, {220, "0"}, {230, "-1"}}) +
      groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "10"}, {40, "0.5"}, {41, "0"},
              {42, "6.283185307"}});
  const auto result = run(project, dxf(4, entities));
  ASSERT_TRUE(result.ok()) << result.message();
  EXPECT_EQ(*result, 2u);
  // The shapes are expected in the order of the entities in the text, so the circle is first.
  const auto& circle = std::get<Circle>(project.drawing().shapes()[0].geometry);
  EXPECT_EQ(circle.center_x, 3.0f);
  EXPECT_EQ(circle.radius, 2.0f);
  const auto& ellipse = std::get<Ellipse>(project.drawing().shapes()[1].geometry);
  EXPECT_FLOAT_EQ(ellipse.radius_x, 10.0f);
  EXPECT_FLOAT_EQ(ellipse.radius_y, 5.0f);
  EXPECT_FLOAT_EQ(ellipse.rotation, 90.0f);
  // The name given to the import ends up on the shapes, not just on the group.
  EXPECT_EQ(project.drawing().shapes()[1].name, "part");
}

TEST(ImportDxf, PolylinesCloseAndBulge) {
  Project project;
  const std::string closed_square = groups({{0, "LWPOLYLINE"}, {90, "4"}, {70, "1"}, {10, "0"}, {20, "0"}, {10, "10"},
                                            {20, "0"}, {10, "10"}, {20, "10"}, {10, "0"}, {20, "10"}});
  const std::string bulged =
      groups({{0, "LWPOLYLINE"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "0.5"}, {10, "10"}, {20, "0"}});
  const std::string old_style = groups({{0, "POLYLINE"}, {66, "1"}, {10, "100"}, {20, "0"}, {70, "0"}, {0, "VERTEX"},
                                        {10, "0"}, {20, "0"}, {0, "VERTEX"}, {10, "5"}, {20, "5"}, {0, "SEQEND"}});
  ASSERT_TRUE(run(project, dxf(4, closed_square + bulged + old_style)).ok());
  const auto& square = polyline(project, 0).points;
  // Four corners and the first one again, because bit 1 of group 70 closes the polyline.
  ASSERT_EQ(square.size(), 5u);
  // Exact equality holds because a straight segment returns the mapped vertex itself, and the same
  // vertex is mapped the same way both times.
  EXPECT_EQ(square.front(), square.back());
  EXPECT_EQ(polyline(project, 1).points.size(), 11u);  // the start and 10 arc points
  EXPECT_EQ(polyline(project, 2).points[0].x, 100.0f);  // the polyline's own position added
  // The second vertex is at 5, and the polyline's position of 100 is added to it as well.
  EXPECT_EQ(polyline(project, 2).points[1].x, 105.0f);
}

TEST(ImportDxf, TheWholeTextIsReadWhereverItsPartsLie) {
  // The entities are read one at a time, after a first pass for the units.
  const std::string units_header =
      groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}, {70, "1"}, {0, "ENDSEC"}});
  // Deliberately has no ENDSEC or EOF, so that each case can decide what follows, down to nothing
  // at all.
  const std::string entities = groups({{0, "SECTION"}, {2, "ENTITIES"}}) + line(0, 0, 10, 0);
  // The line in the block ends at 99, a value that no case expects, so a block read by mistake
  // would show as an extra shape.
  const std::string block = groups({{0, "SECTION"}, {2, "BLOCKS"}}) + line(0, 0, 99, 0) + groups({{0, "ENDSEC"}});
  const std::string vertices = groups({{0, "POLYLINE"}, {10, "0"}, {20, "0"}, {70, "0"}, {0, "VERTEX"}, {10, "0"},
                                       {20, "0"}, {0, "VERTEX"}, {10, "5"}, {20, "0"}, {0, "SEQEND"}});
  // Comes after the SEQEND of the polyline. If it were joined all the same, the polyline would end
  // at 7 instead of 5.
  const std::string stray_vertex = groups({{0, "VERTEX"}, {10, "7"}, {20, "0"}});
  struct Case {
    const char* name;
    std::string text;
    std::vector<float> last_x;  // of each polyline, in order
  };
  // In the first case the header follows the entities, and the line must still come out as 10
  // inches, 254 mm. That works because the outline pass looks through the whole text before
  // anything is converted.
  const Case cases[] = {
      {"units set after the entities", entities + groups({{0, "ENDSEC"}}) + units_header + groups({{0, "EOF"}}),
       {254.0f}},
      {"a block's entities are passed over", block + entities + groups({{0, "ENDSEC"}, {0, "EOF"}}), {10.0f}},
      {"vertices join their polyline, not one after its end",
       groups({{0, "SECTION"}, {2, "ENTITIES"}}) + vertices + stray_vertex + line(0, 0, 3, 0) +
           groups({{0, "ENDSEC"}, {0, "EOF"}}),
       {5.0f, 3.0f}},
      {"the last entity ends with the text", entities, {10.0f}},
  };
  for (const Case& c : cases) {
    Project project;
    const auto result = run(project, c.text);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.message();
    ASSERT_EQ(project.drawing().shapes().size(), c.last_x.size()) << c.name;
    for (std::size_t i = 0; i < c.last_x.size(); ++i) {
      EXPECT_FLOAT_EQ(polyline(project, i).points.back().x, c.last_x[i]) << c.name << " shape " << i;
    }
  }
}

// The entities of a text as kind and groups, one a line, read whole or a
// piece of `piece` bytes at a time; the reason when the reading failed.
std::string entities_of(const std::string& text, std::size_t piece, std::size_t fail_after = 0) {
  // Shared by both passes below, as the place reached in the text.
  std::size_t at = 0;
  const dxf_reader::TextPieces pieces = [&](std::string& buffer) -> core_types::Result<bool> {
    // A `fail_after` of 0 means that no failure is wanted; otherwise the first request at or past
    // that many bytes gets the error.
    if (fail_after > 0 && at >= fail_after) return core_types::make_error("the disk went away");
    // Past the last byte n is 0, nothing is appended, and the answer false tells the reader that
    // the text has ended.
    const std::size_t n = std::min(piece, text.size() - at);
    buffer.append(text, at, n);
    at += n;
    return n > 0;
  };
  std::string out;
  const auto take = [&](const dxf_reader::Entity& entity) {
    out += entity.kind;
    // Line numbers are written out too, so a piece boundary that made the reader miscount lines
    // would be noticed even if the values came out right.
    for (const dxf_reader::Group& g : entity.groups) out += " " + std::to_string(g.code) + "=" + g.value + "@" + std::to_string(g.line);
    out += " vertices " + std::to_string(entity.vertices.size()) + "\n";
  };
  const core_types::Status read =
      piece == 0 ? dxf_reader::for_each_dxf_entity(text, take) : dxf_reader::for_each_dxf_entity(pieces, take);
  // What was taken before the failure stays in front of the message, so the comparison also covers
  // the entities delivered up to that point.
  if (!read.ok()) return out + "failed: " + read.message();
  // The outline is a second pass over the same text and must start from its beginning, as the file
  // import does by opening the file again.
  at = 0;
  const auto outline = piece == 0 ? dxf_reader::outline_dxf_text(text) : dxf_reader::outline_dxf_text(pieces);
  if (!outline.ok()) return out + "outline failed: " + outline.message();
  // -1 stands for a text that sets no units, which keeps it apart from code 0.
  return out + "units " + std::to_string(outline->insunits.value_or(-1)) + " entities " + std::to_string(outline->entities);
}

// A file is read a piece at a time rather than whole: the pieces may end
// anywhere, in a line, a pair of lines, the byte order mark or the binary
// marker, and the entities come out as from the whole text.
TEST(DxfReader, TextInPiecesReadsAsTheWholeText) {
  const std::string plain = dxf(4, line(0, 0, 10, 0) + groups({{0, "POLYLINE"}, {70, "1"}, {0, "VERTEX"}, {10, "1"},
                                                                {20, "2"}, {0, "SEQEND"}}) + line(1, 2, 3, 4));
  // Puts the awkward things together: a byte order mark, CRLF line ends, padded codes, and a text
  // that stops after its last value with no line end or ENDSEC.
  const std::string crlf = "\xEF\xBB\xBF  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n1\r\n 11\r\n2";
  const std::string binary = std::string("AutoCAD Binary DXF\r\n\x1a") + std::string(8, '\0');
  // Has a letter where a group code belongs, so the failure message is compared between the two
  // ways of reading as well.
  const std::string bad_code = dxf(std::nullopt, line(0, 0, 1, 1) + "x\n5\n");
  for (const std::string& text : {plain, crlf, binary, bad_code}) {
    const std::string whole = entities_of(text, 0);
    // Pieces of one byte put a boundary at each possible place, while 1 << 20 is larger than these
    // texts and hands each over at once.
    for (const std::size_t piece : {1, 2, 3, 7, 64, 1 << 20}) {
      EXPECT_EQ(entities_of(text, piece), whole) << "pieces of " << piece << " in:\n" << text;
    }
  }
  // Equal results alone would also come from two reads that both found nothing, so the expected
  // contents are looked for here.
  EXPECT_NE(entities_of(plain, 0).find("LINE 8=0@"), std::string::npos);
  EXPECT_NE(entities_of(binary, 0).find("failed: binary DXF"), std::string::npos);
  // Pieces that stop coming end the reading with their reason.
  const std::string cut = entities_of(plain, 16, 64);
  // With pieces of 16 bytes the first four bring the place to 64, and the fifth request fails.
  EXPECT_NE(cut.find("failed: the disk went away"), std::string::npos) << cut;
}

TEST(ImportDxf, ShapesAreGatheredInRoomTheFileIsWorth) {
  // Room for every entity counted, made once: growing it on the way would
  // hold the shapes twice over for a moment.
  std::string many;
  // 70000 is enough for several progress intervals' worth of entities and makes a growing vector
  // reallocate many times, which the capacity below would give away.
  for (int i = 0; i < 70000; ++i) many += line(0, 0, 10, i);
  Project project;
  const std::string text = dxf(std::nullopt, many);
  auto batch = read_dxf_import_batch(project, text, "many");
  ASSERT_TRUE(batch.ok()) << batch.message();
  EXPECT_EQ(batch->size(), 70000u);
  // A vector that had grown on its own would hardly stop at exactly this capacity; the equality
  // shows that the room came from the outline's count.
  EXPECT_EQ(batch->shapes().capacity(), 70000u);

  // Entities that draw nothing are counted too, but get no more room than
  // shapes weighing ten times the file.
  std::string hidden;
  // Each of these takes just 12 bytes of text, so room for one shape per entity counted could be
  // out of proportion to the file.
  for (int i = 0; i < 70000; ++i) hidden += groups({{0, "LINE"}, {60, "1"}});
  const std::string sparse = dxf(std::nullopt, hidden + line(0, 0, 10, 0));
  batch = read_dxf_import_batch(project, sparse, "sparse");
  ASSERT_TRUE(batch.ok()) << batch.message();
  // Of 70001 entities counted, the one visible line is all that is stored.
  EXPECT_EQ(batch->size(), 1u);
  EXPECT_LE(batch->shapes().capacity() * sizeof(core::drawing::Shape), 10 * sparse.size());
}

// The bulge of 0.5 turns through about 106.3°, and in steps of at most 11.25° that is 9.45,
// rounded up to 10 points. The start is not among them.
TEST(BulgeArcSegmentPoints, StepsOfAtMostASixteenthTurn) {
  const auto points = bulge_arc_segment_points({0, 0}, {10, 0}, 0.5);
  ASSERT_EQ(points.size(), 10u);
  // The last point is calculated from the circle and not copied from the end, hence a tolerance
  // instead of equality.
  EXPECT_NEAR(points.back().x, 10.0f, 1e-5);
  EXPECT_NEAR(points.back().y, 0.0f, 1e-5);
  // A positive bulge runs anticlockwise: from (0,0) to (10,0) below the chord.
  EXPECT_LT(points[4].y, 0.0f);
  // A negative one runs clockwise, above the chord.
  const auto back = bulge_arc_segment_points({0, 0}, {10, 0}, -0.5);
  ASSERT_EQ(back.size(), 10u);
  // Index 4 is the fifth of ten steps, the middle of the arc: (5, 2.5) here and (5, -2.5) for the
  // positive bulge.
  EXPECT_GT(back[4].y, 0.0f);
  // 1e-13 lies below the limit of 1e-12 under which a segment counts as straight, so the end comes
  // back alone and unchanged.
  const std::vector<Point> straight = bulge_arc_segment_points({0, 0}, {10, 0}, 1e-13);
  ASSERT_EQ(straight.size(), 1u);
  EXPECT_EQ(straight[0], (Point{10, 0}));
  // Coinciding ends have no chord, whatever the bulge, and add no point to the polyline.
  EXPECT_TRUE(bulge_arc_segment_points({3, 3}, {3, 3}, 1.0).empty());
}

// A vertex far beyond float range becomes infinite once scaled; the arc
// towards or from it must not be worked out from it.
TEST(BulgeArcSegmentPoints, EndsOrBulgesThatAreNoNumberGiveNoArc) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    Point start;
    Point end;
    double bulge;
  } cases[] = {
      {{inf, 0}, {0, 0}, 0.5},  {{0, 0}, {0, -inf}, -0.5}, {{nan, 1}, {2, 3}, 1.0},
      {{0, 0}, {10, 0}, std::numeric_limits<double>::quiet_NaN()},
      {{0, 0}, {10, 0}, std::numeric_limits<double>::infinity()},
  };
  // The table has no end that is NaN, because the comparison with c.end below could not hold for
  // it: NaN is unequal to itself. An infinite end compares equal and can be used.
  for (const auto& c : cases) {
    const std::vector<Point> points = bulge_arc_segment_points(c.start, c.end, c.bulge);
    ASSERT_EQ(points.size(), 1u) << c.start.x << "," << c.start.y << " to " << c.end.x << "," << c.end.y;
    EXPECT_EQ(points[0], c.end);
  }
}

// 1e300 is a finite double, so the check for unreadable numbers lets it through; it is in float
// that it goes out of range. The bulges on both sides of that vertex send it through the arc code
// as a start and as an end.
TEST(ImportDxf, APolylineWithAVertexBeyondFloatRangeIsLeftOutAndTheRestKept) {
  Project project;
  const std::string huge = groups({{0, "LWPOLYLINE"}, {8, "0"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "0.5"},
                                   {10, "1e300"}, {20, "0"}, {42, "0.5"}, {10, "5"}, {20, "5"}});
  const std::string fine = groups({{0, "CIRCLE"}, {8, "0"}, {10, "1"}, {20, "1"}, {40, "2"}});
  ASSERT_TRUE(run(project, dxf(4, huge + fine)).ok());
  // The single shape left is the circle, so the bad polyline neither stopped the reading nor left
  // a part of itself behind.
  ASSERT_EQ(project.drawing().shapes().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Circle>(project.drawing().shapes()[0].geometry));
}

// A value that is no finite number must not be read as 0, which would move
// the entity (a triangle's corner to the origin, a circle's centre there):
// the entity is left out and named, and the rest of the file is kept.
TEST(ImportDxf, EntitiesWithAValueThatIsNoFiniteNumberAreLeftOutAndNamed) {
  struct Case {
    const char* name;
    std::string entity;  // starts on line 5 of the file: code 0 there, its kind on line 6
    std::string left_out;
  };
  const Case cases[] = {
      {"triangle corner NaN",
       groups({{0, "LWPOLYLINE"}, {70, "1"}, {10, "nan"}, {20, "0"}, {10, "10"}, {20, "0"}, {10, "5"}, {20, "8"}}),
       "A LWPOLYLINE was left out: its group 10 on line 10 is not a number."},
      {"circle centre infinite", groups({{0, "CIRCLE"}, {10, "inf"}, {20, "3"}, {40, "2"}}),
       "A CIRCLE was left out: its group 10 on line 8 is infinite."},
      {"circle radius beyond a double", groups({{0, "CIRCLE"}, {10, "4"}, {20, "3"}, {40, "1e400"}}),
       "A CIRCLE was left out: its group 40 on line 12 is too large to be read."},
      {"line end beyond a double, negative", groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "-1E+400"}}),
       "A LINE was left out: its group 21 on line 14 is too large to be read."},
      {"arc angle NaN", groups({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "NaN"}, {51, "90"}}),
       "An ARC was left out: its group 50 on line 14 is not a number."},
      {"arc normal infinite",
       groups({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "5"}, {50, "0"}, {51, "90"}, {230, "-infinity"}}),
       "An ARC was left out: its group 230 on line 18 is infinite."},
      {"ellipse ratio unreadable",
       groups({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "10"}, {21, "0"}, {40, "half"}, {41, "0"}, {42, "6.3"}}),
       "An ELLIPSE was left out: its group 40 on line 16 is not a number."},
      {"old-style polyline vertex",
       groups({{0, "POLYLINE"}, {66, "1"}, {70, "0"}, {0, "VERTEX"}, {10, "0"}, {20, "0"}, {0, "VERTEX"},
               {10, "5"}, {20, "1e999"}, {0, "SEQEND"}}),
       "A POLYLINE was left out: its group 20 on line 22 is too large to be read."},
      {"spline control point",
       groups({{0, "SPLINE"}, {70, "0"}, {71, "1"}, {10, "0"}, {20, "0"}, {10, "-nan"}, {20, "4"}}),
       "A SPLINE was left out: its group 10 on line 16 is not a number."},
  };
  // Follows each bad entity in the text, to show that the reading goes on after it.
  const std::string fine = groups({{0, "CIRCLE"}, {10, "1"}, {20, "1"}, {40, "2"}});
  for (const Case& c : cases) {
    Project project;
    // The batch is looked at directly, since run() gives back a count and not the messages about
    // what was left out.
    auto batch = read_dxf_import_batch(project, dxf(std::nullopt, c.entity + fine), "part");
    ASSERT_TRUE(batch.ok()) << c.name << ": " << batch.message();
    ASSERT_EQ(batch->size(), 1u) << c.name;
    // std::get_if gives null for another kind of shape, so the case name is reported instead of an
    // exception ending the test.
    const Circle* kept = std::get_if<Circle>(&batch->shapes()[0].geometry);
    ASSERT_NE(kept, nullptr) << c.name;
    // Two of the bad entities are circles too; the centre at 1 shows that the one kept is the good
    // one.
    EXPECT_EQ(kept->center_x, 1.0f) << c.name;
    EXPECT_EQ(batch->left_out(), std::vector<std::string>{c.left_out}) << c.name;

    // Alone, the entity leaves nothing to import, and the message says why.
    Project alone;
    const auto nothing = run(alone, dxf(std::nullopt, c.entity));
    ASSERT_FALSE(nothing.ok()) << c.name;
    // The reason follows the general message on a line of its own, the same wording as in
    // left_out().
    EXPECT_EQ(nothing.message(), std::string(kDxfNothingToImport) + "\n" + c.left_out) << c.name;
  }
}

// What is left out unread is not judged, and a number too small for a
// double is 0, as good as written.
TEST(ImportDxf, ValuesOnlyBadWhereTheyAreNotDrawnFromDoNotLeaveAnythingOut) {
  // Each entity avoids the check in its own way: groups 30 and 39 are not among those read for a
  // LINE, TEXT is a kind without any, and the circle is in paper space and turned away before its
  // numbers are examined.
  Project project;
  const std::string entities =
      groups({{0, "LINE"}, {30, "nan"}, {39, "inf"}, {10, "1e-400"}, {20, "0"}, {11, "10"}, {21, "-1e-999"}}) +
      groups({{0, "TEXT"}, {10, "nan"}, {20, "0"}, {1, "hello"}}) +
      groups({{0, "CIRCLE"}, {67, "1"}, {10, "nan"}, {20, "0"}, {40, "1"}});
  auto batch = read_dxf_import_batch(project, dxf(4, entities), "part");
  ASSERT_TRUE(batch.ok()) << batch.message();
  EXPECT_TRUE(batch->left_out().empty());
  ASSERT_EQ(batch->size(), 1u);
  const auto& points = std::get<Polyline>(batch->shapes()[0].geometry).points;
  ASSERT_EQ(points.size(), 2u);
  // Both 1e-400 and -1e-999 are too small for a double and are taken as 0 instead of being
  // reported.
  EXPECT_EQ(points[0], (Point{0, 0}));
  EXPECT_EQ(points[1], (Point{10, 0}));
}

std::string spline(std::vector<std::pair<int, std::string>> extra) {
  std::string out = groups({{0, "SPLINE"}});
  for (const auto& [code, value] : extra) out += groups({{code, value}});
  return out;
}

TEST(DxfSplineToPolyline, FitPointsControlPolygonOrSamples) {
  // Builds control points that zigzag between y 0 and 1, and knots that start with degree + 1
  // zeros and then count on: 8 knots of degree 3 are 0 0 0 0 4 5 6 7. `knots` is given separately
  // so that a case can make the count wrong.
  const auto control = [](int n, int knots, int degree, std::vector<std::pair<int, std::string>> more = {}) {
    std::vector<std::pair<int, std::string>> g{{70, "0"}, {71, std::to_string(degree)}};
    for (int i = 0; i < knots; ++i) g.push_back({40, std::to_string(i < degree + 1 ? 0 : i)});
    for (int i = 0; i < n; ++i) {
      g.push_back({10, std::to_string(i)});
      g.push_back({20, std::to_string(i % 2)});
    }
    for (auto& m : more) g.push_back(m);
    return g;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> groups;
    std::optional<std::size_t> points;
  };
  // Has neither knots nor control points, so the three points must come from the fit points alone.
  std::vector<std::pair<int, std::string>> fit{{70, "0"}, {11, "0"}, {21, "0"}, {11, "5"}, {21, "5"}, {11, "9"}, {21, "0"}};
  auto rational = control(4, 8, 3, {{41, "1"}, {41, "2"}, {41, "1"}, {41, "1"}});
  // Relies on control() putting group 70 first. Bit 4 marks the spline as rational; without it the
  // weights would not be looked at.
  rational[0] = {70, "4"};
  // The counts tell which way was taken: 24 samples for each control point, so 96 for 4; the cap
  // of 4096 in place of 4800 for 200; and the bare number of control points for the polygon. Five
  // points of degree 3 need 9 knots and have 7. The last case has the right number of knots but
  // too few points.
  const Case cases[] = {
      {"three fit points", fit, 3},
      {"cubic with 4 control points", control(4, 8, 3), 96},
      {"200 control points", control(200, 204, 3), 4096},
      {"rational with a weight of 2: control polygon", rational, 4},
      {"knot count wrong: control polygon", control(5, 7, 3), 5},
      {"one control point", control(1, 5, 3), std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<dxf_reader::Group> g;
    for (const auto& [code, value] : c.groups) g.push_back({code, value});
    const dxf_reader::Entity entity{"SPLINE", g, {}};
    const auto points = dxf_spline_to_polyline(entity, 1.0f);
    // Comparing optionals covers both a wrong count and a result that is there when none is
    // expected, or the reverse.
    EXPECT_EQ(points ? std::optional<std::size_t>(points->size()) : std::nullopt, c.points) << c.name;
  }
}

TEST(DxfSplineToPolyline, SamplesFollowTheCurveFromEndToEnd) {
  // A clamped quadratic spline through (0,0), (5,10), (10,0): its samples
  // start and end on the outer control points, and its middle is (5, 5).
  const dxf_reader::Entity entity{"SPLINE",
                                  {{70, "0"}, {71, "2"}, {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"},
                                   {40, "1"}, {10, "0"}, {20, "0"}, {10, "5"}, {20, "10"}, {10, "10"}, {20, "0"}},
                                  {}};
  // The scale of 2 doubles what the curve gives: the end comes to x 20 and the middle to y 10.
  const auto points = dxf_spline_to_polyline(entity, 2.0f);
  ASSERT_TRUE(points.has_value());
  // Three control points at 24 samples each.
  ASSERT_EQ(points->size(), 72u);
  EXPECT_NEAR(points->front().x, 0.0f, 1e-5);
  EXPECT_NEAR(points->back().x, 20.0f, 1e-5);
  EXPECT_NEAR(points->back().y, 0.0f, 1e-5);
  float top = 0.0f;
  for (const Point& p : *points) top = std::max(top, p.y);
  // With 72 samples none falls exactly on the middle of the curve. The nearest is at t = 35/71,
  // where y is about 9.998, so the tolerance has to allow for that gap.
  EXPECT_NEAR(top, 10.0f, 0.01f);
}

// A file larger than the pieces it is read in gives the shapes its text
// gives.
TEST(ImportDxfFile, AFileReadInPiecesGivesTheShapesOfItsText) {
  std::string many;
  // The coordinates vary from line to line, so that an entity lost, repeated or cut at a piece
  // boundary changes the result.
  for (int i = 0; i < 40000; ++i) many += line(i % 97, i % 89, 10 + i % 7, i);
  const std::string text = dxf(1, many);
  // Makes sure the text spans more than two pieces of a megabyte, without which the test would not
  // cross a boundary.
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  const testing::TempFolder folder("dxf");
  Project from_file;
  auto read = read_dxf_file_import_batch(from_file, folder.write("lines.dxf", text));
  ASSERT_TRUE(read.ok()) << read.message();
  Project from_text;
  // The name matches the file's without its extension, as the shapes carry their import name and
  // are compared whole.
  auto whole = read_dxf_import_batch(from_text, text, "lines");
  ASSERT_TRUE(whole.ok()) << whole.message();
  EXPECT_EQ(read->shapes(), whole->shapes());
  // The exact room shows that the file's size and entity count were at hand after the first pass,
  // before any shape was made.
  EXPECT_EQ(read->shapes().capacity(), 40000u);
}

TEST(ImportDxfFile, ReadFailuresAndBadTextChangeNothing) {
  const testing::TempFolder folder("dxf");
  Project project;
  const auto missing = read_dxf_file_import_batch(project, folder.path() / "none.dxf");
  ASSERT_FALSE(missing.ok());
  // rfind with position 0 looks for the text at the very start, so this asks whether the message
  // begins with the prefix.
  EXPECT_EQ(missing.message().rfind("DXF load error: ", 0), 0u);
  // 4096 bytes against a limit of 1024, so the size is refused whatever the contents are.
  const auto large = read_dxf_file_import_batch(project, folder.write("big.dxf", std::string(4096, '\n')), 1024);
  ASSERT_FALSE(large.ok());
  // The whole message is compared, which also shows that the prefix is there once and not twice.
  EXPECT_EQ(large.message(), "DXF load error: file is too large for a DXF drawing (more than 1 KiB)");
  // The first line is no group code, so the failure comes from the DXF reader and not from opening
  // the file.
  const auto text = read_dxf_file_import_batch(project, folder.write("words.dxf", "hello world\nagain\n"));
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.message().rfind("DXF load error: ", 0), 0u);
  // Still the first id: none of the three failures got as far as taking a vector group.
  EXPECT_EQ(project.drawing().next_vector_group_id(), 1u);

  auto good = read_dxf_file_import_batch(project, folder.write("bracket.dxf", dxf(4, line(0, 0, 1, 0))));
  ASSERT_TRUE(good.ok()) << good.message();
  good->append_to(project);
  // A file import takes its name from the file, here without the folder and the extension.
  EXPECT_EQ(project.drawing().shapes()[0].name, "bracket");
}

}  // namespace dxf_import_tests
}  // namespace app::importers
