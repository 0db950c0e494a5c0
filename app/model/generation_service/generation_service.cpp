/*
 * Turns a toolpath and its project into G-code bodies, for saving and for the canvas, and keeps
 * them in caches keyed by digests of their inputs. A mill passes through stages: a body before
 * holding tabs, then the tabs written in, with the raw and preview paths sharing a body where
 * their settings come to the same cut. Other kinds are made in one step, and some V-bit pockets
 * are handed to the V-carve generator. Raw bodies are made once per key even when several threads
 * ask together. The caches are shared by the whole process and must be emptied when another
 * project is opened.
 */
#include "app/model/generation_service/generation_service.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/generation_service/lru_map.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "core/gcode/cnc_tabs/tab_rewrite.hpp"
#include "core/gcode/pocket/composite_pocket.hpp"
#include "core/gcode/saving/posted_bodies.hpp"
#include "core/gcode/output/drill_output.hpp"
#include "core/gcode/output/fluting.hpp"
#include "core/gcode/motion/lead_adjustments.hpp"
#include "core/gcode/output/selected_shapes.hpp"
#include "core/gcode/vcarve/inlay_end_mill.hpp"
#include "core/gcode/vcarve/vcarve_program.hpp"
#include "core/geometry/fill_tune.hpp"

namespace app::generation_service {

namespace ps = core::project_store;
using core::gcode::composite_pocket::CompositePocketPlan;
using core::gcode::gcode::GCodeConfig;
using generation_settings::gcode_config_for_toolpath;
using toolpath_model::Machining;
using toolpath_model::ProfileType;

// ---------------------------------------------------------------------------
// Caches and single flight
// ---------------------------------------------------------------------------

namespace {

// An LruMap behind one mutex. Values are returned as copies, because a pointer into the map could
// be left dangling by another thread's insert or clear once the lock is released.
template <class V>
struct LockedLru {
  explicit LockedLru(std::size_t capacity) : map(capacity) {}
  std::mutex mutex;
  LruMap<V> map;

  // An absent key gives nullopt rather than a default value, so a kept answer of false can be told
  // from no answer at all.
  std::optional<V> get(std::uint64_t key) {
    std::lock_guard lock(mutex);
    if (V* v = map.get(key)) return *v;
    return std::nullopt;
  }
  void insert(std::uint64_t key, V value) {
    std::lock_guard lock(mutex);
    map.insert(key, std::move(value));
  }
  void remove(std::uint64_t key) {
    std::lock_guard lock(mutex);
    map.remove(key);
  }
  void clear() {
    std::lock_guard lock(mutex);
    map.clear();
  }
  std::size_t size() {
    std::lock_guard lock(mutex);
    return map.size();
  }
};

// Keys whose generation failed. Unlike the caches it has no capacity: a key stays until the set is
// cleared, so a failure is not forgotten and tried again in between.
struct KeySet {
  std::mutex mutex;
  std::unordered_set<std::uint64_t> keys;

  bool contains(std::uint64_t key) {
    std::lock_guard lock(mutex);
    return keys.contains(key);
  }
  void add(std::uint64_t key) {
    std::lock_guard lock(mutex);
    keys.insert(key);
  }
  void clear() {
    std::lock_guard lock(mutex);
    keys.clear();
  }
};

// The caches are function-local statics, built on first use, which the language makes safe when
// several threads get there first together.
LockedLru<Body>& raw_cache() {
  static LockedLru<Body> cache(kRawCacheCapacity);
  return cache;
}
LockedLru<Body>& preview_cache() {
  static LockedLru<Body> cache(kPreviewCacheCapacity);
  return cache;
}
// Bodies of single shapes within a pocket, so that editing one shape of a large selection leaves
// the others' bodies usable.
LockedLru<Body>& shape_pocket_cache() {
  static LockedLru<Body> cache(kShapePocketCacheCapacity);
  return cache;
}
// Plans are held by shared pointer so that a lookup copies only the pointer while the lock is
// held. The plan behind it is const, since several callers may be reading it.
LockedLru<std::shared_ptr<const CompositePocketPlan>>& composite_plan_cache() {
  static LockedLru<std::shared_ptr<const CompositePocketPlan>> cache(kPlanCacheCapacity);
  return cache;
}
using ShapeBodies = std::vector<std::pair<std::size_t, std::string>>;
LockedLru<std::shared_ptr<const ShapeBodies>>& shape_bodies_cache() {
  static LockedLru<std::shared_ptr<const ShapeBodies>> cache(kPlanCacheCapacity);
  return cache;
}
// This cache and the two after it use the same key, the one made from the selection. They have to
// stay separate, because each holds the answer to a different question.
LockedLru<bool>& raised_only_cache() {
  static LockedLru<bool> cache(kAnswerCacheCapacity);
  return cache;
}
LockedLru<bool>& clears_in_rows_cache() {
  static LockedLru<bool> cache(kAnswerCacheCapacity);
  return cache;
}
LockedLru<bool>& saves_time_cache() {
  static LockedLru<bool> cache(kAnswerCacheCapacity);
  return cache;
}
KeySet& failed_preview_keys() {
  static KeySet set;
  return set;
}
KeySet& failed_tab_placement_keys() {
  static KeySet set;
  return set;
}
KeySet& failed_laser_keys() {
  static KeySet set;
  return set;
}

// One mutex per generation key, with the outer mutex guarding the table itself. The entries are
// shared pointers so that a thread can go on holding a key's mutex after its entry is erased.
struct GenerationLocks {
  std::mutex mutex;
  std::unordered_map<std::uint64_t, std::shared_ptr<std::mutex>> locks;
};
GenerationLocks& generation_locks() {
  static GenerationLocks locks;
  return locks;
}

// Relaxed ordering is enough: the number is only counted and read, and no other data is published
// through it.
std::atomic<std::uint64_t> generator_run_count{0};

// Every call into a generator goes through here, so the count is exact.
template <class F>
auto run_generator(F&& f) {
  // Counted before the call, so a run that ends in an exception counts too.
  generator_run_count.fetch_add(1, std::memory_order_relaxed);
  return f();
}

Body shared(std::string text) { return std::make_shared<const std::string>(std::move(text)); }
// A real pointer to an empty text, not null. A null Body means a cache miss here, while this one
// means there is nothing to cut or draw.
Body empty_body() { return shared(std::string()); }

bool inch(const ps::Project& project) { return project.unit == core_types::units::Unit::Inch; }

std::span<const core::drawing::Shape> shapes_of(const ps::Project& project) { return project.drawing().shapes(); }

// The record in the form the generators take. The toolpath's present body is not passed along,
// only its settings.
ps::Toolpath converted(const Toolpath& t) {
  return toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText());
}

// Only a mill's body is cut before its holding tabs are written in.
bool no_tab_stage(const Toolpath& t) { return t.machining != Machining::mill; }

// Empty text counts as blank too. The cast is needed because isspace is undefined for a negative
// char, which bytes above 127 can be.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

// The lock is not held while compute runs, so two threads that miss together both compute. That
// costs a repeated run but never makes other lookups wait for one.
template <class V, class F>
V cached_answer(LockedLru<V>& cache, std::uint64_t key, F&& compute) {
  if (auto hit = cache.get(key)) return *hit;
  V value = compute();
  cache.insert(key, value);
  return value;
}

}  // namespace

