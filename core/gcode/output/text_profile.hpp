#pragma once
// Toolpaths of text shapes: a pocket of the letters, a cut along their
// outlines, an inside cut that keeps the tool within the letters or an
// outside cut around them.
//
// Letters are cut one glyph at a time, contour level by contour level
// (outline, counters, islands in counters, ...), each contour offset by the
// cutter radius. Inside cuts that do not fit a letter are cut as one region;
// outside cuts of letters, or of outlines of one letter, that would run into
// each other are merged and cut as one region. Every ring is written as passes at every depth, entered
// from the safe height, and followed by a retract to the safe height.
//
// Cut direction: the turn of every written ring is set from its level before
// it is written (whatever turn the font or the clipping library gave it), so
// the chosen milling direction holds for every font and for mirrored text.
//
// Clipping work runs at the calling thread's precision multiplier; the text
// writer sets it for the project unit.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"
#include "core/shape_geometry/text_letters.hpp"
#include "core/shapes/shape.hpp"

namespace core::gcode::profile::text_profile {

// The pocket of one polygon with holes under the given precision multiplier.
using TextPocketWriter =
    std::function<std::string(double multiplier, const gcode::GCodeConfig& config, const PolygonF64& polygon)>;

// The pocket code's own pocket of one polygon.
std::string default_text_pocket(double multiplier, const gcode::GCodeConfig& config, const PolygonF64& polygon);

// One laid-out glyph that has contours: its position in the layout's glyph
// list and its contours with their nesting.
struct TextGlyphRecord {
  std::size_t glyph_index = 0;
  std::vector<TextContour> contours;
  std::vector<ContourNesting> nesting;
};

// Letters whose outside cuts would run into each other (or one letter whose
// outlines' cuts would): the positions of the member records (ascending) and
// the union of their grown solids.
struct MergedOutsideCluster {
  std::vector<std::size_t> members;
  ClipperPolygons polygons;
};

// The first line of every text body: "(Text: '{name}' - \"{text}\")" with
// both cleaned for a comment and the text cut to its first 20 characters
// (code points) followed by "..." when longer.
std::string text_first_comment(std::string_view shape_name, std::string_view text);

// The body of a text shape for the configuration's cut side; empty for a
// shape of another kind. Pockets go through `pocket`.
std::string generate_text_gcode_in_clipper_units(const core::drawing::Shape& shape,
                                                 const gcode::GCodeConfig& config,
                                                 const TextPocketWriter& pocket = default_text_pocket);

// Appends the inside, outside or on-line cut of the letters given as every
// laid-out glyph's contours (world coordinates, glyph order; a glyph without
// contours keeps its place). A glyph with a contour that crosses itself is
// cut inside or outside as the area the font fills, after a comment line
// that says so; on the line its contours are followed as drawn.
void write_glyph_cuts(std::vector<std::vector<TextContour>> glyphs, const gcode::GCodeConfig& config,
                      std::string& out);

// The letters of an outside cut of cutter radius r that are merged, each
// cluster once. None when r is 0 or less.
std::vector<MergedOutsideCluster> merged_outside_clusters(double r, std::span<const TextGlyphRecord> records);

// Appends the inside or outside cut of one letter, level by level.
void generate_nested_text_gcode(double r, std::span<const TextContour> contours,
                                std::span<const ContourNesting> nesting, const gcode::GCodeConfig& config,
                                std::size_t glyph_index, std::string& out);

// Appends one cut per ring of the set, innermost rings first, each behind
// "({label} - Contour {k} - Level {level} - Offset {±offset})".
void write_text_cutter_rings(const ClipperPolygons& set, std::string_view label, const gcode::GCodeConfig& config,
                             std::string& out, double offset);

}  // namespace core::gcode::profile::text_profile
