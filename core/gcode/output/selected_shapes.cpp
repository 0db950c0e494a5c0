#include "core/gcode/output/selected_shapes.hpp"

#include <algorithm>
#include <string>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/output/pocket_entry.hpp"
#include "core/gcode/profile/common.hpp"
#include "core/gcode/text/body_warnings.hpp"
#include "core/gcode/text/work_limits.hpp"
#include "core/geometry/fill_tune.hpp"
#include "core/geometry/precision.hpp"
#include "core/shape_geometry/outline.hpp"
#include "core/shape_geometry/shape_fill.hpp"
#include "core_types/units.hpp"

namespace core::gcode::gcode {

namespace {

using core::geometry::PolygonF64;
using tool_compensation::ProfileType;

// Joins every started thread when the scope ends, however it ends.
class JoinAll {
 public:
  explicit JoinAll(std::vector<std::thread>& threads) : threads_(threads) {}
  ~JoinAll() {
    for (std::thread& t : threads_) {
      if (t.joinable()) t.join();
    }
  }
  JoinAll(const JoinAll&) = delete;
  JoinAll& operator=(const JoinAll&) = delete;

 private:
  std::vector<std::thread>& threads_;
};

std::string pocket_one(const cnc_output::CncWriters& writers, const GCodeConfig& config, const PolygonF64& polygon) {
  return core::geometry::with_clipper_unit_precision(config.unit,
                                                     [&] { return writers.pocket_polygon(config, polygon); });
}

// The pockets of a composite entry's polygons, in polygon order.
std::string composite_pockets(const std::vector<PolygonF64>& polygons, const GCodeConfig& config,
                              const cnc_output::CncWriters& writers) {
  const std::size_t n = polygons.size();
  std::string body;
  if (n <= 1) {
    for (const PolygonF64& p : polygons) body += pocket_one(writers, config, p);
    return body;
  }
  const std::size_t workers = composite_pocket_worker_count(std::thread::hardware_concurrency(), n);
  const std::optional<std::string> shape_name = ramp::lead_shape_name();

  struct Kept {
    std::size_t index;
    std::string text;
    std::vector<ramp::LeadAdjustments> adjustments;
  };
  std::vector<std::vector<Kept>> kept(workers);
  std::vector<std::exception_ptr> faults(workers);
  {
    std::vector<std::thread> threads;
    threads.reserve(workers);
    JoinAll join(threads);
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back(core::geometry::carry_clipper_multiplier([&, w] {
        try {
          ramp::LeadShapeNameScope name(shape_name);
          for (std::size_t i = w; i < n; i += workers) {
            std::string text = pocket_one(writers, config, polygons[i]);
            kept[w].push_back({i, std::move(text), ramp::take_lead_adjustments()});
          }
        } catch (...) {
          faults[w] = std::current_exception();
        }
      }));
    }
  }
  for (const std::exception_ptr& fault : faults) {
    if (fault) std::rethrow_exception(fault);
  }
  std::vector<std::optional<Kept>> slots(n);
  for (std::vector<Kept>& list : kept) {
    for (Kept& k : list) slots[k.index] = std::move(k);
  }
  for (std::optional<Kept>& slot : slots) {
    if (!slot) throw std::logic_error("A composite pocket region was not generated.");
    ramp::replay_lead_adjustments(std::move(slot->adjustments));
    body += slot->text;
  }
  return body;
}

std::string walk_manual_islands(std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected,
                                const GCodeConfig& config, bool inch, const composite_pocket::CompositePocketPlan& plan,
                                const cnc_output::CncWriters& writers) {
  const auto unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  std::string body;
  bool wrote = false;
  for (std::size_t index : selected) {
    if (plan.absorbed.contains(index) || index >= shapes.size()) continue;
    const core::drawing::Shape& shape = shapes[index];
    // An open line has no inside to clear, though its fill would close it.
    if (const auto comment = core::gcode::output::pocket_entry::open_line_pocket_comment(shape)) {
      body += *comment;
      body += body_warnings::skipped_shape_lines(*comment, shape.name);
      continue;
    }
    std::vector<PolygonF64> polygons;
    if (auto it = plan.fills.find(index); it != plan.fills.end()) {
      polygons = it->second;
    } else {
      polygons = core::shape_fill::shape_fill_polygons_for_boolean(shape, unit);
    }
    polygons =
        core::geometry::fill_tune::apply_fill_manual_toggles(std::move(polygons), config.pocket_manual_toggles, unit);
    if (polygons.empty()) continue;
    if (wrote) output::common::write_retract(body, config);
    GCodeConfig copy = config;
    if (std::holds_alternative<core::drawing::Text>(shape.geometry)) {
      copy.pocket_finishing_allowance =
          copy.zigzag ? 0.0f : (inch ? 0.05f / core_types::units::kMillimetresPerInch<float> : 0.05f);
      copy.pocket_inner_clearing = false;
    }
    std::string text;
    for (const PolygonF64& p : polygons) text += pocket_one(writers, copy, p);
    text += body_warnings::skipped_shape_lines(text, shape.name);
    body += text;
    wrote = true;
  }
  return body;
}

// The outline of one shape of the selection, with its box, for the lead
// check below.
struct PartOutline {
  std::vector<core::geometry::PointF32> points;
  bool closed = false;
  float min_x = 0.0f, min_y = 0.0f, max_x = 0.0f, max_y = 0.0f;
};

std::optional<PartOutline> part_outline(const core::drawing::Shape& shape) {
  auto outline = core::geometry::outline::shape_outline(shape);
  if (!outline || outline->points.size() < 2) return std::nullopt;
  PartOutline part;
  part.closed = outline->closed && outline->points.size() >= 3;
  part.points = std::move(outline->points);
  part.min_x = part.max_x = part.points.front().x;
  part.min_y = part.max_y = part.points.front().y;
  for (const auto& p : part.points) {
    part.min_x = std::min(part.min_x, p.x), part.max_x = std::max(part.max_x, p.x);
    part.min_y = std::min(part.min_y, p.y), part.max_y = std::max(part.max_y, p.y);
  }
  return part;
}

double side_of(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether the lead meets the part: crosses or touches one of its edges, or,
// for a closed outline, starts inside it (even-odd).
bool lead_meets_part(const ramp::PlacedLead& lead, const PartOutline& part) {
  if (std::max(lead.from_x, lead.to_x) < part.min_x || std::min(lead.from_x, lead.to_x) > part.max_x ||
      std::max(lead.from_y, lead.to_y) < part.min_y || std::min(lead.from_y, lead.to_y) > part.max_y) {
    return false;
  }
  const std::size_t n = part.points.size();
  const std::size_t edges = part.closed ? n : n - 1;
  bool inside = false;
  for (std::size_t i = 0; i < edges; ++i) {
    const auto a = part.points[i];
    const auto b = part.points[(i + 1) % n];
    const double d1 = side_of(lead.from_x, lead.from_y, lead.to_x, lead.to_y, a.x, a.y);
    const double d2 = side_of(lead.from_x, lead.from_y, lead.to_x, lead.to_y, b.x, b.y);
    const double d3 = side_of(a.x, a.y, b.x, b.y, lead.from_x, lead.from_y);
    const double d4 = side_of(a.x, a.y, b.x, b.y, lead.to_x, lead.to_y);
    if (((d1 < 0.0 && d2 > 0.0) || (d1 > 0.0 && d2 < 0.0)) && ((d3 < 0.0 && d4 > 0.0) || (d3 > 0.0 && d4 < 0.0))) {
      return true;
    }
    if ((a.y > lead.from_y) != (b.y > lead.from_y) &&
        lead.from_x < a.x + (lead.from_y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return part.closed && inside;
}

// The warning lines for the leads the shape at `index` was cut with that run
// through another shape of the selection: a lead is cut at depth, and there
// it cuts into that part. One line for each lead and shape met.
std::string leads_through_other_parts(std::span<const core::drawing::Shape> shapes,
                                      std::span<const std::size_t> selected, std::size_t index,
                                      const std::vector<ramp::PlacedLead>& leads,
                                      std::vector<std::optional<std::optional<PartOutline>>>& outlines) {
  std::string out;
  std::vector<std::string> said;
  for (std::size_t k = 0; k < selected.size(); ++k) {
    const std::size_t other = selected[k];
    if (other == index || other >= shapes.size()) continue;
    if (!outlines[k]) outlines[k] = part_outline(shapes[other]);
    if (!*outlines[k]) continue;
    for (const ramp::PlacedLead& lead : leads) {
      if (!lead_meets_part(lead, **outlines[k])) continue;
      std::string text = body_warnings::shape_reference(shapes[index].name) + ": the " +
                         (lead.lead_out ? "lead-out" : "lead-in") + " runs through " +
                         body_warnings::shape_reference(shapes[other].name) +
                         " of this toolpath at cutting depth. Shorten the lead or move the start point.";
      if (std::find(said.begin(), said.end(), text) != said.end()) continue;
      out += body_warnings::warning_line(text);
      said.push_back(std::move(text));
    }
  }
  return out;
}

std::string walk(std::span<const core::drawing::Shape> shapes, std::span<const std::size_t> selected,
                 GCodeConfig& config, bool inch, const composite_pocket::CompositePocketPlan& plan,
                 const cnc_output::CncWriters& writers) {
  if (config.profile_type == ProfileType::Pocket && !config.pocket_manual_toggles.empty()) {
    return walk_manual_islands(shapes, selected, config, inch, plan, writers);
  }
  const std::uint64_t start_index = config.start_point_index;
  const bool start_mid_edge = config.start_point_mid_edge;
  std::string body;
  bool wrote = false;
  const bool leads = config.lead_in_enabled && config.lead_length > 1e-6f && selected.size() > 1;
  std::vector<std::optional<std::optional<PartOutline>>> outlines(leads ? selected.size() : 0);
  for (std::size_t index : selected) {
    // A writer sets the start fields from its shape; the next shape starts
    // from the toolpath's own.
    config.start_point_index = start_index;
    config.start_point_mid_edge = start_mid_edge;
    if (plan.absorbed.contains(index) || index >= shapes.size()) continue;
    if (wrote) output::common::write_retract(body, config);
    std::string text;
    if (auto it = plan.fills.find(index); it != plan.fills.end()) {
      text = "(Composite pocket \xE2\x80\x94 selection nesting: alternate fill by depth)\n";
      text += composite_pockets(it->second, config, writers);
    } else {
      ramp::LeadShapeNameScope name(shapes[index].name);
      (void)ramp::take_placed_leads();
      text = cnc_output::generate_cnc_output_for_shape(shapes[index], config, writers).text;
      const std::vector<ramp::PlacedLead> placed = ramp::take_placed_leads();
      if (leads && !placed.empty()) text += leads_through_other_parts(shapes, selected, index, placed, outlines);
    }
    // Every shape its writer left out is listed with the saved program.
    text += body_warnings::skipped_shape_lines(text, shapes[index].name);
    body += text;
    wrote = true;
  }
  return body;
}

// The refusal of a selection whose cut has more depth levels than any real
// job or one of whose shapes is refused; none otherwise.
std::optional<std::string> selection_refusal(std::span<const core::drawing::Shape> shapes,
                                             std::span<const std::size_t> selected, const GCodeConfig& config) {
  if (auto refusal = work_limits::depth_levels_refusal(config.finish_depth, config.step_down)) return refusal;
  if (auto refusal = work_limits::depth_reach_refusal("cut", {{config.finish_depth, "the depth"}}, config.is_inch())) {
    return refusal;
  }
  for (std::size_t index : selected) {
    if (index >= shapes.size()) continue;
    if (auto refusal = work_limits::shape_refusal(shapes[index], config.is_inch())) return refusal;
  }
  return std::nullopt;
}

// From this many depth levels on, the selection's lines are counted before
// it is cut. Below it a level would need 200,000 lines, twice as many as a
// pocket's row limit gives, to take the body past its line limit.
constexpr std::uint64_t kLevelsWorthCounting = 100;

// The refusal of a selection whose body would hold more lines than the
// limit: every level repeats the cut of one level, so the selection is made
// at one level and its lines are multiplied by the levels. A level is made
// on a thread of its own, which leaves the per-thread records of this one
// (leads, pocket plans) as they were. None below the count worth counting
// or within the limit.
std::optional<std::string> body_lines_refusal(std::span<const core::drawing::Shape> shapes,
                                              std::span<const std::size_t> selected, const GCodeConfig& config,
                                              bool inch, const composite_pocket::CompositePocketPlan& plan,
                                              const cnc_output::CncWriters& writers) {
  const std::uint64_t levels = work_limits::depth_level_count(config.finish_depth, config.step_down);
  if (levels < kLevelsWorthCounting) return std::nullopt;
  // A polygon counts its own corners and names them as the reason.
  for (std::size_t index : selected) {
    if (index >= shapes.size()) continue;
    if (const auto* polygon = std::get_if<core::drawing::Polygon>(&shapes[index].geometry)) {
      if (auto refusal = work_limits::polygon_lines_refusal(polygon->sides, levels)) return refusal;
    }
  }
  GCodeConfig one_level = config;
  one_level.step_down = 0.0f;
  std::uint64_t lines = 0;
  std::thread counting(core::geometry::carry_clipper_multiplier([&] {
    try {
      const std::string body = core::geometry::with_clipper_unit_precision(
          one_level.unit, [&] { return walk(shapes, selected, one_level, inch, plan, writers); });
      lines = static_cast<std::uint64_t>(std::count(body.begin(), body.end(), '\n'));
    } catch (...) {
      // The cut itself meets the same fault and reports it as its own.
    }
  }));
  counting.join();
  if (lines <= work_limits::kMaxBodyLines / levels) return std::nullopt;
  return work_limits::skipped_line(
      work_limits::too_much_work("cut", work_limits::kMaxBodyLines, "lines", "the step-down and the depth"));
}

}  // namespace

std::size_t composite_pocket_worker_count(unsigned hardware_threads, std::size_t polygons) {
  if (hardware_threads == 0) return 1;
  return std::max<std::size_t>(std::min<std::size_t>({hardware_threads, polygons, 8}), 1);
}

std::string generate_gcode_for_selected_shapes_with_composite_plan(std::span<const core::drawing::Shape> shapes,
                                                                   std::span<const std::size_t> selected,
                                                                   GCodeConfig config, bool inch,
                                                                   const composite_pocket::CompositePocketPlan& plan,
                                                                   const cnc_output::CncWriters& writers) {
  if (auto refusal = selection_refusal(shapes, selected, config)) return std::move(*refusal);
  if (auto refusal = body_lines_refusal(shapes, selected, config, inch, plan, writers)) return std::move(*refusal);
  return core::geometry::with_clipper_unit_precision(
      config.unit, [&] { return walk(shapes, selected, config, inch, plan, writers); });
}

std::string generate_gcode_for_selected_shapes(std::span<const core::drawing::Shape> shapes,
                                               std::span<const std::size_t> selected, GCodeConfig config, bool inch,
                                               const cnc_output::CncWriters& writers) {
  if (auto refusal = selection_refusal(shapes, selected, config)) return std::move(*refusal);
  composite_pocket::CompositePocketPlan plan;
  if (config.profile_type == ProfileType::Pocket && config.pocket_subtract_nested_shapes &&
      writers.plan_composite_pockets) {
    plan = core::geometry::with_clipper_unit_precision(
        inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter,
        [&] { return writers.plan_composite_pockets(shapes, selected, inch); });
  }
  return generate_gcode_for_selected_shapes_with_composite_plan(shapes, selected, std::move(config), inch, plan,
                                                                writers);
}

}  // namespace core::gcode::gcode
