/*
 * Builds the G-code body of one pocket and remembers it, so that a repeated request is answered
 * without generating again. A request is oriented, written out as a byte key and looked up; on a
 * miss generate_pocket_gcode_uncached follows the pair-clearing plan to a contour, a raster, an
 * offset clearing or rest machining, and the result is stored. The store locks its mutex inside
 * each call and not across lookup, generation and storing, so two threads missing on one key both
 * generate the body and the later one replaces the entry.
 */
#include "core/gcode/pocket/pocket_cache.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <variant>

#include "core/gcode/pocket/finishing.hpp"
#include "core/gcode/pocket/offset_pocket.hpp"
#include "core/gcode/pocket/pair_clearing.hpp"
#include "core/gcode/pocket/tool_centre_inset.hpp"
#include "core/gcode/pocket/zigzag_driver.hpp"
#include "core/geometry/precision.hpp"
#include "core/geometry/stable_hash.hpp"

namespace core::gcode::pocket {

namespace {

using core::gcode::gcode::GCodeConfig;

// Builds a key from fixed-width numbers and length-prefixed sequences. Since no field can run into
// its neighbour, different values written in the same order give different bytes.
class KeyWriter {
 public:
  void u64(std::uint64_t v) {
    // Low byte first, whatever the machine's own byte order: 0x0102 is written as 02 01 and six
    // zero bytes.
    for (int i = 0; i < 8; ++i) key_.push_back(static_cast<char>(v >> (8 * i)));
  }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) key_.push_back(static_cast<char>(v >> (8 * i)));
  }
  // The bit pattern is stored rather than the value, so 0.0 and -0.0 make different keys, which
  // costs at most an extra miss, and a NaN matches itself.
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void flag(bool v) { key_.push_back(v ? 1 : 0); }
  void ring(const RingF64& r) {
    // The count goes first so that points cannot move from one ring to the next without changing
    // the key.
    u64(r.size());
    for (const PointF64& p : r) {
      f64(p.x);
      f64(p.y);
    }
  }
  // Text of any length, its length first so that it cannot run into what
  // follows.
  void text(const std::string& s) {
    u64(s.size());
    key_ += s;
  }
  // Callable only on an rvalue, because it moves the bytes out and leaves the writer spent.
  std::string finish() && { return std::move(key_); }

 private:
  std::string key_;
};

// Exterior counter-clockwise, holes clockwise, each closed; a ring turned
// round keeps its first point, so both orientations give the same copy.
PolygonF64 oriented_copy(const PolygonF64& polygon) {
  auto orient = [](RingF64 ring, bool ccw) {
    // Closing must come before reversing: A B C D A turns into A D C B A and still starts at A,
    // while an open A B C D would start at D. A ring of zero area is left as it is.
    ring = closed_ring(std::move(ring));
    const double area = core::geometry::ring_signed_area(ring);
    if (ccw ? area < 0.0 : area > 0.0) std::reverse(ring.begin(), ring.end());
    return ring;
  };
  PolygonF64 out;
  out.exterior = orient(polygon.exterior, true);
  for (const RingF64& h : polygon.holes) out.holes.push_back(orient(h, false));
  return out;
}

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// Applied before the min and max calls below, whose result for a NaN would depend on the argument
// order.
double nan_as_zero(double v) { return std::isnan(v) ? 0.0 : v; }

// Offset roughing followed by the finishing pass it calls for. The choices are read back from the
// roughing text, so the marker strings searched for here must stay identical to those
// generate_offset_pocket writes.
std::string finishing_after_offset(const PolygonF64& polygon, const GCodeConfig& config) {
  const OffsetPocketOutput rough = generate_offset_pocket(polygon, config);
  const std::string& t = rough.body;
  const std::optional<PointF32> h = rough.last_xy;
  // True only when roughing reports a final position and neither rest machining, inner island
  // clearing nor retracting between paths applies.
  const bool cont = contains(t, "(Rest machining")
                        ? false
                        : (h.has_value() && !contains(t, "(Inner island clearing") && !config.retract_between_paths);
  std::string out = t;
  const bool zero = contains(t, "(Center-outward clearing - 0 passes)");
  const bool flags = config.pocket_emit_finishing_contour && config.pocket_finishing_pass;
  bool finish = false;
  if (h) {
    if (!flags) {
      finish = false;
    } else if (zero) {
      finish = true;
    } else {
      // The allowance counts only up to the step over, and the bevel allowance is added on top:
      // allowance 0.5, step over 0.3 and bevel 0.2 give 0.5. Stock at or below the threshold, one
      // millionth of a millimetre in either unit, brings no finishing pass.
      const double stock = std::min(std::max(nan_as_zero(config.pocket_finishing_allowance), 0.0),
                                    std::max(nan_as_zero(config.step_over), 0.0)) +
                           std::max(nan_as_zero(config.bevel_wall_allowance), 0.0);
      const double threshold = config.is_inch() ? 3.937007859349251e-08 : 1e-6;
      finish = stock > threshold;
    }
  } else if (contains(t, "G1 ")) {
    // Roughing did cut but gave no final position, so the configuration flags alone decide.
    finish = flags;
  } else {
    // Roughing made no feed move at all; the pass for collapsed roughing takes over and the normal
    // finishing is skipped.
    out += generate_pocket_finishing_pass_when_roughing_collapsed(polygon, config);
    return out;
  }
  if (!finish) return out;
  out += "(Finishing pass)\n";
  std::string f = generate_pocket_finishing_pass(polygon, config, h, cont);
  // When neither roughing nor finishing cut anything, the outlines of the tool-centre area are
  // followed instead, inset by the cutter radius, so 3 for a diameter of 6.
  if (zero && !contains(f, "G1 ")) {
    for (const PolygonF64& centre : inset_tool_centres({polygon}, static_cast<double>(config.cutter_diameter) / 2.0)) {
      f += generate_pocket_finishing_pass_from_tool_center_polygon(centre, config, h, false, nullptr, &polygon);
    }
  }
  out += f;
  return out;
}

}  // namespace