// Null when the key is not held. This only looks and never starts a generation.
Body cached_raw_body(std::uint64_t key) { return raw_cache().get(key).value_or(nullptr); }
Body cached_preview_body(std::uint64_t key) { return preview_cache().get(key).value_or(nullptr); }
std::size_t raw_cache_size() { return raw_cache().size(); }
std::size_t preview_cache_size() { return preview_cache().size(); }
std::size_t shape_pocket_cache_size() { return shape_pocket_cache().size(); }
std::size_t composite_plan_cache_size() { return composite_plan_cache().size(); }

std::size_t generation_lock_count() {
  std::lock_guard lock(generation_locks().mutex);
  return generation_locks().locks.size();
}

std::uint64_t generator_runs() { return generator_run_count.load(std::memory_order_relaxed); }

// The entry is made on first request. The returned copy is taken while the table is locked, which
// clear_caches relies on when it judges by the reference count whether a mutex is in use.
std::shared_ptr<std::mutex> generation_lock_for(std::uint64_t key) {
  GenerationLocks& all = generation_locks();
  std::lock_guard lock(all.mutex);
  std::shared_ptr<std::mutex>& entry = all.locks[key];
  if (!entry) entry = std::make_shared<std::mutex>();
  return entry;
}

// Single flight per key: the first caller runs produce while others asking for the same key wait
// on its mutex, and other keys go on undisturbed. If produce throws, nothing is stored and the
// exception reaches the caller. As the mutex is not recursive, produce must not ask for its own
// key.
Body get_or_generate_raw(std::uint64_t key, const std::function<std::string()>& produce) {
  if (Body hit = cached_raw_body(key)) return hit;
  // Declared before the guard so that it is destroyed after it: the mutex is unlocked first and
  // only then may the last reference to it go.
  const std::shared_ptr<std::mutex> key_lock = generation_lock_for(key);
  // Unwinding releases the key's mutex, so a failed generation leaves it
  // free for the next request.
  std::lock_guard hold(*key_lock);
  // Looked up again because another thread may have made the body while this one waited. Without
  // this, two simultaneous requests would generate it twice, one after the other.
  if (Body hit = cached_raw_body(key)) return hit;
  Body body = shared(produce());
  raw_cache().insert(key, body);
  return body;
}

// ---------------------------------------------------------------------------
// Raw generation
// ---------------------------------------------------------------------------

