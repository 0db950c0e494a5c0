#pragma once
// Toolpath body text read back as straight pieces for the canvas preview.
// Motion lines become segments in world units, arcs become short chords, and
// the generators' level comments tag the segments with a level number and a
// hole flag, which the arrowhead placement groups by. No state survives a
// call.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/geometry/polygon.hpp"

namespace app::canvas_draw {

// The stored numbers are the ones the mesh maker selects on.
enum class PreviewSegmentKind : std::uint8_t {
  Rapid = 0,      // a G0 line
  Feed = 1,       // a straight feed: G1, or a line without a motion word
  ArcCw = 2,      // a piece of a G2 arc, or a G2 line drawn straight
  ArcCcw = 3,     // the same for G3
  DepthFeed = 4,  // a feed line that also carries a Z word
};

struct PreviewSegment {
  std::optional<std::uint64_t> level;  // from the last accepted level comment
  core::geometry::PointF32 start;
  core::geometry::PointF32 end;
  bool in_hole = false;  // that comment said "Hole"
  PreviewSegmentKind kind = PreviewSegmentKind::Feed;
  bool operator==(const PreviewSegment&) const = default;
};

// The segments of one body (or one pocket chunk) in text order, the pieces
// of an arc in sweep order. Never fails; text without motion gives none.
std::vector<PreviewSegment> parse_gcode_for_visualization(std::string_view text);

// The whole-text markers the reader classifies a body by (pocket, profile
// fillets, centre-outward, offset done, zigzag, pocket finishing), one bit
// each in that order from bit 0. Whether Y is mirrored depends on them.
std::uint8_t preview_first_pass_flags(std::string_view text);

}  // namespace app::canvas_draw
