/*
 * Works out the holding tabs that the canvas paints and edits the hand-placed tab points when the
 * canvas is clicked. For painting, the visible toolpaths are copied, each gets a tab record and
 * its cut bodies, and the spans and centres found on those bodies are turned from world units into
 * window pixels. For a click, the focused toolpath is looked up, its shape bodies are generated,
 * and then a near point is removed or a new one is projected onto the nearest cut. Both paths take
 * the focus from the same slots in UI memory.
 */
#include "app/model/canvas/tab_placement.hpp"

#include <limits>
#include <string_view>

#include "app/model/base/repaint_signal.hpp"
#include "app/model/base/ui_memory.hpp"
#include "app/model/generation_service/generation_service.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/gcode/cnc_tabs/tab_display.hpp"
#include "core/gcode/tabs/placement.hpp"

namespace app::canvas::tab_placement {

using toolpath_model::Toolpath;
namespace gs = generation_service;
using core::geometry::PointF32;

namespace {

// The first slot that holds a name wins, so a name under the tab key hides the toolpath open for
// editing, and that one hides the live draft. With the tab key at "Other" and the edit name at
// "Profile", the focus is on "Other".
std::optional<std::string> focused_name(const ui_memory::UiMemory& memory) {
  std::optional<std::string> name = memory.get(slots::cnc_tab_toolpath_key);
  if (!name) name = memory.get(slots::edit_toolpath_name);
  if (!name) name = memory.get(slots::live_draft_toolpath_name);
  return name;
}

bool inch(const core::project_store::Project& project) { return project.unit == core_types::units::Unit::Inch; }

// The tab record whatever the tab length: clicks edit points of a toolpath
// whose tabs have no length yet.
std::optional<CncTabSpec> tab_record(const Toolpath& t, const core::project_store::Project& project,
                                     bool force_manual) {
  // The tab length is deliberately not tested here; cnc_tab_spec adds that test for drawing.
  if (!toolpath_takes_tabs(t)) return std::nullopt;
  auto tabs = core::gcode::cnc_tabs::cnc_tab_spec_from_toolpath(toolpath_model::project_toolpath_from_ui(t),
                                                                inch(project) ? 4 : 3, manual_points_for_tabs(t, project),
                                                                inch(project));
  if (!tabs) return std::nullopt;
  CncTabSpec out = std::move(tabs).value();
  // Forcing manual placement changes only the returned record; the toolpath keeps its own
  // automatic flag.
  out.automatic = t.cnc_tab_auto && !force_manual;
  return out;
}

// An empty set means nothing is skipped: tab_bodies then falls back to the whole body, and
// manual_points_for_tabs keeps all stored points.
std::set<std::size_t> nested_set(const Toolpath& t, const core::project_store::Project& project) {
  return gs::tab_placement_generation_or_nothing(t, project, [&] { return gs::nested_tab_skip_indices(t, project); });
}

// Each body is paired with its shape index, the same index that is looked up in the nested set.
std::vector<std::pair<std::size_t, std::string>> per_shape_bodies(const Toolpath& t,
                                                                  const core::project_store::Project& project) {
  return gs::tab_placement_generation_or_nothing(t, project, [&] { return gs::shape_bodies(t, project); });
}

// The bodies tabs go on: each shape's own when nested shapes are skipped
// and there are some, else the whole body before tabs.
std::vector<std::string> tab_bodies(const Toolpath& t, const core::project_store::Project& project) {
  std::vector<std::string> out;
  // With a single shape there is no other shape of the toolpath it could be nested in, so the
  // generation is spared.
  if (t.cnc_tab_skip_nested_shapes && t.shape_indices.size() > 1) {
    const std::set<std::size_t> nested = nested_set(t, project);
    if (!nested.empty()) {
      for (auto& [index, body] : per_shape_bodies(t, project)) {
        if (!nested.contains(index)) out.push_back(std::move(body));
      }
      // This list may be empty, when each generated body belongs to a nested shape; the toolpath
      // then gets no spans and no automatic markers.
      return out;
    }
  }
  // One empty body rather than an empty list, so callers still loop once, over a body without any
  // text.
  if (t.shape_indices.empty()) return {std::string()};
  const gs::Body whole = gs::tab_placement_generation_or_nothing(
      t, project, [&] { return gs::generate_toolpath_raw_before_cnc_tabs_cached(t, project); });
  out.push_back(whole ? *whole : std::string());
  return out;
}

struct TabStyle {
  float span_width;
  Rgb span;
  float half;
  Rgb fill;
};

// The automatic style takes precedence. tab_markers does not pass both flags as true: placing on
// the focused toolpath turns its manual view on, which clears auto_shown.
TabStyle style_for(bool auto_shown, bool active) {
  if (auto_shown) return {4.0f, {40, 120, 255}, 5.0f, {80, 160, 255}};
  if (active) return {4.5f, {60, 140, 255}, 5.0f, {100, 180, 255}};
  return {3.5f, {100, 160, 240}, 4.5f, {160, 200, 255}};
}

}  // namespace

// The kind is derived from the toolpath on each call, so a change of machining or profile type
// takes effect at once, without a stored flag to keep in step.
bool toolpath_takes_tabs(const Toolpath& t) {
  return toolpath_model::traits(toolpath_model::kind_of(t)).holding_tabs && t.cnc_tabs_enabled;
}

std::optional<CncTabSpec> cnc_tab_spec(const Toolpath& t, const core::project_store::Project& project,
                                       bool force_manual) {
  // Written as a negated comparison so that a NaN length is refused along with zero and negative
  // ones.
  if (!toolpath_takes_tabs(t) || !(t.cnc_tab_length > 0.0f)) return std::nullopt;
  return tab_record(t, project, force_manual);
}

std::vector<TabPoint> manual_points_for_tabs(const Toolpath& t, const core::project_store::Project& project) {
  // Nesting matters only for manual placement with skipping on and at least two shapes; otherwise
  // the stored points are returned without generating anything.
  if (t.cnc_tab_auto || !t.cnc_tab_skip_nested_shapes || t.shape_indices.size() <= 1) return t.cnc_tabs_manual;
  const std::set<std::size_t> nested = nested_set(t, project);
  if (nested.empty()) return t.cnc_tabs_manual;
  // Only whether a distance exists is used, not its value, so any probe point would do; the origin
  // is as good as another.
  const PointF32 probe{0.0f, 0.0f};
  for (const auto& [index, body] : per_shape_bodies(t, project)) {
    if (!nested.contains(index) && core::tabs::placement::min_distance_to_cut_path(body, probe)) {
      return t.cnc_tabs_manual;
    }
  }
  // No shape outside the nested set has a cut path, so there is nothing left for the points to
  // hold.
  return {};
}

std::optional<std::size_t> nearest_manual_index(const std::vector<TabPoint>& points, float x, float y, float radius) {
  std::optional<std::size_t> best;
  float best_d2 = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float dx = points[i].first - x;
    const float dy = points[i].second - y;
    const float d2 = dx * dx + dy * dy;
    // The radius edge counts as inside, while the strict second comparison keeps the lower index
    // on a tie. For (0, 0), (3, 0) and (1.5, 0) seen from (1, 0) with radius 1, the squares are 1,
    // 4 and 0.25, so index 0 is taken first and then replaced by 2.
    if (d2 <= radius * radius && d2 < best_d2) {
      best_d2 = d2;
      best = i;
    }
  }
  return best;
}