namespace {

// What a pocket cut with a V-bit needs to be generated as a V-carve. The defaults describe a
// carving pass without clearance, and vbit_pocket_case changes only what differs.
struct VbitPocketCase {
  ps::ToolInfo carve_tool;
  std::optional<ps::ToolInfo> clearance_tool;
  float rest_diameter = 0.0f;
  float allowance = 0.0f;
  bool finishing_pass = true;
  bool emit_clearance = false;
  bool emit_carve = true;
};

// Recognises two forms: a pocket whose own tool is V-bit-like, and the roughing half of a pair
// whose finishing half holds a V-bit. For anything else it gives nullopt and the toolpath goes on
// as an ordinary mill. Whether the shapes suit a carve is for the caller to ask.
std::optional<VbitPocketCase> vbit_pocket_case(const Toolpath& t, const ps::Project& project) {
  if (t.machining != Machining::mill || t.profile_type != ProfileType::Pocket) return std::nullopt;
  // Pockets that do not subtract nested shapes, or that have hand-placed islands, are left to the
  // ordinary pocket generator.
  if (!t.pocket_subtract_nested_shapes || !t.pocket_manual_toggles.empty()) return std::nullopt;
  const std::string base = toolpath_model::strip_pocket_role_suffix(t.name);
  VbitPocketCase c;
  if (t.tool.is_vbit_like()) {
    c.carve_tool = toolpath_model::core_tool_from_sidebar(t.tool);
    // With area clearing on, one V-bit both clears and carves, as emit_carve stays true by
    // default. Without it the pass only carves, and takes as its rest diameter that of the tool
    // which went before.
    if (t.pocket_area_clear) {
      c.emit_clearance = true;
    } else {
      c.rest_diameter = generation_settings::finishing_rest_from_tool_diameter(t, project);
    }
    return c;
  }
  const auto [roughing, finishing] = toolpath_model::pocket_pair_names(base);
  // The name has to be exactly the roughing name built from the stripped base. A roughing pass
  // that also cuts the finishing contour is not treated as half of a V-bit pair.
  if (t.name != roughing || !t.pocket_area_clear || t.pocket_emit_finishing_contour) return std::nullopt;
  const auto it = project.toolpaths().find(finishing);
  if (it == project.toolpaths().end()) return std::nullopt;
  const auto* partner = std::get_if<ps::CncParams>(&it->second.params);
  // Written as a negated comparison so that a NaN angle is refused along with zero and negative
  // ones.
  if (!partner || !partner->tool.is_vbit() || !(partner->tool.included_angle_deg > 0.001f)) return std::nullopt;
  // The roles swap here: the partner's V-bit becomes the carving tool and this toolpath's own tool
  // does the clearance. The generator is given both, though this pass puts out the clearance
  // alone.
  c.carve_tool = partner->tool;
  c.clearance_tool = toolpath_model::core_tool_from_sidebar(t.tool);
  c.allowance = t.pocket_finishing_allowance;
  c.finishing_pass = t.pocket_finishing_pass;
  c.emit_clearance = true;
  c.emit_carve = false;
  return c;
}

// Keeps the converted record but replaces its CNC parameters with V-carve ones. The depths come
// from the toolpath, the milling direction and ramp from its CNC side, and the tools and passes
// from the case.
ps::Toolpath as_raised_vcarve(const Toolpath& t, const VbitPocketCase& c) {
  ps::Toolpath out = converted(t);
  // Falls back to default CNC parameters if the converted record holds another kind, instead of
  // letting std::get throw.
  const ps::CncParams cnc = std::get_if<ps::CncParams>(&out.params) ? std::get<ps::CncParams>(out.params)
                                                                     : ps::CncParams{};
  ps::VCarveParams v;
  v.tool = c.carve_tool;
  v.milling_direction = cnc.milling_direction;
  v.pocket_strategy = "Zigzag";
  v.clearance_prior_tools.clear();
  v.ramp_mode = cnc.ramp_mode;
  v.clearance_tool = c.clearance_tool;
  v.start_depth = t.start_depth;
  v.finish_depth = t.finish_depth;
  v.pocket_finishing_allowance = c.allowance;
  v.rest_from_tool_diameter = c.rest_diameter;
  v.ramp_distance = cnc.ramp_distance;
  v.restrict_depth_enabled = true;
  // Fixed at true because vbit_pocket_case lets through only pockets that subtract nested shapes.
  v.pocket_subtract_nested_shapes = true;
  // In the single-tool form there is no clearance tool, so this is false even where emit_clearance
  // is true.
  v.clearance_enabled = c.clearance_tool.has_value();
  v.pocket_finishing_pass = c.finishing_pass;
  v.emit_clearance = c.emit_clearance;
  v.emit_carve = c.emit_carve;
  out.params = v;
  return out;
}

}  // namespace