std::uint64_t pocket_cache_key_hash(std::string_view key) {
  core::geometry::StableHasher64 h;
  h.write(key.data(), key.size());
  return h.finish();
}

// A configuration field that a generator starts to read must be written here too; otherwise two
// configurations differing only in that field would share one body.
std::string pocket_cache_key(const PolygonF64& oriented, const GCodeConfig& c, double multiplier) {
  KeyWriter k;
  k.f64(multiplier);
  k.ring(oriented.exterior);
  k.u64(oriented.holes.size());
  for (const RingF64& hole : oriented.holes) k.ring(hole);
  k.f32(c.feed_rate);
  k.f32(c.feed_rate_x2);
  k.f32(c.finish_depth);
  k.f32(c.safe_z);
  k.u32(c.spindle_speed);
  k.f32(c.cutter_diameter);
  k.f32(c.tool_diameter);
  k.f32(c.vbit_angle);
  k.f32(c.tip_diameter);
  k.flag(c.tapered_ball_nose);
  k.flag(c.ball_nose);
  k.f32(c.plunge_rate);
  k.f32(c.step_over);
  k.f32(c.finish_step_over);
  k.flag(c.shaped_cutter);
  k.f32(c.step_down);
  k.flag(c.vbit_level);
  k.flag(c.sharp_corners);
  k.u64(c.start_point_index);
  k.flag(c.start_point_mid_edge);
  k.u64(c.zigzag ? 1 : 0);
  k.flag(c.pocket_finishing_pass);
  k.f32(c.pocket_finishing_allowance);
  k.flag(c.pocket_area_clear);
  k.flag(c.pocket_emit_finishing_contour);
  k.flag(c.pocket_emit_roughing_perimeter);
  k.f32(c.rough_bevel_tan);
  k.f32(c.bevel_wall_allowance);
  // The presence flag separates a missing bevel from one whose four values are all zero, and shows
  // whether those four values follow.
  k.flag(c.rest_bevel.has_value());
  if (c.rest_bevel) {
    k.f32(c.rest_bevel->flank_tan);
    k.f32(c.rest_bevel->level_step);
    k.f32(c.rest_bevel->base_offset);
    k.f32(c.rest_bevel->depth_limit);
  }
  k.f32(c.pocket_rest_from_tool_diameter);
  k.flag(c.pocket_full_clear);
  k.flag(c.skip_finishing_contour);
  k.flag(c.separate_centre_regions);
  k.flag(c.retract_between_paths);
  k.flag(c.zigzag_variant);
  k.flag(c.pocket_zigzag_vertical);
  k.f32(c.pocket_zigzag_angle);
  k.f32(c.pocket_full_depth_overcut);
  k.u64(static_cast<std::uint64_t>(c.ramp_mode));
  k.f32(c.ramp_distance);
  k.u64(c.climb ? 1 : 0);
  k.u64(c.decimals);
  // Fields the generators read as well: the cut direction of rings, arcs and
  // island loops follows the profile type; valleys change ring simplification;
  // the rest follow the stock, links, inner clearing and rest choices.
  k.u64(static_cast<std::uint64_t>(c.profile_type));
  k.flag(c.vbit_pocket_valleys);
  k.f32(c.pocket_extra_stock);
  k.flag(c.pocket_cross_region_links);
  k.flag(c.pocket_inner_clearing);
  k.flag(c.pocket_skip_rest_machining);
  k.flag(c.pocket_tapered_rest);
  k.text(std::string(c.unit_text()));
  return std::move(k).finish();
}

