/*
 * Produces the program text of one pocket, cut level by level where the cutter's contact width or
 * the wall kept back changes with depth. generate_pocket_gcode_at_precision sets the thread's
 * multiplier, picks the shaped, bevelled or plain route, and then sends the joined text through
 * the stay-down links and, if asked for, the valley passes. The shaped route sorts the depths into
 * groups of equal contact width and calls a level function with a changed configuration copy for
 * each. A thread-local mark is set around those calls, so that a call coming back in from a level
 * is not split again.
 */
#include "core/gcode/pocket/depth_passes.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "core/gcode/text/indexed_workers.hpp"
#include "core/gcode/pocket/pocket_cache.hpp"
#include "core/gcode/pocket/stay_down.hpp"
#include "core/gcode/pocket/vbit_valleys.hpp"
#include "core/geometry/precision.hpp"

namespace core::gcode::pocket {

using core::gcode::gcode::GCodeConfig;

namespace {

// A flag and not a count: the end of a scope clears it whatever it was before, so scopes must not
// be nested on one thread.
thread_local bool tls_in_shaped_cutter_level = false;

bool is_shaped(const GCodeConfig& c) { return c.vbit_angle > 0.001f || c.ball_nose; }

// A line feed unless the text already ends with one (an empty text gets one).
void separate(std::string& text) {
  if (text.empty() || text.back() != '\n') text += '\n';
}

// An exception_ptr can only be read by throwing it again. Anything not derived from std::exception
// gives an empty text, and the caller then leaves out the colon and detail.
std::string fault_text(const std::exception_ptr& fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return {};
  }
}

// The groups' bodies computed by a bounded set of workers, each taking the
// next group still to do, so that no more threads run than the machine has
// hardware threads however many groups there are. Every worker runs under
// the caller's precision multiplier and the level mark; bodies come back in
// group order, and the first failing group (in group order) fails the call.
std::vector<std::string> bodies_on_workers(const std::vector<LevelGroup>& groups, const LevelFunction& level) {
  const std::size_t n = groups.size();
  std::vector<std::string> bodies(n);
  const IndexedRun run = run_indexed_on_workers(
      n,
      [&](std::size_t i) {
        // The mark belongs to a thread, so it has to be set on the worker; one set by the caller
        // would not be seen here.
        ShapedCutterLevelScope mark;
        // The vector has its full size before the run and each index writes its own slot, so the
        // workers need no lock and the order of finishing does not matter.
        bodies[i] = level(groups[i].config);
      },
      false);
  if (!run.started) throw std::runtime_error("failed to spawn thread");
  const std::vector<std::exception_ptr>& faults = run.faults;
  // Faults are looked at only after the run and by index, so the group reported does not depend on
  // timing. The number in the message counts from one: a fault at index 2 reads "level 3 failed".
  for (std::size_t i = 0; i < n; ++i) {
    if (faults[i]) {
      const std::string detail = fault_text(faults[i]);
      throw std::runtime_error("shaped cutter level " + std::to_string(i + 1) + " failed" +
                               (detail.empty() ? std::string() : ": " + detail));
    }
  }
  return bodies;
}

}  // namespace

std::vector<float> pocket_positive_depths(float depth, float step) {
  const float a = std::fabs(depth);
  // Written as a negated comparison so that a depth that is not a number also ends here; the
  // step's check below works the same way.
  if (!(a > 1e-6f)) return {1e-4f};
  float s = std::fabs(step);
  if (!(s >= 1e-4f)) s = 1e-4f;
  std::vector<float> levels;
  float z = std::min(s, a);
  for (;;) {
    levels.push_back(z);
    // A level within 1e-4 of the full depth ends the list, so rounding in the repeated sum cannot
    // add a sliver of a pass.
    if (z + 1e-4f >= a) break;
    const float next = std::min(z + s, a);
    // A step too small to move a float this large would never reach the
    // full depth: go there at once.
    z = next > z ? next : a;
  }
  return levels;
}

bool in_shaped_cutter_level() { return tls_in_shaped_cutter_level; }

ShapedCutterLevelScope::ShapedCutterLevelScope() { tls_in_shaped_cutter_level = true; }

ShapedCutterLevelScope::~ShapedCutterLevelScope() { tls_in_shaped_cutter_level = false; }

std::vector<std::string> shaped_cutter_level_bodies(const std::vector<GCodeConfig>& levels,
                                                    const LevelFunction& level) {
  std::vector<std::string> bodies;
  bodies.reserve(levels.size());
  for (const GCodeConfig& config : levels) {
    // Made anew for each level and ended before the next. An exception from the level function
    // passes through unchanged here, while the worker route wraps it in a numbered message.
    ShapedCutterLevelScope mark;
    bodies.push_back(level(config));
  }
  return bodies;
}