Body generate_toolpath_raw_cached(const Toolpath& t, const ps::Project& project) {
  // Tried before the kinds below, since such a pocket is stored as a mill. The cheaper test on the
  // settings comes first, so the shapes are examined only for pockets that could qualify.
  if (const auto vbit = vbit_pocket_case(t, project); vbit && selection_is_raised_only_cached(t.shape_indices, project)) {
    const ps::Toolpath carve = as_raised_vcarve(t, *vbit);
    KeyHasher h;
    // The tag keeps this key apart from a plain V-carve key over the same fields. The text of the
    // built parameters brings in what was read from the finishing partner, such as its V-bit, so
    // editing the partner gives a new key.
    h.tag("vbit_pocket_as_vcarve");
    h.word(hash_vcarve_generation_key(t, project));
    h.text(ps::debug_string(carve.params));
    return get_or_generate_raw(h.finish(), [&] {
      return run_generator([&] {
        return core::gcode::vcarve::generate_vcarve_gcode(carve, shapes_of(project), inch(project), project.safe_z);
      });
    });
  }
  switch (t.machining) {
    case Machining::vcarve:
      return get_or_generate_raw(hash_vcarve_generation_key(t, project), [&] {
        ps::Toolpath carve = converted(t);
        if (auto* v = std::get_if<ps::VCarveParams>(&carve.params)) {
          // A partner's tool diameter replaces the toolpath's own rest diameter only when it is
          // above 0, the value that stands for no partner. The V-carve key includes the same
          // diameter, so the stored body follows a change of the partner's tool.
          const float partner = vcarve_partner_rest_diameter(t.name, carve, project);
          if (partner > 0.0f) v->rest_from_tool_diameter = partner;
        }
        return run_generator([&] {
          return core::gcode::vcarve::generate_vcarve_gcode(carve, shapes_of(project), inch(project), project.safe_z);
        });
      });
    case Machining::fluting:
      return get_or_generate_raw(raw_generation_key(t, project), [&] {
        return run_generator([&] {
          return core::gcode::fluting::generate_fluting_gcode(converted(t), shapes_of(project), inch(project),
                                                              project.safe_z);
        });
      });
    case Machining::drill:
      return get_or_generate_raw(raw_generation_key(t, project), [&] {
        return run_generator([&] {
          return core::gcode::drill_output::generate_drill_gcode(converted(t), shapes_of(project), inch(project),
                                                                 project.safe_z);
        });
      });
    case Machining::laser:
      // A laser's body is the text the toolpath already carries. No generator runs, so the run
      // count does not move.
      return get_or_generate_raw(raw_generation_key(t, project), [&] { return std::string(t.gcode.view()); });
    case Machining::mill: break;
  }
  // Where the preview settings would give the same cut, one body serves both uses instead of being
  // generated twice.
  if (raw_gcode_matches_gfx_preview_config(t, project)) {
    // A tabbed body the project file held is seeded under the raw key.
    if (cnc_tabs_apply(t)) {
      if (Body seeded = cached_raw_body(raw_generation_key(t, project))) return seeded;
    }
    return generate_toolpath_raw_gfx_preview_cached(t, project);
  }
  // Finished before the raw key is asked for below, so that a thread does not hold the mutexes of
  // two keys at once.
  Body before = generate_toolpath_raw_before_cnc_tabs_cached(t, project);
  if (!cnc_tabs_apply(t)) return before;
  return get_or_generate_raw(raw_generation_key(t, project), [&] {
    // The last argument is false so that nested shapes, if they are cut one by one, use the real
    // step-downs and not those of the preview.
    return apply_cnc_tabs_for_generation(t, project, *before, gcode_config_for_toolpath(t, project).decimals, false);
  });
}

void warm_raw_gcode_cache(const Toolpath& toolpath, const ps::Project& project) {
  // Without shapes there is nothing worth keeping ready.
  if (toolpath.shape_indices.empty()) return;
  (void)generate_toolpath_raw_cached(toolpath, project);
}

// ---------------------------------------------------------------------------
// Before holding tabs
// ---------------------------------------------------------------------------

void apply_preview_adjustments(GCodeConfig& c) {
  // The preview cuts the full depth in one pass: a finish depth of -6 sets the step-down to 6. A
  // depth of practically zero leaves the step-down as it was.
  const float depth = std::fabs(c.finish_depth);
  if (depth > 0.000001f) c.step_down = depth;
  // For a shaped cutter the step-overs are raised to at least a fifth of the diameter and never
  // lowered. With a 6 mm cutter the floor is 1.2, so 0.5 becomes 1.2 and 2 stays 2.
  // raw_gcode_matches_gfx_preview_config tests against the same limits, so the two have to be
  // changed together.
  const float t = std::fabs(0.2f * c.cutter_diameter);
  if (c.shaped_cutter && t > 0.000001f) {
    if (c.step_over + 0.0001f < t) c.step_over = t;
    if (c.finish_step_over + 0.0001f < t) c.finish_step_over = t;
  }
}

CompositePocketPlan get_or_compute_composite_plan(std::span<const std::uint64_t> indices, bool subtract_nested,
                                                  ProfileType profile_type, const ps::Project& project) {
  // Other requests get an empty plan, which has neither merged fills nor absorbed shapes. As only
  // nested-subtracting pockets pass this point, the key need not carry the profile type or the
  // flag.
  if (indices.size() < 2 || profile_type != ProfileType::Pocket || !subtract_nested) return {};
  const std::uint64_t key = composite_plan_key(indices, project);
  if (auto hit = composite_plan_cache().get(key)) return **hit;
  CompositePocketPlan plan = core::gcode::composite_pocket::plan_composite_pockets(
      shapes_of(project), indices, project.unit, ProfileType::Pocket);
  composite_plan_cache().insert(key, std::make_shared<const CompositePocketPlan>(plan));
  return plan;
}