TabMarks tab_markers(const ui_memory::UiMemory& memory, const CoordinateTransformer& transform,
                     const core::project_store::Project& project, const toolpath_sync::ToolpathStore& store) {
  TabMarks marks;
  const bool place_active = memory.get_or(slots::cnc_tab_place_active, false);
  const std::optional<std::string> focused =
      memory.get_or(slots::show_toolpath_panel, false) ? focused_name(memory) : std::nullopt;
  // Automatic mode is assumed while its slot is unset, so a fresh session shows the automatic
  // view.
  const bool manual_view = place_active || !memory.get_or(slots::cnc_tab_auto_mode, true);

  // Copies first; generation below never reads the store.
  std::vector<std::pair<std::string, Toolpath>> toolpaths;
  for (const auto& [name, t] : store.toolpaths) {
    const auto shown = project.toolpath_visibility().find(name);
    // A toolpath without a visibility entry counts as shown; only an explicit false hides it.
    if (shown != project.toolpath_visibility().end() && !shown->second) continue;
    if (!toolpath_takes_tabs(t)) continue;
    toolpaths.emplace_back(name, t);
  }

  for (const auto& [name, t] : toolpaths) {
    const bool is_focused = focused && *focused == name;
    const std::optional<CncTabSpec> tab_setup = cnc_tab_spec(t, project, is_focused && manual_view);
    if (!tab_setup) continue;
    const std::vector<std::string> bodies = tab_bodies(t, project);
    // Must use the same condition as the force_manual argument above, or the colours would
    // disagree with the placement really used.
    const bool auto_shown = t.cnc_tab_auto && !(is_focused && manual_view);
    const TabStyle style = style_for(auto_shown, is_focused && place_active);

    for (const std::string& body : bodies) {
      for (const std::vector<PointF32>& line : core::gcode::cnc_tabs::tab_span_world_polylines(body, *tab_setup)) {
        // A single point makes no line to draw.
        if (line.size() < 2) continue;
        TabSpanLine span{{}, style.span_width, style.span};
        for (const PointF32& p : line) span.points.push_back(transform.to_screen({p.x, p.y}));
        marks.spans.push_back(std::move(span));
      }
    }
    std::vector<PointF32> centres;
    // Automatic centres depend on the path of each body. Hand-placed ones are already world
    // points, so they are added once, outside the body loop; inside it they would repeat for each
    // body.
    if (tab_setup->automatic) {
      for (const std::string& body : bodies) {
        for (const PointF32& p : core::gcode::cnc_tabs::tab_marker_world_points(body, *tab_setup)) centres.push_back(p);
      }
    } else {
      for (const auto& [x, y] : tab_setup->manual_points) centres.push_back({x, y});
    }
    for (const PointF32& p : centres) {
      const Point c = transform.to_screen({p.x, p.y});
      if (transform.canvas_rect.contains(c)) marks.markers.push_back({c, style.half, style.fill});
    }
  }
  return marks;
}