// Walks the levels once, closing a group where the width changes. Contact widths 2, 4, 6, 6 at
// depths 1, 2, 3, 4 give three groups; the last has depth 4, width 6 and step-down 3.
std::vector<LevelGroup> shaped_cutter_level_groups(const GCodeConfig& config) {
  const std::vector<float> levels = pocket_positive_depths(config.finish_depth, config.step_down);
  const float deepest = levels.back();
  std::vector<LevelGroup> groups;
  std::size_t i = 0;
  while (i < levels.size()) {
    const float first = levels[i];
    // Later levels are compared with the group's first width, not with their neighbour's, so many
    // small changes cannot add up within one group.
    const float width = config.contact_diameter_at_cut_depth(first);
    std::size_t j = i + 1;
    while (j < levels.size() && std::fabs(config.contact_diameter_at_cut_depth(levels[j]) - width) <= 0.001f) ++j;
    const float d = levels[j - 1];

    GCodeConfig copy = config;
    copy.finish_depth = d;
    copy.cutter_diameter = std::max(config.contact_diameter_at_cut_depth(d), 1e-4f);
    // The groups before this one have cut everything above its first depth, so its first pass may
    // go straight there; a group covering 3 and 4 steps to 3 and then to 4.
    copy.step_down = std::max(first, 1e-4f);
    const bool last = std::fabs(d - deepest) < 1e-4f;
    if (config.finish_step_over > 1e-4f && last) copy.step_over = config.finish_step_over;
    if (config.vbit_pocket_valleys) {
      copy.vbit_level = true;
      if (!config.zigzag && config.shaped_cutter) {
        // Keeps neighbouring offset rings overlapping at the narrow contact width: at a width of 2
        // the step-over is at most 1.8. This comes after the finishing step-over is chosen, so
        // that one is limited too.
        copy.step_over = std::max(std::min(copy.step_over, 0.9f * copy.cutter_diameter), 1e-4f);
      }
    }
    if (!last) {
      copy.pocket_finishing_pass = false;
      copy.pocket_emit_finishing_contour = false;
    }
    groups.push_back(LevelGroup{std::move(copy), d});
    i = j;
  }
  return groups;
}

std::string with_shaped_cutter_pocket_passes(const GCodeConfig& config, const LevelFunction& level) {
  // A level copy still counts as shaped, so without the mark a level function that leads back here
  // would split its level again without end.
  if (!is_shaped(config) || in_shaped_cutter_level()) return level(config);

  // Counts levels and not groups, so a pocket whose levels all share one width still gets its
  // heading.
  const std::size_t level_count = pocket_positive_depths(config.finish_depth, config.step_down).size();
  const std::vector<LevelGroup> groups = shaped_cutter_level_groups(config);

  std::vector<std::string> bodies;
  // Only independent zigzag bodies go to workers; a single group, or a pocket with a lead-in or
  // lead-out, runs in order on the calling thread.
  if (groups.size() >= 2 && config.zigzag && !config.lead_in_enabled && !config.lead_out_enabled) {
    bodies = bodies_on_workers(groups, level);
  } else {
    std::vector<GCodeConfig> configs;
    configs.reserve(groups.size());
    for (const LevelGroup& g : groups) configs.push_back(g.config);
    bodies = shaped_cutter_level_bodies(configs, level);
  }

  std::string text;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (g > 0) separate(text);
    if (level_count >= 2) {
      text += "(Shaped cutter pocket \xe2\x80\x94 contact width ";
      core::gcode::gcode::append_length(text, groups[g].config.cutter_diameter, 3);
      text += " at depth ";
      core::gcode::gcode::append_length(text, groups[g].depth, config.decimals);
      text += ")\n";
    }
    text += bodies[g];
  }
  return text;
}

std::string with_bevel_rough_pocket_passes(const GCodeConfig& config, const PolygonF64& polygon) {
  const std::vector<float> levels = pocket_positive_depths(config.finish_depth, config.step_down);
  std::string text;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const float z = levels[i];
    GCodeConfig copy = config;
    copy.finish_depth = z;
    // With the step-down equal to the depth, each level is one pass, since the levels above it
    // have already been cut.
    copy.step_down = std::max(z, 1e-4f);
    copy.rough_bevel_tan = 0.0f;
    // Uses the caller's tangent because the copy's was just zeroed, which keeps the level from
    // being bevelled again. At depths 1, 2, 3 and a tangent of 0.5 the wall is kept back by 0.5, 1
    // and 1.5.
    copy.bevel_wall_allowance = z * config.rough_bevel_tan;
    if (i > 0) separate(text);
    if (levels.size() >= 2) {
      text += "(Roughing level ";
      core::gcode::gcode::append_length(text, z, config.decimals);
      text += " \xe2\x80\x94 wall kept ";
      core::gcode::gcode::append_length(text, copy.bevel_wall_allowance, config.decimals);
      text += " back for the V-bit bevel)\n";
    }
    text += generate_pocket_gcode_in_clipper_units(polygon, copy);
  }
  return text;
}

std::string generate_pocket_gcode_at_precision(double multiplier, const GCodeConfig& config,
                                               const PolygonF64& polygon) {
  // Has to outlive everything below, since the links and valley passes are also worked out from
  // the polygon after the levels are done.
  core::geometry::ClipperMultiplierScope precision(multiplier);
  const LevelFunction level = [&polygon](const GCodeConfig& c) {
    return generate_pocket_gcode_in_clipper_units(polygon, c);
  };
  std::string body;
  if (is_shaped(config)) {
    body = with_shaped_cutter_offset_xy_cache([&] { return with_shaped_cutter_pocket_passes(config, level); });
  } else if (config.rough_bevel_tan > 1e-6f) {
    body = with_bevel_rough_pocket_passes(config, polygon);
  } else {
    // With a cutter that is not shaped this runs the level function once at the caller's own
    // configuration, with no heading.
    body = with_shaped_cutter_pocket_passes(config, level);
  }
  // Takes the joined text of all levels with the caller's configuration, not a level copy. The
  // valleys are appended afterwards, so their moves do not go through this step.
  body = stay_down_between_pieces(body, polygon, config);
  if (config.vbit_pocket_valleys) append_vbit_pocket_valleys(body, polygon, config);
  return body;
}

}  // namespace core::gcode::pocket