// Gives nullopt when the toolpath is no inlay pocket, so that the caller goes on with the ordinary
// body. Settings that cannot be cut, or a tool too wide for the shapes, give a note as the body
// instead of an exception, and the note is then cached like any other body.
std::optional<std::string> end_mill_inlay_body(const Toolpath& t, const ps::Project& project, bool preview) {
  if (!t.inlay || t.profile_type != ProfileType::Pocket) return std::nullopt;
  namespace inlay = core::gcode::vcarve;
  if (const auto problem = t.inlay->settings.problem()) return inlay::end_mill_inlay_failure_note(*problem);
  const auto half =
      inlay::end_mill_inlay_half_drawing(shapes_of(project), t.shape_indices, inch(project), *t.inlay, t.tool.diameter);
  if (!half) {
    return inlay::end_mill_inlay_failure_note(inlay::end_mill_inlay_too_wide_reason(inch(project), t.tool.diameter));
  }
  // The settings are derived from a copy with the inlay's depths, so what follows from the depth
  // agrees with it.
  Toolpath copy = t;
  const ps::InlaySettings& s = t.inlay->settings;
  copy.start_depth = 0.0f;
  // With a pocket depth of 5, a glue gap of 0.5 and 1 proud, the pocket half is cut 5 deep and the
  // other half 5 - 0.5 + 1 = 5.5.
  copy.finish_depth = t.inlay->role == ps::InlayRole::Pocket ? s.pocket_depth : s.pocket_depth - s.glue_gap + s.proud;
  GCodeConfig config = gcode_config_for_toolpath(copy, project);
  // Has to come after the depths are set, because the single preview pass is taken from the finish
  // depth in the config.
  if (preview) apply_preview_adjustments(config);
  return run_generator([&] {
    return core::gcode::gcode::generate_gcode_for_selected_shapes(half->shapes, half->selection, config,
                                                                  inch(project));
  });
}

bool selection_is_raised_only_cached(std::span<const std::uint64_t> indices, const ps::Project& project) {
  return cached_answer(raised_only_cache(), composite_plan_key(indices, project), [&] {
    return core::gcode::vcarve::selection_is_raised_only(shapes_of(project), indices, inch(project));
  });
}

bool vcarve_clears_in_rows_cached(std::span<const std::uint64_t> indices, const ps::Project& project, bool asked) {
  // An unasked question is answered without touching the cache. What is stored therefore always
  // belongs to the asked case, and the key does not have to say which it was.
  if (!asked) return false;
  return cached_answer(clears_in_rows_cache(), composite_plan_key(indices, project), [&] {
    return core::gcode::vcarve::vcarve_clears_in_rows(shapes_of(project), indices, inch(project), true);
  });
}

bool clearance_mill_saves_time_unrestricted_cached(std::span<const std::uint64_t> indices,
                                                   const ps::Project& project) {
  // The last argument below is fixed at false and is not part of the key. A variant passing true
  // would need a cache of its own.
  return cached_answer(saves_time_cache(), composite_plan_key(indices, project), [&] {
    return core::gcode::vcarve::clearance_mill_saves_time(shapes_of(project), indices, inch(project), false);
  });
}

// Joins the bodies with a lift to safe height between neighbours. "A", a blank and "B" give A, a
// line end, the lift and then B: the blank one adds no lift, and none goes before the first body
// kept.
std::string join_shape_bodies(const std::vector<std::string_view>& bodies, const GCodeConfig& config) {
  std::string out;
  bool first = true;
  for (const std::string_view body : bodies) {
    if (blank(body)) continue;
    if (!first) {
      if (!out.empty() && out.back() != '\n') out.push_back('\n');
      out += "G0 Z" + config.fmt(config.safe_z) + "\n";
    }
    out += body;
    first = false;
  }
  return out;
}