std::optional<std::string> PocketBodyCache::find(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = bodies_.find(key);
  if (it == bodies_.end()) return std::nullopt;
  // The body is copied while the lock is held, so a later eviction or clear cannot touch what the
  // caller received.
  return it->second;
}

void PocketBodyCache::store(const std::string& key, const std::string& body) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Replacing a present key evicts nothing: with capacity 2 and keys a and b, storing b again
  // keeps both, while storing c removes one. The last test keeps begin() from being erased in an
  // empty map, so a capacity of 0 still holds one body.
  if (bodies_.size() >= capacity_ && bodies_.find(key) == bodies_.end() && !bodies_.empty()) {
    bodies_.erase(bodies_.begin());
  }
  bodies_[key] = body;
}

std::size_t PocketBodyCache::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bodies_.size();
}

void PocketBodyCache::clear() {
  std::lock_guard lock(mutex_);
  bodies_.clear();
}

bool PocketBodyCache::contains(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bodies_.count(key) != 0;
}

PocketBodyCache& pocket_body_cache() {
  // Constructed on first use, which the language makes thread-safe for a local static.
  static PocketBodyCache cache;
  return cache;
}

std::string generate_pocket_gcode_in_clipper_units(const PolygonF64& polygon, const GCodeConfig& config) {
  const PolygonF64 oriented = oriented_copy(polygon);
  const std::string key = pocket_cache_key(oriented, config, core::geometry::clipper_multiplier());
  if (std::optional<std::string> hit = pocket_body_cache().find(key)) return *std::move(hit);
  // Generation uses the oriented copy and not the caller's polygon, so the stored body does not
  // depend on which orientation was asked for first.
  std::string body = generate_pocket_gcode_uncached(oriented, config);
  pocket_body_cache().store(key, body);
  return body;
}

std::string generate_pocket_gcode_uncached(const PolygonF64& polygon, const GCodeConfig& config) {
  const pair_clearing::PairClearingPlan plan = pair_clearing::pair_clearing_plan(polygon, config);
  const bool finishing = config.pocket_finishing_pass && config.pocket_emit_finishing_contour;
  std::string out;
  // Without a larger tool the pocket is an ordinary one, and this is the branch that first checks
  // whether the current tool fits at all.
  if (std::holds_alternative<pair_clearing::NotRest>(plan)) {
    if (!pocket_has_usable_tool_center_region(polygon, config)) {
      return "(Pocket skipped — tool diameter too large for this opening; no tool-center clearance inside "
             "boundary)\n";
    }
    if (!config.pocket_area_clear) {
      out = "(Pocket finishing contour)\n";
      if (finishing) out += generate_pocket_finishing_pass(polygon, config, std::nullopt, false);
      return out;
    }
    out = config.zigzag ? "(Pocket clearing - Strategy: Zigzag (Raster))\n"
                        : "(Pocket clearing - Strategy: Offset (Spiral))\n";
    // The zigzag body is returned as generated; only the offset strategy goes through
    // finishing_after_offset.
    if (config.zigzag) {
      return out + zigzag::generate_pocket_gcode_zigzag_per_region_within(polygon, config, std::nullopt);
    }
    return out + finishing_after_offset(polygon, config);
  }
  if (std::holds_alternative<pair_clearing::NothingLeft>(plan)) {
    out = "(Pocket finishing contour)\n";
    if (finishing && !config.skip_finishing_contour) {
      out += generate_pocket_finishing_pass(polygon, config, std::nullopt, false);
    }
    return out;
  }
  if (std::holds_alternative<pair_clearing::LargeToolCannotEnter>(plan)) {
    GCodeConfig full = config;
    // Clearing the rest diameter makes the next plan NotRest for a cutter of positive diameter, so
    // the recursion goes one level deep. Area clearing is switched on because that branch would
    // otherwise emit just the contour.
    full.pocket_rest_from_tool_diameter = 0.0f;
    full.pocket_area_clear = true;
    full.pocket_full_clear = true;
    return "(Pocket finishing — roughing tool cannot enter; full clear)\n" +
           generate_pocket_gcode_uncached(polygon, full);
  }
  // The other three alternatives have returned by now, so this get cannot throw.
  const auto& rest = std::get<pair_clearing::Rest>(plan);
  out = pair_clearing::emit_rest_tool_center_clearing(rest.regions, config);
  if (finishing && !config.skip_finishing_contour) {
    out += "(Pocket finishing contour)\n";
    // The wall contour is added here because the rest emission switches finishing off in its own
    // copy of the configuration.
    out += generate_pocket_finishing_pass(polygon, config, std::nullopt, false);
  }
  return out;
}

}  // namespace core::gcode::pocket
