// Text toolpaths of the embedded Open Sans: comment lines, pockets of the
// letters, inside, outside and on-line cuts, merged outside cuts, the turn
// of every written ring and the clearance of the tool from the letters.

#include "core/gcode/output/text_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/gcode/output/writers.hpp"
#include "core/gcode/profile/text_support.hpp"
#include "core/gcode/text/testing/program_lines.hpp"
#include "core/geometry/convert.hpp"
#include "core/geometry/precision.hpp"
#include "core_types/units.hpp"

namespace core::gcode::profile::text_profile {
namespace text_profile_tests {

using core::drawing::Shape;
using core::geometry::PointF64;
using gcode::GCodeConfig;
using tool_compensation::ProfileType;

Shape text_shape(std::string text, float size = 20, std::string name = "T") {
  core::drawing::Text t;
  t.text = std::move(text);
  t.font_type = core::fonts::OpenSansRegular{};
  t.font_size = size;
  t.line_height = 1.2f;
  return Shape(std::move(name), 0, t);
}

core::drawing::Text& text_of(Shape& shape) { return std::get<core::drawing::Text>(shape.geometry); }

GCodeConfig config(ProfileType side, float cutter, bool climb = true) {
  GCodeConfig c;
  c.unit = core_types::units::Unit::Millimeter;
  c.decimals = 3;
  c.feed_rate = 1000;
  c.feed_rate_x2 = 2000;
  c.plunge_rate = 300;
  c.safe_z = 5;
  c.cutter_diameter = cutter;
  c.tool_diameter = cutter;
  c.finish_depth = 1;
  c.step_down = 1;
  c.step_over = 0.4f * cutter;
  c.profile_type = side;
  c.climb = climb;
  c.pocket_inner_clearing = true;
  return c;
}

// The body made at the millimetre precision, as the text writer runs it.
std::string body(const Shape& shape, const GCodeConfig& c) {
  return core::geometry::with_clipper_unit_precision(c.unit,
                                                     [&] { return generate_text_gcode_in_clipper_units(shape, c); });
}

using core::gcode::testing::lines_of;

bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

std::optional<double> word(const std::string& line, char letter) {
  std::istringstream in(line);
  std::string w;
  while (in >> w) {
    if (w.size() > 1 && w[0] == letter) return std::stod(w.substr(1));
  }
  return std::nullopt;
}

// Every line one comment with balanced parentheses, or one motion
// statement; the body ends with a line feed.
void expect_clean_lines(const std::string& text, const std::string& label) {
  ASSERT_FALSE(text.empty()) << label;
  EXPECT_EQ(text.back(), '\n') << label;
  for (const std::string& line : lines_of(text)) {
    if (starts_with(line, "(")) {
      int depth = 0;
      bool ok = true;
      for (std::size_t i = 0; i < line.size(); ++i) {
        depth += line[i] == '(' ? 1 : line[i] == ')' ? -1 : 0;
        if (depth < 0 || (depth == 0 && i + 1 != line.size())) ok = false;
      }
      EXPECT_TRUE(ok && depth == 0) << label << ": " << line;
      continue;
    }
    std::istringstream in(line);
    std::string g;
    in >> g;
    EXPECT_TRUE(g == "G0" || g == "G1" || g == "G2" || g == "G3") << label << ": " << line;
    std::string w;
    while (in >> w) {
      EXPECT_TRUE(w.size() > 1 && std::string_view("XYZIJF").find(w[0]) != std::string_view::npos)
          << label << ": " << line;
    }
  }
}

// One written ring: the comment before it and the plane points it visits,
// from the rapid to its start up to the next rapid.
struct WrittenRing {
  std::string comment;
  std::vector<PointF64> points;
};

std::vector<WrittenRing> written_rings(const std::string& text) {
  std::vector<WrittenRing> rings;
  std::string comment;
  std::optional<WrittenRing> open;
  for (const std::string& line : lines_of(text)) {
    if (starts_with(line, "(")) {
      comment = line;
      continue;
    }
    const bool rapid = starts_with(line, "G0 ");
    const auto x = word(line, 'X'), y = word(line, 'Y');
    if (rapid && x && y) {
      if (open) rings.push_back(std::move(*open));
      open = WrittenRing{comment, {{*x, *y}}};
    } else if (!rapid && open && x && y) {
      open->points.push_back({*x, *y});
    }
  }
  if (open) rings.push_back(std::move(*open));
  return rings;
}

double signed_area(const std::vector<PointF64>& points) {
  double a = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const PointF64& p = points[i];
    const PointF64& q = points[(i + 1) % points.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

std::size_t first_line_starting(const std::vector<std::string>& lines, std::string_view prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (starts_with(lines[i], prefix)) return i;
  }
  return lines.size();
}

bool has_motion(const std::string& text) {
  for (const std::string& l : lines_of(text)) {
    if (starts_with(l, "G")) return true;
  }
  return false;
}

// --- the first comment -----------------------------------------------------------

TEST(TextFirstComment, NamesAndTextsCleanedAndCut) {
  std::string twenty_one_e, twenty_e;
  for (int i = 0; i < 21; ++i) twenty_one_e += "\xC3\xA9";
  for (int i = 0; i < 20; ++i) twenty_e += "\xC3\xA9";
  struct Case {
    std::string name, text, line;
  } cases[] = {
      {"Sign (front)", "Hi", "(Text: 'Sign [front]' - \"Hi\")"},
      {"x)\nG0 Z-50\n(", "A", "(Text: 'x] G0 Z-50 [' - \"A\")"},
      {"T", "AB\nCD", "(Text: 'T' - \"AB CD\")"},
      {"T", "ABCDEFGHIJKLMNOPQRST", "(Text: 'T' - \"ABCDEFGHIJKLMNOPQRST\")"},
      {"T", "ABCDEFGHIJKLMNOPQRSTUVWXY", "(Text: 'T' - \"ABCDEFGHIJKLMNOPQRST...\")"},
      {"T", "(a)\x7F" "b\xC2\x85", "(Text: 'T' - \"[a] b \")"},
      {"T", twenty_one_e, "(Text: 'T' - \"" + twenty_e + "...\")"},
  };
  for (const Case& c : cases) {
    const std::string b = body(text_shape(c.text, 20, c.name), config(ProfileType::Inside, 1));
    EXPECT_EQ(lines_of(b).front(), c.line) << c.text;
    expect_clean_lines(b, c.text);
  }
}

TEST(TextFirstComment, FollowsTheWritersNameLine) {
  GCodeConfig c = config(ProfileType::Outside, 1);
  const std::string b =
      cnc_output::generate_cnc_output_for_shape(text_shape("A", 20, "x)\nG0 Z-50\n("), c).text;
  EXPECT_TRUE(starts_with(b, "(Text ctx.shape: x] G0 Z-50 [)\n(Text: 'x] G0 Z-50 [' - \"A\")\n")) << b;
  expect_clean_lines(b, "writer");
}

TEST(TextProfile, ShapeOfAnotherKindGivesNothing) {
  core::drawing::Circle circle;
  circle.radius = 5;
  EXPECT_EQ(body(Shape("C", 0, circle), config(ProfileType::Inside, 1)), "");
}

TEST(TextProfile, EmptyOrBlankTextWritesOnlyItsComments) {
  EXPECT_EQ(body(text_shape(""), config(ProfileType::Inside, 1)),
            "(Text: 'T' - \"\")\n(Empty text - no toolpath)\n");
  EXPECT_EQ(body(text_shape("   "), config(ProfileType::Pocket, 1)),
            "(Text: 'T' - \"   \")\n(Text produced no paths)\n");
}

// --- pockets --------------------------------------------------------------------

TEST(TextPocket, EveryFillPolygonBehindItsCommentWithTheTextPocketSettings) {
  struct Case {
    std::string units;
    bool zigzag;
    double multiplier;
    float allowance;
  } cases[] = {
      {"mm", false, 100.0, 0.05f},
      {"mm", true, 100.0, 0.0f},
      {"in", false, 2539.9999618530273, 0.0019685039f},
      {"in", true, 2539.9999618530273, 0.0f},
  };
  for (const Case& c : cases) {
    GCodeConfig cfg = config(ProfileType::Pocket, 1);
    cfg.unit = core::gcode::gcode::unit_of_text(c.units);
    cfg.zigzag = c.zigzag;
    cfg.pocket_finishing_allowance = 0.3f;
    struct Seen {
      double multiplier;
      GCodeConfig config;
      std::size_t holes;
    };
    std::vector<Seen> seen;
    const TextPocketWriter recorder = [&seen](double m, const GCodeConfig& pc, const PolygonF64& polygon) {
      seen.push_back({m, pc, polygon.holes.size()});
      return "(pocket " + std::to_string(seen.size() - 1) + ")\n";
    };
    const std::string b = generate_text_gcode_in_clipper_units(text_shape("IO"), cfg, recorder);
    const std::string label = c.units + (c.zigzag ? " zigzag" : " offset");
    EXPECT_EQ(b,
              "(Text: 'T' - \"IO\")\n(Text fill 0 - Pocket)\n(pocket 0)\n(Text fill 1 - Pocket)\n(pocket 1)\n")
        << label;
    ASSERT_EQ(seen.size(), 2u) << label;
    EXPECT_EQ(seen[0].holes, 0u) << label;  // I
    EXPECT_EQ(seen[1].holes, 1u) << label;  // O
    for (const Seen& s : seen) {
      EXPECT_EQ(s.multiplier, c.multiplier) << label;
      EXPECT_EQ(s.config.pocket_finishing_allowance, c.allowance) << label;
      EXPECT_FALSE(s.config.pocket_inner_clearing) << label;
      EXPECT_EQ(s.config.zigzag, c.zigzag) << label;
    }
  }
}

TEST(TextPocket, PocketCodeWritesMotionBehindEachFillComment) {
  GCodeConfig c = config(ProfileType::Pocket, 1);
  c.is_pocket = true;
  c.pocket_area_clear = true;
  const std::string b = body(text_shape("IO"), c);
  expect_clean_lines(b, "pocket");
  const std::vector<std::string> lines = lines_of(b);
  const std::size_t fill0 = first_line_starting(lines, "(Text fill 0 - Pocket)");
  const std::size_t fill1 = first_line_starting(lines, "(Text fill 1 - Pocket)");
  ASSERT_LT(fill0, fill1);
  ASSERT_LT(fill1, lines.size());
  EXPECT_TRUE(has_motion(b));
  // Motion between the two comments and after the second.
  bool between = false, after = false;
  for (std::size_t i = fill0 + 1; i < lines.size(); ++i) {
    if (!starts_with(lines[i], "G")) continue;
    (i < fill1 ? between : after) = true;
  }
  EXPECT_TRUE(between && after);
}

// --- inside, outside and on-line cuts -------------------------------------------

TEST(TextInside, LetterAOuterThenCounterEachRingRetracted) {
  const std::string b = body(text_shape("A", 20), config(ProfileType::Inside, 1));
  expect_clean_lines(b, "A");
  const std::vector<std::string> lines = lines_of(b);
  std::vector<std::string> comments;
  for (const std::string& l : lines) {
    if (starts_with(l, "(Character")) comments.push_back(l);
  }
  ASSERT_EQ(comments.size(), 2u) << b;
  EXPECT_TRUE(ends_with(comments[0], "- Level 0 - Offset -0.500)")) << comments[0];
  EXPECT_TRUE(ends_with(comments[1], "- Level 1 - Offset 0.500)")) << comments[1];
  // Each ring's passes end with the retract, just before the next comment
  // and at the end of the body.
  const std::size_t second = first_line_starting(lines, comments[1]);
  EXPECT_EQ(lines[second - 1], "G0 Z5.000");
  EXPECT_EQ(lines.back(), "G0 Z5.000");
  EXPECT_EQ(written_rings(b).size(), 2u);
}

TEST(TextInside, ToolTooLargeForTheLetterIsSkipped) {
  const std::string b = body(text_shape("A", 10), config(ProfileType::Inside, 20));
  EXPECT_EQ(b, "(Text: 'T' - \"A\")\n(Character 0 - Skipped: tool too large to fit inside)\n");
}

TEST(TextProfile, CutterOfNoWidthCutsEveryContourOnItsLine) {
  for (ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
    const std::string b = body(text_shape("A", 20), config(side, 0));
    expect_clean_lines(b, "cutter 0");
    std::vector<std::string> comments;
    for (const std::string& l : lines_of(b)) {
      if (starts_with(l, "(Character")) comments.push_back(l);
    }
    ASSERT_EQ(comments.size(), 2u) << b;
    EXPECT_TRUE(starts_with(comments[0], "(Character 0 - Contour ")) << comments[0];
    EXPECT_TRUE(ends_with(comments[0], " - Level 0 - OnLine)")) << comments[0];
    EXPECT_TRUE(ends_with(comments[1], " - Level 1 - OnLine)")) << comments[1];
    EXPECT_EQ(written_rings(b).size(), 2u);
  }
}

TEST(TextOnLine, EveryContourOfEveryLetterButTheBlank) {
  const std::string b = body(text_shape("A B", 20), config(ProfileType::OnLine, 1));
  expect_clean_lines(b, "on-line");
  std::size_t letter0 = 0, letter1 = 0, letter2 = 0;
  for (const std::string& l : lines_of(b)) {
    if (!starts_with(l, "(Character")) continue;
    EXPECT_TRUE(ends_with(l, " - OnLine)")) << l;
    letter0 += starts_with(l, "(Character 0 - Contour ");
    letter1 += starts_with(l, "(Character 1 - ");
    letter2 += starts_with(l, "(Character 2 - Contour ");
  }
  EXPECT_EQ(letter0, 2u);  // A and its counter
  EXPECT_EQ(letter1, 0u);
  EXPECT_EQ(letter2, 3u);  // B and its two counters
  EXPECT_EQ(written_rings(b).size(), 5u);
}

TEST(TextOutside, LettersThatWouldRunIntoEachOtherAreCutOnce) {
  Shape close_letters = text_shape("oo", 10);
  text_of(close_letters).letter_spacing = 0;
  const std::string merged = body(close_letters, config(ProfileType::Outside, 6));
  expect_clean_lines(merged, "merged");
  const std::vector<std::string> lines = lines_of(merged);
  std::size_t merged_comments = 0;
  for (const std::string& l : lines) {
    merged_comments += starts_with(l, "(Characters 0-1 merged - Contour ");
    EXPECT_FALSE(starts_with(l, "(Character 0 ")) << l;
    EXPECT_FALSE(starts_with(l, "(Character 1 ")) << l;
  }
  EXPECT_GE(merged_comments, 1u);
  EXPECT_TRUE(starts_with(lines[1], "(Characters 0-1 merged - Contour 0 - ")) << lines[1];

  Shape apart = text_shape("oo", 10);
  text_of(apart).letter_spacing = 40;
  const std::string separate = body(apart, config(ProfileType::Outside, 6));
  expect_clean_lines(separate, "apart");
  EXPECT_EQ(separate.find("merged"), std::string::npos);
  const std::vector<std::string> apart_lines = lines_of(separate);
  const std::size_t first0 = first_line_starting(apart_lines, "(Character 0 - Contour ");
  const std::size_t first1 = first_line_starting(apart_lines, "(Character 1 - Contour ");
  EXPECT_LT(first0, first1);
  EXPECT_LT(first1, apart_lines.size());
}

// --- directions -------------------------------------------------------------------

// The level of the ring from its comment, and whether it is a hole ring of
// an offset ("Split segment").
std::size_t level_of(const std::string& comment) {
  const std::size_t at = comment.find(" - Level ");
  if (at == std::string::npos) return comment.find("- Contour 0 -") != std::string::npos ? 0 : 1;
  return std::stoul(comment.substr(at + 9));
}

TEST(TextDirections, RingsTurnByLevelSideAndMillingForEveryFaceTurn) {
  // Counter-clockwise is +1. For climb milling; conventional reverses all.
  struct Case {
    ProfileType side;
    int level0, level1;
  } cases[] = {
      {ProfileType::Inside, +1, -1},
      {ProfileType::Outside, -1, +1},
      {ProfileType::OnLine, -1, +1},
  };
  for (const Case& c : cases) {
    for (bool climb : {true, false}) {
      for (float scale_x : {1.0f, -1.0f}) {
        Shape o = text_shape("O", 20);
        text_of(o).scale_x = scale_x;
        const std::string b = body(o, config(c.side, 1, climb));
        const std::vector<WrittenRing> rings = written_rings(b);
        const std::string label = std::to_string(static_cast<int>(c.side)) + (climb ? " climb" : " conventional") +
                                  " scale_x " + std::to_string(scale_x);
        ASSERT_EQ(rings.size(), 2u) << label << "\n" << b;
        for (const WrittenRing& ring : rings) {
          const std::size_t level = c.side == ProfileType::OnLine ? (&ring == &rings[0] ? 0 : 1) : level_of(ring.comment);
          int want = level == 0 ? c.level0 : c.level1;
          if (!climb) want = -want;
          const double area = signed_area(ring.points);
          EXPECT_EQ(area > 0 ? 1 : -1, want) << label << " " << ring.comment;
        }
      }
    }
  }
}

TEST(TextDirections, IslandsInCountersKeepTheMillingDirection) {
  // An outline, its counter, an island in the counter and the island's own
  // counter, each given in the turn that does not match its level.
  const auto square = [](double lo, double hi, bool clockwise) {
    RingF64 r{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
    if (clockwise) std::reverse(r.begin(), r.end());
    return r;
  };
  const std::vector<TextContour> contours{
      {0, PolygonF64{square(0, 40, false), {}}},
      {1, PolygonF64{square(4, 36, true), {}}},
      {2, PolygonF64{square(10, 30, false), {}}},
      {3, PolygonF64{square(15, 25, true), {}}},
  };
  const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
  ASSERT_EQ(nesting[3].depth, 3u);
  // Counter-clockwise +1, climb milling, levels 0 to 3.
  struct Case {
    ProfileType side;
    int turns[4];
  } cases[] = {
      {ProfileType::Inside, {+1, -1, +1, -1}},
      {ProfileType::Outside, {-1, +1, -1, +1}},
  };
  for (const Case& c : cases) {
    for (bool climb : {true, false}) {
      std::string out;
      core::geometry::with_clipper_unit_precision("mm", [&] {
        generate_nested_text_gcode(0.5, contours, nesting, config(c.side, 1, climb), 7, out);
      });
      const std::vector<WrittenRing> rings = written_rings(out);
      ASSERT_EQ(rings.size(), 4u) << out;
      for (std::size_t level = 0; level < 4; ++level) {
        EXPECT_EQ(rings[level].comment,
                  "(Character 7 - Contour " + std::to_string(level) + " - Level " + std::to_string(level) +
                      " - Offset " + ((level % 2 == 0) == (c.side == ProfileType::Inside) ? "-0.500)" : "0.500)"));
        const int want = climb ? c.turns[level] : -c.turns[level];
        EXPECT_EQ(signed_area(rings[level].points) > 0 ? 1 : -1, want)
            << (climb ? "climb " : "conventional ") << rings[level].comment;
      }
    }
  }
}

TEST(TextCutterRings, InnermostFirstWithAlternatingOffsetAndTurn) {
  // An outline with a counter and an island, as one set of rings.
  const auto path = [](std::int64_t lo, std::int64_t hi) {
    return core::geometry::ClipperPolygon{
        core::geometry::ClipperPath{{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, true}};
  };
  const ClipperPolygons set{path(0, 4000), path(400, 3600), path(1000, 3000)};
  for (bool climb : {true, false}) {
    for (ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
      std::string out;
      core::geometry::with_clipper_unit_precision(
          "mm", [&] { write_text_cutter_rings(set, "Label", config(side, 2, climb), out, 1.0); });
      expect_clean_lines(out, "rings");
      const std::vector<WrittenRing> rings = written_rings(out);
      ASSERT_EQ(rings.size(), 3u) << out;
      EXPECT_EQ(rings[0].comment, "(Label - Contour 0 - Level 2 - Offset 1.000)");
      EXPECT_EQ(rings[1].comment, "(Label - Contour 1 - Level 1 - Offset -1.000)");
      EXPECT_EQ(rings[2].comment, "(Label - Contour 2 - Level 0 - Offset 1.000)");
      // Even levels bound material inside: counter-clockwise for inside
      // climb cuts, clockwise for outside climb cuts; odd levels the other way.
      const int even = (side == ProfileType::Inside) == climb ? +1 : -1;
      EXPECT_EQ(signed_area(rings[0].points) > 0 ? 1 : -1, even);
      EXPECT_EQ(signed_area(rings[1].points) > 0 ? 1 : -1, -even);
      EXPECT_EQ(signed_area(rings[2].points) > 0 ? 1 : -1, even);
      EXPECT_EQ(lines_of(out).back(), "G0 Z5.000");
    }
  }
}

TEST(TextOutside, SingleLetterIsMergedOnlyWhenGrowingJoinsItsParts) {
  const auto square = [](double lo, double hi) {
    return PolygonF64{RingF64{{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}}, {}};
  };
  const auto box = [](double x0, double y0, double x1, double y1) {
    return PolygonF64{RingF64{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}};
  };
  TextGlyphRecord with_island{3, {{0, square(0, 10)}, {1, square(2, 8)}, {2, square(4, 6)}}, {}};
  with_island.nesting = compute_text_contour_nesting(with_island.contours);
  TextGlyphRecord counter_only{3, {{0, square(0, 10)}, {1, square(2, 8)}}, {}};
  counter_only.nesting = compute_text_contour_nesting(counter_only.contours);
  // A stem with a dot 1 apart, as in an "i".
  TextGlyphRecord dotted{3, {{0, box(0, 0, 2, 10)}, {1, box(0, 11, 2, 13)}}, {}};
  dotted.nesting = compute_text_contour_nesting(dotted.contours);
  // Two outlines laid over each other, as the ring of an "Å" over its "A".
  TextGlyphRecord overlaid{3, {{0, square(0, 10)}, {1, square(8, 14)}}, {}};
  overlaid.nesting = compute_text_contour_nesting(overlaid.contours);
  struct Case {
    const TextGlyphRecord* record;
    double r;
    bool merged;
  } cases[] = {
      {&with_island, 0.5, false},   // the island stays apart from the stroke
      {&with_island, 1.5, true},    // the grown island fills what is left of the counter
      {&counter_only, 3.5, false},  // the counter closes, but there is no island
      {&with_island, 0.0, false},   // no cutter width, no clusters
      {&dotted, 0.4, false},        // the grown dot stays clear of the grown stem
      {&dotted, 0.6, true},         // the dot's cut would run into the stem
      {&overlaid, 0.1, true},       // each outline's cut would run through the other
  };
  for (const Case& c : cases) {
    const std::vector<MergedOutsideCluster> clusters = core::geometry::with_clipper_unit_precision(
        "mm", [&] { return merged_outside_clusters(c.r, std::span<const TextGlyphRecord>(c.record, 1)); });
    ASSERT_EQ(clusters.size(), c.merged ? 1u : 0u) << c.r;
    if (c.merged) {
      EXPECT_EQ(clusters[0].members, std::vector<std::size_t>{0});
    }
  }
}

// --- clearance from the letters ----------------------------------------------------

// The letters of a text shape as the font fills them, flattened finer than
// any program does, with the edges a cut must keep clear of: each outline as
// drawn, or the rings of each letter's solid.
struct Letters {
  std::vector<Segment> edges;
  std::vector<std::vector<RingF64>> solids;

  bool contain(const PointF64& p) const {
    for (const auto& rings : solids) {
      std::size_t crossings = 0;
      for (const RingF64& ring : rings) {
        crossings += core::geometry::point_position_in_ring(p, ring) == core::geometry::RingPosition::Inside;
      }
      if (crossings % 2 == 1) return true;
    }
    return false;
  }
};

enum class EdgesOf { Outlines, Solids };

Letters letters_of(const Shape& shape, EdgesOf edges_of) {
  Letters out;
  const auto add_edges = [&out](const RingF64& ring) {
    for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
      out.edges.push_back({ring[i].x, ring[i].y, ring[i + 1].x, ring[i + 1].y});
    }
  };
  core::geometry::with_clipper_unit_precision("mm", [&] {
    for (const auto& contours : text_world_glyph_contours(shape, 0.001f, ContourFilter::Fill)) {
      if (contours.empty()) continue;
      out.solids.push_back(clipper_rings(character_solid(contours, compute_text_contour_nesting(contours))));
      if (edges_of == EdgesOf::Solids) {
        for (const RingF64& ring : out.solids.back()) add_edges(ring);
      } else {
        for (const TextContour& c : contours) add_edges(c.polygon.exterior);
      }
    }
  });
  return out;
}

// Counts the body's cutting moves and those on the wrong side of the letters
// or nearer an edge than `clearance`, reporting the first few.
std::pair<std::size_t, std::size_t> cuts_and_faults(const std::string& body, const Letters& letters, bool inside,
                                                    double clearance, const std::string& label) {
  std::size_t checked = 0, failures = 0;
  PointF64 at;
  for (const std::string& line : lines_of(body)) {
    if (!starts_with(line, "G")) continue;
    if (auto x = word(line, 'X')) at.x = *x;
    if (auto y = word(line, 'Y')) at.y = *y;
    if (!starts_with(line, "G1")) continue;
    ++checked;
    const bool near = point_near_segments(at.x, at.y, letters.edges, clearance);
    if (letters.contain(at) != inside || near) {
      if (++failures <= 5) ADD_FAILURE() << label << ": " << line << (near ? " too near an edge" : " wrong side");
    }
  }
  return {checked, failures};
}

TEST(TextClearance, InsideCutsStayInTheLettersAndOutsideCutsOutOfThem) {
  for (float size : {10.0f, 40.0f}) {
    const Shape shape = text_shape("Quarn 8&@", size);
    const Letters letters = letters_of(shape, EdgesOf::Outlines);
    ASSERT_EQ(letters.solids.size(), 8u);
    for (float cutter : {0.5f, 1.0f, 3.0f}) {
      const double r = cutter / 2.0;
      for (ProfileType side : {ProfileType::Inside, ProfileType::Outside}) {
        const std::string b = body(shape, config(side, cutter));
        const std::string label = "size " + std::to_string(size) + " cutter " + std::to_string(cutter) +
                                  (side == ProfileType::Inside ? " inside" : " outside");
        expect_clean_lines(b, label);
        const auto [checked, failures] = cuts_and_faults(b, letters, side == ProfileType::Inside, r - 0.03, label);
        // Strokes of 10 mm letters are narrower than a 3 mm cutter.
        const bool all_skipped = side == ProfileType::Inside && size == 10.0f && cutter == 3.0f;
        if (all_skipped) {
          EXPECT_EQ(checked, 0u) << b;
        } else {
          EXPECT_GT(checked, 100u) << label;
        }
        EXPECT_EQ(failures, 0u) << label;
      }
    }
  }
}

TEST(TextClearance, OutsideCutsKeepClearOfEveryOutlineOfALetter) {
  // Letters of two or more outlines: a dot near its stem, a ring laid over
  // its letter, a cedilla touching its stroke. The cut must stay a cutter
  // radius from the letter's solid, not from each outline on its own.
  struct Case {
    std::string text;
    float size, cutter;
  } cases[] = {{"ij!", 20, 3}, {"ij!", 20, 6}, {"\xC3\x85", 40, 2}, {"\xC3\xA7", 40, 2}};
  for (const Case& c : cases) {
    const Shape shape = text_shape(c.text, c.size);
    const Letters letters = letters_of(shape, EdgesOf::Solids);
    const std::string label = c.text + " size " + std::to_string(c.size) + " cutter " + std::to_string(c.cutter);
    const std::string b = body(shape, config(ProfileType::Outside, c.cutter));
    const auto [checked, failures] = cuts_and_faults(b, letters, false, c.cutter / 2.0 - 0.03, label);
    EXPECT_GT(checked, 50u) << label;
    EXPECT_EQ(failures, 0u) << label;
  }
}

TEST(TextInside, EveryPieceOfAnOutlineThatFallsApartIsCut) {
  // Where a stroke narrows below the cutter the inside offset of the
  // outline falls apart into pieces (the stems of "u" at size 10 with a
  // 1 mm cutter); the tool must visit each of them. Letters without
  // counters, so that every piece is a place the tool can reach.
  struct Case {
    float size, cutter;
  } cases[] = {{10, 1}, {5, 0.5f}};
  for (const Case& c : cases) {
    const Shape shape = text_shape("urnsx", c.size);
    const std::string b = body(shape, config(ProfileType::Inside, c.cutter));
    std::vector<PointF64> visited;
    for (const WrittenRing& ring : written_rings(b)) visited.insert(visited.end(), ring.points.begin(), ring.points.end());
    std::size_t split_outlines = 0;
    // On the fine grid the program's offsets run on.
    core::geometry::with_clipper_unit_precision("mm", [&] { core::geometry::with_fine_clipper_grid([&] {
      const float tolerance = std::min(std::max(c.cutter / 60.0f, 0.001f), 0.002f);
      for (const auto& contours : text_world_glyph_contours(shape, tolerance, ContourFilter::Fill)) {
        if (contours.empty()) continue;
        const std::vector<ContourNesting> nesting = compute_text_contour_nesting(contours);
        for (std::size_t i = 0; i < contours.size(); ++i) {
          if (nesting[i].depth != 0) continue;
          const std::vector<PolygonF64> pieces =
              core::geometry::boolean::clipper_boolean_result_to_geo(core::geometry::clipper_inflate(
                  core::geometry::polygon_to_clipper_polygons(contours[i].polygon), core::geometry::JoinType::Round,
                  core::geometry::EndType::Polygon, -c.cutter / 2.0, 2.0, c.cutter / 20000.0));
          split_outlines += pieces.size() > 1;
          for (const PolygonF64& piece : pieces) {
            double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
            for (const PointF64& p : piece.exterior) {
              lo_x = std::min(lo_x, p.x), lo_y = std::min(lo_y, p.y);
              hi_x = std::max(hi_x, p.x), hi_y = std::max(hi_y, p.y);
            }
            const bool reached = std::any_of(visited.begin(), visited.end(), [&](const PointF64& p) {
              return p.x >= lo_x - 0.01 && p.x <= hi_x + 0.01 && p.y >= lo_y - 0.01 && p.y <= hi_y + 0.01;
            });
            EXPECT_TRUE(reached) << "size " << c.size << " piece near " << lo_x << ", " << lo_y;
          }
        }
      }
    }); });
    EXPECT_GT(split_outlines, 0u) << "size " << c.size;
  }
}

TEST(TextCrossingOutline, LetterIsCutAsTheAreaTheFontFills) {
  // A glyph of one contour whose two lobes cross (a bowtie 20 wide, 10
  // high, crossing at 10, 5), so one lobe winds each way. The font fills
  // both lobes; each is wide enough for the 2 mm cutter.
  const RingF64 drawn{{0, 0}, {20, 10}, {20, 0}, {0, 10}, {0, 0}};
  const double r = 1.0;
  std::vector<Segment> edges;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
    edges.push_back({drawn[i].x, drawn[i].y, drawn[i + 1].x, drawn[i + 1].y});
  }
  const auto filled = [](const PointF64& p) {
    const PolygonF64 left{RingF64{{0, 0}, {10, 5}, {0, 10}, {0, 0}}, {}};
    const PolygonF64 right{RingF64{{10, 5}, {20, 0}, {20, 10}, {10, 5}}, {}};
    return core::geometry::point_in_filled_area(p, left) || core::geometry::point_in_filled_area(p, right);
  };
  const auto glyphs = [&drawn] { return std::vector<std::vector<TextContour>>{{{0, PolygonF64{drawn, {}}}}}; };
  enum class Route { Cut, Pocket };
  struct Case {
    ProfileType side;
    Route route;
    bool zigzag;
    bool in_letter;  // the cutter centre keeps inside the letter, else outside it
  } cases[] = {
      {ProfileType::Outside, Route::Cut, false, false},
      {ProfileType::Inside, Route::Cut, false, true},
      {ProfileType::Pocket, Route::Pocket, true, true},
      {ProfileType::Pocket, Route::Pocket, false, true},
  };
  for (const Case& c : cases) {
    GCodeConfig cfg = config(c.side, 2.0f);
    cfg.zigzag = c.zigzag;
    if (c.route == Route::Pocket) {
      // As the text writer hands its fill polygons to the pocket code.
      cfg.is_pocket = true;
      cfg.pocket_area_clear = true;
      cfg.pocket_inner_clearing = false;
      cfg.pocket_finishing_allowance = c.zigzag ? 0.0f : 0.05f;
    }
    std::string b;
    core::geometry::with_clipper_unit_precision(cfg.unit, [&] {
      if (c.route == Route::Cut) {
        write_glyph_cuts(glyphs(), cfg, b);
        return;
      }
      for (const PolygonF64& polygon : glyph_fill_polygons(glyphs().front())) {
        b += default_text_pocket(core::geometry::kMillimeterClipperMultiplier, cfg, polygon);
      }
    });
    const std::string label = std::string(c.route == Route::Cut ? "cut " : "pocket ") +
                              (c.side == ProfileType::Outside ? "outside" : "inside") +
                              (c.zigzag ? " zigzag" : "");
    if (c.route == Route::Cut) {
      EXPECT_NE(b.find("(Character 0 - Outline crosses itself: cut as the area it encloses)"), std::string::npos)
          << label;
    }
    // Every cutting move's end keeps a cutter radius from the outline on
    // the right side of it, and the cut goes round (outside) or into
    // (inside) both lobes.
    std::size_t failures = 0;
    bool left_lobe = false, right_lobe = false;
    PointF64 at;
    for (const std::string& line : lines_of(b)) {
      if (!starts_with(line, "G")) continue;
      if (auto x = word(line, 'X')) at.x = *x;
      if (auto y = word(line, 'Y')) at.y = *y;
      if (!starts_with(line, "G1")) continue;
      if (filled(at) != c.in_letter || point_near_segments(at.x, at.y, edges, r - 0.01)) {
        if (++failures <= 5) ADD_FAILURE() << label << ": " << line;
      }
      left_lobe = left_lobe || (c.in_letter ? at.x < 9 : at.x < -0.5);
      right_lobe = right_lobe || (c.in_letter ? at.x > 11 : at.x > 20.5);
    }
    EXPECT_EQ(failures, 0u) << label;
    EXPECT_TRUE(left_lobe && right_lobe) << label;
  }
}

}  // namespace text_profile_tests
}  // namespace core::gcode::profile::text_profile