namespace {

// Makes a pocket one shape at a time, each body under its own key, and joins them in selection
// order. An edit to one shape then reruns the generator only for those whose key it changes.
std::string pocket_shape_by_shape(const Toolpath& t, const ps::Project& project, const GCodeConfig& config,
                                  const CompositePocketPlan& plan) {
  const auto shapes = shapes_of(project);
  std::vector<Body> kept;
  for (const std::uint64_t i : t.shape_indices) {
    // An absorbed shape is already part of another shape's fill, and cutting it by itself would
    // cut that area twice.
    if (!plan.absorbed.empty() && plan.absorbed.contains(i)) continue;
    const auto region = plan.fills.find(i);
    KeyHasher h;
    // The leading flag keeps the two forms of key apart. A shape with a planned fill is identified
    // by the polygons of that fill, which also depend on its neighbours; any other by its own
    // revision.
    if (region != plan.fills.end()) {
      h.flag(true);
      h.word(i);
      core::geometry::fill_tune::hash_geo_polygons(region->second, h);
      hash_pocket_preview_config(config, h);
      if (i < shapes.size()) hash_toggles_overlapping_shape(t.pocket_manual_toggles, shapes[i], h);
    } else {
      // An index past the drawing with no planned fill has nothing to cut, and reading its
      // revision would run off the end of the shapes.
      if (i >= shapes.size()) continue;
      h.flag(false);
      h.word(i);
      h.word(shapes[i].geometry_revision);
      hash_pocket_preview_config(config, h);
      hash_toggles_overlapping_shape(t.pocket_manual_toggles, shapes[i], h);
    }
    const std::uint64_t key = h.finish();
    // The reference is to the slot in kept, so assigning to it below also fills the list. It must
    // not be used after the next emplace_back, which may move the elements.
    Body& body = kept.emplace_back(shape_pocket_cache().get(key).value_or(nullptr));
    if (!body) {
      // The generator is given this one shape, so its plan holds only this shape's fill. Without
      // that entry it would cut the bare outline and ignore the nested shapes.
      CompositePocketPlan own;
      if (region != plan.fills.end()) own.fills.emplace(i, region->second);
      const std::size_t one[] = {i};
      body = shared(run_generator([&] {
        return core::gcode::gcode::generate_gcode_for_selected_shapes_with_composite_plan(shapes, one, config,
                                                                                        inch(project), own);
      }));
      shape_pocket_cache().insert(key, body);
    }
  }
  // The views point into strings owned by the bodies in kept, which has to live until the join is
  // done.
  std::vector<std::string_view> views;
  for (const Body& body : kept) views.emplace_back(*body);
  return join_shape_bodies(views, config);
}

// An inlay is settled first, because its shapes and depths replace the toolpath's own. A pocket
// whose cut equals the preview's is then put together from per-shape bodies, and everything else
// is generated in one run over the selection.
std::string before_tabs_body(const Toolpath& t, const ps::Project& project) {
  const auto shapes = shapes_of(project);
  const bool same_as_preview = raw_gcode_matches_gfx_preview_config(t, project);
  if (auto inlay = end_mill_inlay_body(t, project, same_as_preview)) return std::move(*inlay);
  GCodeConfig config = gcode_config_for_toolpath(t, project);
  if (same_as_preview) apply_preview_adjustments(config);
  const CompositePocketPlan plan =
      get_or_compute_composite_plan(t.shape_indices, t.pocket_subtract_nested_shapes, t.profile_type, project);
  if (same_as_preview && t.profile_type == ProfileType::Pocket) return pocket_shape_by_shape(t, project, config, plan);
  return run_generator([&] {
    return core::gcode::gcode::generate_gcode_for_selected_shapes_with_composite_plan(shapes, t.shape_indices, config,
                                                                                    inch(project), plan);
  });
}

}  // namespace

Body generate_toolpath_raw_before_cnc_tabs_cached(const Toolpath& t, const ps::Project& project) {
  if (t.shape_indices.empty()) return empty_body();
  // This does not loop: generate_toolpath_raw_cached comes back here only for mills, and those do
  // not take this branch.
  if (no_tab_stage(t)) return generate_toolpath_raw_cached(t, project);
  return get_or_generate_raw(hash_toolpath_before_cnc_tabs_key(t, project),
                             [&] { return before_tabs_body(t, project); });
}

// ---------------------------------------------------------------------------
// Holding tabs
// ---------------------------------------------------------------------------

bool cnc_tabs_apply(const Toolpath& t) {
  // A mill is the kind stored with CNC parameters; its stored side is the
  // record's, and the stored tabs switch the record's.
  return t.machining == Machining::mill && t.profile_type != ProfileType::Pocket && t.cnc_tabs_enabled;
}

std::set<std::size_t> nested_tab_skip_indices(const Toolpath& t, const ps::Project& project) {
  // A single shape has no other selected shape to lie inside, so the nesting test is skipped.
  if (!t.cnc_tab_skip_nested_shapes || t.shape_indices.size() <= 1) return {};
  return core::gcode::composite_pocket::nested_shape_indices_in_selection(shapes_of(project), t.shape_indices,
                                                                          project.unit);
}

// Generates each shape by itself and pairs the body with its index in the drawing. Shapes that
// give a blank body are left out, so the result can be shorter than the selection and has to be
// matched by index, not by position.
std::vector<std::pair<std::size_t, std::string>> shape_bodies(const Toolpath& t, const ps::Project& project) {
  // The canvas asks every frame; the bodies depend on what the body before
  // tabs depends on, so they are kept under its key.
  const std::uint64_t key = hash_toolpath_before_cnc_tabs_key(t, project);
  if (auto hit = shape_bodies_cache().get(key)) return **hit;
  const GCodeConfig config = gcode_config_for_toolpath(t, project);
  auto out = std::make_shared<ShapeBodies>();
  for (const std::uint64_t i : t.shape_indices) {
    const std::size_t one[] = {i};
    std::string body = run_generator([&] {
      return core::gcode::gcode::generate_gcode_for_selected_shapes(shapes_of(project), one, config, inch(project));
    });
    if (!blank(body)) out->emplace_back(i, std::move(body));
  }
  shape_bodies_cache().insert(key, out);
  // The caller gets a copy and may change it, while the cached list stays as it is.
  return *out;
}