bool handle_tab_placement_click(ui_memory::UiMemory& memory, const core::project_store::Project& project,
                                toolpath_sync::ToolpathStore& store, float x, float y, float pixel) {
  if (!memory.get_or(slots::show_toolpath_panel, false) || !memory.get_or(slots::tab_placement_active, false)) return false;
  const std::optional<std::string> name = focused_name(memory);
  if (!name) return false;
  const auto found = store.toolpaths.find(*name);
  if (found == store.toolpaths.end() || !toolpath_takes_tabs(found->second)) return false;
  // Generation works on this copy, and the entry is looked up again by name before it is edited.
  const Toolpath copy = found->second;
  const std::set<std::size_t> nested = nested_set(copy, project);
  const auto bodies = per_shape_bodies(copy, project);
  if (bodies.empty()) return false;
  // Built as manual, because the click is about to switch automatic placement off.
  const std::optional<CncTabSpec> record = tab_record(copy, project, true);

  auto target = store.toolpaths.edit().find(*name);
  if (target == store.toolpaths.edit().end()) return false;
  Toolpath& t = target.value();
  // Set before the hit test, so a click that misses the cuts still leaves the toolpath in manual
  // placement, although the function returns false.
  t.cnc_tab_auto = false;
  // Removal is tried first, so a new point cannot be placed within 12 pixels of an existing one.
  // At 0.1 units per pixel that is a radius of 1.2 units.
  if (const auto near = nearest_manual_index(t.cnc_tabs_manual, x, y, kTabRemovePixels * pixel)) {
    t.cnc_tabs_manual.erase(t.cnc_tabs_manual.begin() + static_cast<std::ptrdiff_t>(*near));
  } else {
    // Needed only for projecting a new point; removal above works without a record.
    if (!record) return false;
    std::optional<core::gcode::cnc_tabs::LoopProjection> best;
    for (const auto& [index, body] : bodies) {
      if (nested.contains(index)) continue;
      const auto hit = core::gcode::cnc_tabs::project_point_to_loop_path(body, *record, {x, y});
      // The limit is 32 pixels in world units, edge included, and the nearest cut over all bodies
      // wins. At equal distance the earlier body is kept.
      if (hit && hit->distance <= kTabPlacePixels * pixel && (!best || hit->distance < best->distance)) best = hit;
    }
    if (!best) return false;
    // The projected point is stored, not the clicked one, so the tab lies on the cut.
    t.cnc_tabs_manual.emplace_back(best->x, best->y);
  }
  // Reached only when a point was added or removed; the early returns above ask for no refresh or
  // repaint.
  project_screen::refresh_toolpaths(memory);
  repaint_signal::request_repaint();
  return true;
}

}  // namespace app::canvas::tab_placement
