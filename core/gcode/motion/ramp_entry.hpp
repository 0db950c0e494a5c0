#pragma once
// Entries: how the cutter gets from one depth down to the depth of a cut, as
// a straight plunge, a ramp along a line, a zigzag out and back, or a descent
// along the path about to be cut. Also the reader that turns body text back
// into line and arc segments for those entries, and the writer of one move
// along such a segment. Everything appends to a body the caller owns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/gcode/text/gcode.hpp"

namespace core::gcode::ramp {

// A straight move or an arc read back from body text; 64-bit geometry.
struct MoveSegment {
  enum class Kind : std::uint8_t { Line, Arc };
  Kind kind = Kind::Line;
  bool clockwise = false;  // arcs: G2 when true, G3 when false
  double cx = 0.0, cy = 0.0;  // arcs: centre
  double sx = 0.0, sy = 0.0;  // start
  double ex = 0.0, ey = 0.0;  // end
  // Lines: distance from start to end; arcs: radius (centre to start) times
  // the magnitude of the sweep.
  double length = 0.0;

  bool is_arc() const { return kind == Kind::Arc; }
  // Signed sweep of an arc in radians, negative for clockwise arcs. An arc
  // whose end equals its start is a full turn.
  double sweep() const;
  double radius() const;
  // The point at fraction f (0..1) of the way along the segment.
  void point_at(double f, double& x, double& y) const;
  // The same path run backwards: ends swapped, an arc's turn inverted.
  MoveSegment reversed() const;
  // The first fraction f of the segment; its length is scaled accordingly.
  MoveSegment first_part(double f) const;
  // The segment from fraction f to its end.
  MoveSegment last_part(double f) const;
};

// One entry: the cutter stands at (x, y) at depth z0 and is taken to z1.
// A ramp runs along the unit direction (dx, dy) for at most
// `max_ramp_length`, the length of the straight move that follows the entry,
// so that it never leaves the path about to be cut; with no room (0, the
// value made from nothing) the entry plunges straight down.
struct EntryMove {
  float dx = 1.0f, dy = 0.0f;
  float x = 0.0f, y = 0.0f;
  float z0 = 0.0f, z1 = 0.0f;
  float max_ramp_length = 0.0f;
};

// Whether an F word has been written in the current run of moves, and which.
struct FeedState {
  std::optional<float> feed;
};

// The ramp length used for a configured distance: 10 (or 0.4 in an inch
// project) when none is set; an inch project still carrying the millimetre
// default 10 also gets 0.4.
float effective_ramp_distance(const gcode::GCodeConfig& config);

// Entry along a line from the entry's start point, at the plunge rate:
// Plunge: "G1 Z{z1} F{}". Ramp and Helix: down to z1 at the far end of the
// ramp, then back to the start at that depth. Zigzag: out to half the descent,
// back to the start at full depth. Nothing when the depth does not change.
void write_plunge_or_ramp(std::string& body, const gcode::GCodeConfig& config, const EntryMove& entry);

// Entry that descends along the path given as body text starting at the
// entry's start point: out along its first ramp-length stretch to half the
// descent and back to full depth. Plunge mode writes only "G1 Z{z1} F{}". An
// entry starting above the work surface first feeds down to Z 0. A path with
// no length falls back to the entry along a line.
void write_plunge_or_ramp_following_path(std::string& body, const gcode::GCodeConfig& config,
                                         const EntryMove& entry, std::string_view path_text);

// Entry from the safe height at (x0, y0) down to z, ramping along the straight
// segment towards (x1, y1) when the mode asks for a ramp.
void plunge_from_safe_z_along_segment(std::string& body, const gcode::GCodeConfig& config, float x0, float y0,
                                      float x1, float y1, float z);

// The first straight cutting move of the path that leaves (x, y): its unit
// direction, (1, 0) when there is none, and how far a ramp may run along it
// from (x, y) without leaving the path (0 when there is no such move or an
// arc comes before it).
struct FirstStraightMove {
  float dx = 1.0f, dy = 0.0f;
  float length = 0.0f;
};
FirstStraightMove first_straight_move(std::string_view path_text, float x, float y);

// The unit direction of the first straight move that leaves (x, y); arcs
// are not considered; (1, 0) when there is none.
void entry_direction_from_path(std::string_view path_text, float x, float y, float& dx, float& dy);

// The entry for a pass given as body text starting at (x, y): the direction
// of its first straight move and the room along it.
EntryMove entry_move_for_path(std::string_view path_text, float x, float y, float z0, float z1);

// The line and arc moves of body text that starts at (x, y). Rapid moves,
// comments and other statements are skipped; segments of no length dropped.
std::vector<MoveSegment> parse_segments(std::string_view path_text, float x, float y);

// The first `distance` of path length along the segments, the last segment cut
// to fit.
std::vector<MoveSegment> collect_prefix(const std::vector<MoveSegment>& segments, double distance);

// Appends one move along the segment's geometry to (end_x, end_y):
// "G1"/"G2"/"G3" X Y [Z] [I J] [F], the F word only when the feed state does
// not already hold this feed. The start point only serves I and J.
void emit_move(std::string& body, std::uint64_t decimals, FeedState& feed_state, const MoveSegment& segment,
               bool with_z, double start_x, double start_y, double end_x, double end_y, float z, float feed);

// Out along the segments from z0 to the mid depth and back along them to z1,
// the depth following the path length covered, every move at `feed`.
void emit_out_and_back(std::string& body, std::uint64_t decimals, FeedState& feed_state,
                       const std::vector<MoveSegment>& prefix, float z0, float z1, float feed);

}  // namespace core::gcode::ramp