std::string apply_cnc_tabs_for_generation(const Toolpath& t, const ps::Project& project,
                                          const std::string& before_tabs, std::uint64_t decimals, bool preview) {
  const ps::Toolpath form = converted(t);
  if (!cnc_tabs_apply(t)) return before_tabs;
  // Leaving nested shapes without tabs requires knowing which moves belong to which shape, and the
  // joined body no longer shows that. The shapes are therefore generated again one by one, and
  // before_tabs is used only when nothing is nested.
  if (t.cnc_tab_skip_nested_shapes && t.shape_indices.size() > 1) {
    const std::set<std::size_t> nested = nested_tab_skip_indices(t, project);
    if (!nested.empty()) {
      GCodeConfig config = gcode_config_for_toolpath(t, project);
      if (preview) apply_preview_adjustments(config);
      std::vector<std::pair<std::size_t, std::string>> bodies;
      for (const std::uint64_t i : t.shape_indices) {
        const std::size_t one[] = {i};
        std::string body = run_generator([&] {
          return core::gcode::gcode::generate_gcode_for_selected_shapes_with_composite_plan(
              shapes_of(project), one, config, inch(project), CompositePocketPlan{});
        });
        if (blank(body)) continue;
        // The lift to safe height is put in front of every body but the first one kept, since the
        // cutter arrives there from the shape before.
        if (!bodies.empty()) body = "G0 Z" + config.fmt(config.safe_z) + "\n" + body;
        bodies.emplace_back(i, std::move(body));
      }
      return core::gcode::cnc_tabs::apply_cnc_tabs_to_shape_bodies(bodies, form, decimals, inch(project), nested);
    }
  }
  return core::gcode::cnc_tabs::apply_cnc_tabs_to_toolpath_body(before_tabs, form, decimals, inch(project));
}

bool tab_placement_key_failed(std::uint64_t key) { return failed_tab_placement_keys().contains(key); }
// The caller chooses the key and decides what counts as a failure. It stays remembered until
// clear_caches.
void remember_failed_tab_placement(std::uint64_t key) { failed_tab_placement_keys().add(key); }

// ---------------------------------------------------------------------------
// Canvas preview
// ---------------------------------------------------------------------------

bool raw_gcode_matches_gfx_preview_config(const Toolpath& t, const ps::Project& project) {
  // Asks whether apply_preview_adjustments would alter the cut. With a finish depth of -6, a
  // step-down of 3 gives false, as the real cut takes two passes where the preview takes one; a
  // step-down of 6 or 8 gives true. The slack of 0.0001 keeps rounding from deciding.
  const GCodeConfig c = gcode_config_for_toolpath(t, project);
  const float tip = std::fabs(0.2f * c.cutter_diameter);
  if (c.shaped_cutter && tip > 0.000001f && (c.step_over + 0.0001f < tip || c.finish_step_over + 0.0001f < tip)) {
    return false;
  }
  const float depth = std::fabs(c.finish_depth);
  // With practically no depth the adjustment leaves the step-down alone, so any step-down matches.
  if (depth <= 0.000001f) return true;
  return c.step_down + 0.0001f >= depth;
}

// Writes the tabs into a body made beforehand, which must come from the same toolpath and project
// as the key, as nothing here checks it.
Body get_or_generate_gfx_preview_raw_gcode(std::uint64_t key, const Toolpath& t, const ps::Project& project,
                                           const std::string& before_tabs) {
  if (Body hit = cached_preview_body(key)) return hit;
  const GCodeConfig config = gcode_config_for_toolpath(t, project);
  Body body = shared(apply_cnc_tabs_for_generation(t, project, before_tabs, config.decimals, true));
  preview_cache().insert(key, body);
  return body;
}

Body generate_toolpath_raw_gfx_preview_cached(const Toolpath& t, const ps::Project& project) {
  // Answered before any key is computed. V-carves and the roughing half of a V-bit pair give an
  // empty body, not null, so callers can use the result directly.
  if (t.is_vcarve() || generation_settings::is_vbit_pair_roughing(t, project)) return empty_body();
  // The look-up shared by the kinds that are made in one step. It has no single flight, so two
  // threads missing the same key may both make the body.
  const auto cached_or = [&](auto&& make) {
    const std::uint64_t key = hash_toolpath_gfx_preview_key(t, project);
    if (Body hit = cached_preview_body(key)) return hit;
    Body body = shared(make());
    preview_cache().insert(key, body);
    return body;
  };
  switch (t.machining) {
    case Machining::fluting:
      return cached_or([&] {
        return run_generator([&] {
          return core::gcode::fluting::generate_fluting_gcode(converted(t), shapes_of(project), inch(project),
                                                              project.safe_z);
        });
      });
    case Machining::drill:
      return cached_or([&] {
        return run_generator([&] {
          return core::gcode::drill_output::generate_drill_gcode(converted(t), shapes_of(project), inch(project),
                                                                 project.safe_z);
        });
      });
    case Machining::laser: return cached_or([&] { return std::string(t.gcode.view()); });
    // A V-carve has no canvas preview (above).
    case Machining::vcarve:
    case Machining::mill: break;
  }
  // A mill without tabs ends here with the body before tabs. That one is kept in the raw cache,
  // and nothing is added to the preview cache for it.
  Body before = generate_toolpath_raw_before_cnc_tabs_cached(t, project);
  if (!cnc_tabs_apply(t)) return before;
  return get_or_generate_gfx_preview_raw_gcode(hash_toolpath_gfx_preview_key(t, project), t, project, *before);
}

// Remembers a failing key so that a canvas asking again and again does not rerun the same failing
// generation. An edit that changes the key gets a new attempt, and clearing the caches allows the
// old one again.
Body preview_or_nothing(std::uint64_t key, const std::function<Body()>& produce) {
  if (failed_preview_keys().contains(key)) return empty_body();
  auto result = core::gcode::generation_fault::catch_generation_panic(produce);
  if (result) return result.value();
  // The failure's text is shown nowhere: the canvas draws nothing for it.
  failed_preview_keys().add(key);
  return empty_body();
}

Body generate_toolpath_canvas_preview(const Toolpath& t, const ps::Project& project) {
  return preview_or_nothing(hash_toolpath_gfx_preview_key(t, project),
                            [&] { return generate_toolpath_raw_gfx_preview_cached(t, project); });
}

// Gives nothing for other kinds. The result is not cached, so each call plans the carve again.
std::string vcarve_left_out_lines(const Toolpath& t, const ps::Project& project) {
  if (!t.is_vcarve()) return {};
  auto lines = core::gcode::generation_fault::catch_generation_panic([&] {
    return core::gcode::vcarve::vcarve_left_out_lines(converted(t), shapes_of(project), inch(project));
  });
  // A plan that failed is the carve's own failure, told when it is made.
  return lines ? std::move(lines).value() : std::string();
}

// ---------------------------------------------------------------------------
// Save time and seeding
// ---------------------------------------------------------------------------

BodyWithNotes generate_toolpath_raw_cached_with_lead_warnings(const Toolpath& t, const ps::Project& project) {
  // Records left from earlier generations would otherwise be reported as this toolpath's. The
  // order matters: clear, generate, then take what the generation recorded.
  core::gcode::ramp::clear_lead_adjustments();
  if (!no_tab_stage(t)) {
    // Every stage that writes leads runs again on this thread: a body the
    // canvas bake made would otherwise be reused without its notes.
    raw_cache().remove(raw_generation_key(t, project));
    raw_cache().remove(hash_toolpath_before_cnc_tabs_key(t, project));
    preview_cache().remove(hash_toolpath_gfx_preview_key(t, project));
  }
  BodyWithNotes out;
  out.body = generate_toolpath_raw_cached(t, project);
  const bool in_inches = inch(project);
  for (const auto& record : core::gcode::ramp::take_lead_adjustments()) {
    for (std::string& note : record.warning_messages(in_inches ? "in" : "mm", in_inches ? 4 : 3)) {
      out.notes.push_back(std::move(note));
    }
  }
  return out;
}

// Puts the body a toolpath already carries into the raw cache, so that the first request need not
// generate it. V-carves, empty selections and blank bodies are passed over.
void seed_raw_gcode_cache_from_toolpath(const Toolpath& t, const ps::Project& project) {
  if (t.is_vcarve() || t.shape_indices.empty() || blank(t.gcode.view())) return;
  std::uint64_t key = 0;
  // The key must be the one a later request looks under. Kinds without a tab stage and mills with
  // tabs are sought under the raw key; a mill without tabs ends as its body before tabs and is
  // sought under that key.
  if (no_tab_stage(t) || cnc_tabs_apply(t)) {
    key = raw_generation_key(t, project);
  } else {
    key = hash_toolpath_before_cnc_tabs_key(t, project);
  }
  LockedLru<Body>& cache = raw_cache();
  // Locked here directly so that the check and the insert are one step and a body already held is
  // kept. Calling the cache's own insert under this lock would deadlock, since the mutex is not
  // recursive.
  std::lock_guard lock(cache.mutex);
  if (cache.map.contains(key)) return;
  cache.map.insert(key, shared(std::string(t.gcode.view())));
}

// Returns the text the toolpath carries without going through the raw cache or its locks, so it
// never waits for a generation. A key that failed before gives an empty text at once.
std::string laser_gcode_on_ui_thread(const Toolpath& t, const ps::Project& project) {
  const std::uint64_t key = raw_generation_key(t, project);
  if (failed_laser_keys().contains(key)) return {};
  auto result = core::gcode::generation_fault::catch_generation_panic([&] { return std::string(t.gcode.view()); });
  if (result) return std::move(result).value();
  failed_laser_keys().add(key);
  return {};
}

// ---------------------------------------------------------------------------
// Clearing
// ---------------------------------------------------------------------------

void clear_caches() {
  raw_cache().clear();
  preview_cache().clear();
  composite_plan_cache().clear();
  shape_pocket_cache().clear();
  shape_bodies_cache().clear();
  // Failures are forgotten with the bodies, so each of these keys may be tried again.
  failed_preview_keys().clear();
  failed_tab_placement_keys().clear();
  failed_laser_keys().clear();
  // Answers are keyed by shape revisions, which start again in another
  // project: a kept answer could belong to other shapes.
  raised_only_cache().clear();
  clears_in_rows_cache().clear();
  saves_time_cache().clear();
  core::gcode::format_toolpaths_for_saving::posted_body_cache().clear();
  // A mutex some generation still holds a reference to stays, so that
  // generation and a request after the clearing still exclude each other.
  GenerationLocks& locks = generation_locks();
  std::lock_guard lock(locks.mutex);
  // A count of one means that only the table holds the mutex. It cannot rise during this check,
  // because generation_lock_for hands out references under the same table lock.
  std::erase_if(locks.locks, [](const auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace app::generation_service
