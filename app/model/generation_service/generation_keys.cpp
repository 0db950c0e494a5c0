#include "app/model/generation_service/generation_keys.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/model/generation_service/generation_settings.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/model/toolpath_model/toolpath_settings.hpp"
#include "core/geometry/fill_tune.hpp"

namespace app::generation_service {

namespace ps = core::project_store;

// ---------------------------------------------------------------------------
// Encodings
// ---------------------------------------------------------------------------

void KeyHasher::points(const std::vector<std::pair<float, float>>& values) {
  for (const auto& [x, y] : values) {
    f32(x);
    f32(y);
  }
}

// ---------------------------------------------------------------------------
// Generation key fields, by number
// ---------------------------------------------------------------------------

namespace {

using generation_settings::finishing_rest_from_tool_diameter;

// A value in the encoding of its type.
template <class V>
void feed_value(const V& value, const Toolpath& t, KeyHasher& h) {
  if constexpr (std::is_same_v<V, bool>) {
    h.flag(value);
  } else if constexpr (std::is_same_v<V, float>) {
    h.f32(value);
  } else if constexpr (std::is_same_v<V, std::uint32_t>) {
    h.u32(value);
  } else if constexpr (std::is_same_v<V, std::string>) {
    h.text(value);
  } else if constexpr (std::is_same_v<V, std::uint64_t>) {
    h.word(value);
  } else if constexpr (std::is_same_v<V, ps::FlutingSettings>) {
    hash_fluting(t, h);
  } else if constexpr (std::is_same_v<V, core::image_adjust::ImageAdjust>) {
    h.word(3);
    h.f32(value.brightness);
    h.f32(value.contrast);
    h.f32(value.sharpen);
  } else {
    static_assert(std::is_enum_v<V>, "a setting of a type the key does not know");
    h.enumeration(value);
  }
}

// A plain setting.
void feed_setting(const toolpath_model::SettingRow& row, const Toolpath& t, KeyHasher& h) {
  std::visit([&](auto field) { feed_value(t.*field, t, h); }, row.field);
}

// The values of `tool` of the tool rows in `rows` (bits by row), in the
// table's order.
void feed_tool_rows(std::uint32_t rows, const toolpath_model::ToolInfo& tool, const Toolpath& t, KeyHasher& h) {
  const auto table = toolpath_model::tool_setting_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if ((rows >> i & 1u) == 0) continue;
    std::visit([&](auto field) { feed_value(tool.*field, t, h); }, table[i].field);
  }
}

// The generation key fields no row of the setting tables feeds: the kind,
// the hand-placed islands and tabs, values worked out from the project and
// the project's own values, each declared once with its number, what it
// reads and the keys that leave it out. The canvas keeps its preview keys
// while the fields that read the project and the toolpaths stay, so a new
// field that reads the project says so here. The shapes' revisions are
// read from the project too; the canvas's readings keep them apart
// (GfxPreviewProjectReadings).
enum class Reads : std::uint8_t {
  toolpath,  // the toolpath alone
  partner,   // the project too, for a toolpath that reads a pocket partner
  project,   // the project alone
  shapes     // the toolpath's shapes in the project
};

using toolpath_model::KeyParts;

struct OtherKeyField {
  std::uint8_t number;
  Reads reads;
  void (*feed)(const Toolpath& t, const ps::Project& project, KeyHasher& h);
  KeyParts left_out_of = 0;
};

// A setting the generator reads together with the project rather than as
// the record holds it: its row's key field takes the value the generator
// will use, fed here, and says what it reads.
struct SettingReading {
  toolpath_model::Setting setting;
  Reads reads;
  void (*feed)(const Toolpath& t, const ps::Project& project, KeyHasher& h);
};

// The rest diameter of a pocket's finishing pass is its roughing partner's
// tool where that is larger.
constexpr std::array kSettingReadings{
    SettingReading{toolpath_model::Setting::pocket_rest_from_tool_diameter, Reads::partner,
                   [](const Toolpath& t, const ps::Project& project, KeyHasher& h) {
                     h.f32(finishing_rest_from_tool_diameter(t, project));
                   }},
};

namespace other_key_fields {

using R = Reads;
using P = ps::Project;

constexpr std::array kFields{
    OtherKeyField{13, R::toolpath,
                  [](const Toolpath& t, const P&, KeyHasher& h) {
                    core::geometry::fill_tune::hash_fill_manual_islands(t.pocket_manual_toggles, h);
                  }},
    OtherKeyField{23, R::partner,
                  [](const Toolpath& t, const P& project, KeyHasher& h) {
                    h.f32(generation_settings::pocket_rough_bevel_tan(t, project));
                    if (const auto bevel = generation_settings::pocket_rest_bevel(t, project)) {
                      h.f32(bevel->flank_tan);
                      h.f32(bevel->level_step);
                      h.f32(bevel->base_offset);
                      h.f32(bevel->depth_limit);
                    }
                  }},
    OtherKeyField{42, R::toolpath, [](const Toolpath& t, const P&, KeyHasher& h) { h.flag(t.is_laser()); }},
    OtherKeyField{43, R::toolpath, [](const Toolpath& t, const P&, KeyHasher& h) { h.flag(t.is_drill()); }},
    OtherKeyField{45, R::toolpath, [](const Toolpath& t, const P&, KeyHasher& h) { h.flag(t.is_vcarve()); }},
    OtherKeyField{76, R::toolpath, [](const Toolpath& t, const P&, KeyHasher& h) { h.points(t.laser_tabs_manual); }},
    OtherKeyField{89, R::toolpath, [](const Toolpath& t, const P&, KeyHasher& h) { h.points(t.cnc_tabs_manual); },
                  toolpath_model::kBeforeTabsKey},
    OtherKeyField{90, R::project, [](const Toolpath&, const P& project, KeyHasher& h) { h.enumeration(project.unit); }},
    OtherKeyField{91, R::project, [](const Toolpath&, const P& project, KeyHasher& h) { h.f32(project.safe_z); }},
    OtherKeyField{92, R::project, [](const Toolpath&, const P& project, KeyHasher& h) { h.f32(project.home_x); }},
    OtherKeyField{93, R::project, [](const Toolpath&, const P& project, KeyHasher& h) { h.f32(project.home_y); }},
    OtherKeyField{94, R::project, [](const Toolpath&, const P& project, KeyHasher& h) { h.f32(project.home_z); }},
    OtherKeyField{95, R::shapes,
                  [](const Toolpath& t, const P& project, KeyHasher& h) {
                    const auto& shapes = project.drawing().shapes();
                    h.word(t.shape_indices.size());
                    for (const std::uint64_t i : t.shape_indices) {
                      h.word(i);
                      if (i < shapes.size()) h.word(shapes[i].geometry_revision);
                    }
                  }},
};

}  // namespace other_key_fields

constexpr const auto& kOtherKeyFields = other_key_fields::kFields;

// The key has fields 2 to 99.
constexpr int kFirstKeyField = 2;
constexpr int kLastKeyField = 99;

constexpr bool other_key_fields_in_range() {
  for (const OtherKeyField& field : kOtherKeyFields) {
    if (field.number < kFirstKeyField || field.number > kLastKeyField) return false;
  }
  return true;
}
static_assert(other_key_fields_in_range(), "every key field has a number from 2 to 99");

// What feeds one key field: a setting row, the record's tool by its rows
// (bits by row) or one of the other fields.
using KeyFeeder = std::variant<const toolpath_model::SettingRow*, std::uint32_t, const OtherKeyField*>;

// The feeders of every key field, by number, found in the tables once.
// Each field has one; should two tables name one number, both feed it, so
// that neither is left out of the key (the tests refuse it all the same).
const std::array<std::vector<KeyFeeder>, kLastKeyField + 1>& key_feeders() {
  static const auto feeders = [] {
    std::array<std::vector<KeyFeeder>, kLastKeyField + 1> made;
    for (const toolpath_model::SettingRow& row : toolpath_model::setting_table()) {
      const std::uint8_t n = row.key_field.number;
      if (n != 0 && n <= kLastKeyField) made[n].emplace_back(&row);
    }
    for (int n = kFirstKeyField; n <= kLastKeyField; ++n) {
      if (const std::uint32_t rows = toolpath_model::tool_rows_of_key_field(n); rows != 0) made[n].emplace_back(rows);
    }
    for (const OtherKeyField& field : kOtherKeyFields) made[field.number].emplace_back(&field);
    return made;
  }();
  return feeders;
}

const SettingReading* reading_of(toolpath_model::Setting setting) {
  for (const SettingReading& reading : kSettingReadings) {
    if (reading.setting == setting) return &reading;
  }
  return nullptr;
}

// The tool rows of `rows` (bits by row) that `key` holds.
std::uint32_t tool_rows_in(std::uint32_t rows, KeyParts key) {
  const auto table = toolpath_model::tool_setting_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if ((table[i].key_field.left_out_of & key) != 0) rows &= ~(std::uint32_t{1} << i);
  }
  return rows;
}

// One step of feeding a key: a plain setting's row (with the reading of a
// setting the generator reads with the project), the record's tool by the
// tool rows the key holds (bits by row), or another field.
struct FeedStep {
  const toolpath_model::SettingRow* row = nullptr;
  const SettingReading* reading = nullptr;
  std::uint32_t tool_rows = 0;
  const OtherKeyField* field = nullptr;
};

// The steps that feed the fields of the generation key `key`, in the order
// of their numbers; a field whose feeder leaves the key out has none.
std::vector<FeedStep> feed_steps_of(KeyParts key) {
  std::vector<FeedStep> steps;
  for (int n = kFirstKeyField; n <= kLastKeyField; ++n) {
    for (const KeyFeeder& feeder : key_feeders()[static_cast<std::size_t>(n)]) {
      if (const auto* row = std::get_if<const toolpath_model::SettingRow*>(&feeder)) {
        if ((**row).key_field.feeds(key)) steps.push_back({*row, reading_of((**row).setting), 0, nullptr});
      } else if (const auto* rows = std::get_if<std::uint32_t>(&feeder)) {
        if (const std::uint32_t held = tool_rows_in(*rows, key); held != 0) {
          steps.push_back({nullptr, nullptr, held, nullptr});
        }
      } else {
        const OtherKeyField* field = std::get<const OtherKeyField*>(feeder);
        if ((field->left_out_of & key) == 0) steps.push_back({nullptr, nullptr, 0, field});
      }
    }
  }
  return steps;
}

// Every key is made on each fetch from the caches, so the steps of each
// combination of the key parts are found once.
constexpr std::size_t kKeyCombinations = std::size_t{toolpath_model::kBodyKey | toolpath_model::kBeforeTabsKey |
                                                     toolpath_model::kPreviewKey} + 1;

const std::vector<FeedStep>* kept_feed_steps(KeyParts key) {
  static const auto steps = [] {
    std::array<std::vector<FeedStep>, kKeyCombinations> made;
    for (std::size_t k = 0; k < made.size(); ++k) made[k] = feed_steps_of(static_cast<KeyParts>(k));
    return made;
  }();
  return key < steps.size() ? &steps[key] : nullptr;
}

// Feeds the fields of the generation key `key` (one of the KeyParts), in
// the order of their numbers: a plain setting's (as the generator reads it
// where it reads it with the project), the record's tool's by the tool rows
// (its name and shown included angle follow its tip diameter: the settings
// read both, the V-bit and ball-nose tests by name and the angle a V-bit
// falls back to, so a renamed tool must not find the body of the old one),
// or another field's. A field whose feeder leaves the key out is not fed.
void feed_fields(KeyParts key, const Toolpath& t, const ps::Project& project, KeyHasher& h) {
  const std::vector<FeedStep>* kept = kept_feed_steps(key);
  std::vector<FeedStep> made;
  if (!kept) made = feed_steps_of(key);
  for (const FeedStep& step : kept ? *kept : made) {
    if (step.row) {
      if (step.reading) {
        step.reading->feed(t, project, h);
      } else {
        feed_setting(*step.row, t, h);
      }
    } else if (step.tool_rows != 0) {
      feed_tool_rows(step.tool_rows, t.tool, t, h);
    } else {
      step.field->feed(t, project, h);
    }
  }
}

// A clearance tool's part of the key: its values the tool rows give it.
void feed_clearance_tool(const toolpath_model::ToolInfo& tool, const Toolpath& t, KeyHasher& h,
                         bool include_step_down) {
  std::uint32_t rows = 0;
  const auto table = toolpath_model::tool_setting_table();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const toolpath_model::ClearanceKey part = table[i].clearance_key;
    if (part == toolpath_model::ClearanceKey::always ||
        (part == toolpath_model::ClearanceKey::with_step_down && include_step_down)) {
      rows |= std::uint32_t{1} << i;
    }
  }
  feed_tool_rows(rows, tool, t, h);
}

}  // namespace

std::size_t generation_key_field_feeders(int n) {
  if (n < 0 || n > kLastKeyField) return 0;
  return key_feeders()[static_cast<std::size_t>(n)].size();
}

void hash_inlay(const Toolpath& t, KeyHasher& h) {
  if (!t.inlay) return;
  h.enumeration(t.inlay->role);
  for (const toolpath_model::InlaySettingRow& row : toolpath_model::inlay_setting_table()) {
    h.f32(t.inlay->settings.*row.field);
  }
}

void hash_fluting(const Toolpath& t, KeyHasher& h) {
  h.flag(t.is_fluting());
  if (!t.is_fluting()) return;
  h.enumeration(t.fluting.flute_type);
  h.enumeration(t.fluting.ramp_type);
  h.f32(t.fluting.ramp_length);
  h.flag(t.fluting.multi_pass);
  h.flag(t.fluting.alternate_direction);
  h.flag(t.fluting.reverse_direction);
}

void hash_vcarve_clearance(const Toolpath& t, KeyHasher& h, bool include_step_down) {
  hash_inlay(t, h);
  for (const toolpath_model::SettingRow& row : toolpath_model::setting_table()) {
    if (row.clearance_key != toolpath_model::ClearanceKey::none) feed_setting(row, t, h);
  }
  if (!t.clearance_enabled) return;
  h.word(t.clearance_prior_tools.size());
  feed_clearance_tool(t.clearance_tool, t, h, include_step_down);
  for (const toolpath_model::ToolInfo& tool : t.clearance_prior_tools) feed_clearance_tool(tool, t, h, include_step_down);
}

void hash_toolpath_generation_key_fields(const Toolpath& t, const ps::Project& project, KeyHasher& h,
                                         bool include_name) {
  if (include_name) h.text(t.name);
  feed_fields(toolpath_model::kBodyKey, t, project, h);
  hash_vcarve_clearance(t, h, true);
}

std::uint64_t raw_generation_key(const Toolpath& t, const ps::Project& project) {
  KeyHasher h;
  hash_toolpath_generation_key_fields(t, project, h, true);
  return h.finish();
}

float vcarve_partner_rest_diameter(std::string_view name, const ps::Toolpath& converted, const ps::Project& project) {
  const auto* own = std::get_if<ps::VCarveParams>(&converted.params);
  if (!own || own->rest_from_tool_diameter > 0.0001f || !own->emit_carve || own->emit_clearance) return 0.0f;
  const std::string base = toolpath_model::strip_pocket_role_suffix(name);
  const auto& stored = project.toolpaths();
  std::string partner;
  for (const std::uint64_t pass : {2u, 1u, 0u}) {
    const std::string candidate = toolpath_model::vcarve_clearance_name(base, pass);
    if (stored.contains(candidate)) {
      partner = candidate;
      break;
    }
  }
  if (partner.empty()) partner = toolpath_model::vcarve_pair_names(base).first;
  const auto it = stored.find(partner);
  if (it == stored.end()) return 0.0f;
  const auto* params = std::get_if<ps::VCarveParams>(&it->second.params);
  if (!params || !params->clearance_tool || !(params->clearance_tool->diameter > 0.0001f)) return 0.0f;
  return params->clearance_tool->diameter;
}

std::uint64_t hash_vcarve_generation_key(const Toolpath& t, const ps::Project& project) {
  KeyHasher h;
  h.tag("vcarve_gen");
  hash_toolpath_generation_key_fields(t, project, h, false);
  // The partner's clearance tool changes the carve's rest diameter at
  // generation time, so its diameter belongs to the key.
  float partner = 0.0f;
  if (t.is_vcarve()) {
    partner = vcarve_partner_rest_diameter(
        t.name, toolpath_model::core_toolpath_from_sidebar_with_gcode(t, core_types::SharedText()), project);
  }
  h.f32(partner);
  return h.finish();
}

std::uint64_t hash_toolpath_before_cnc_tabs_key(const Toolpath& t, const ps::Project& project) {
  KeyHasher h;
  h.tag("before_cnc_tabs");
  hash_inlay(t, h);
  h.text(t.name);
  feed_fields(toolpath_model::kBeforeTabsKey, t, project, h);
  return h.finish();
}

std::uint64_t hash_toolpath_gfx_preview_key(const Toolpath& t, const ps::Project& project) {
  KeyHasher h;
  h.text(t.name);
  feed_fields(toolpath_model::kPreviewKey, t, project, h);
  hash_vcarve_clearance(t, h, false);
  return h.finish();
}

namespace {

// The project's own fields, and those of the toolpaths at `partner_readers`
// (positions in `toolpaths`) that read the project.
std::uint64_t hash_other_project_fields(const toolpath_model::ToolpathMap& toolpaths,
                                        std::span<const std::size_t> partner_readers, const ps::Project& project) {
  static const Toolpath kAny;
  KeyHasher h;
  for (const OtherKeyField& field : kOtherKeyFields) {
    if (field.reads == Reads::project) field.feed(kAny, project, h);
  }
  h.word(partner_readers.size());
  for (const std::size_t i : partner_readers) {
    if (i >= toolpaths.size()) return 0;  // not the toolpaths the readings were taken for
    const Toolpath& t = toolpaths.nth(i)->second;
    for (const OtherKeyField& field : kOtherKeyFields) {
      if (field.reads == Reads::partner) field.feed(t, project, h);
    }
    for (const SettingReading& reading : kSettingReadings) {
      if (reading.reads == Reads::partner) reading.feed(t, project, h);
    }
  }
  return h.finish();
}

}  // namespace

GfxPreviewProjectReadings::GfxPreviewProjectReadings(const toolpath_model::ToolpathMap& toolpaths,
                                                     const ps::Project& project) {
  // What field 95 reads: the revision of each shape index that names one.
  const auto& shapes = project.drawing().shapes();
  std::size_t position = 0;
  for (const auto& [name, t] : toolpaths) {
    for (const std::uint64_t i : t.shape_indices) shape_revisions_.emplace_back(i, 0);
    if (generation_settings::reads_pocket_partner(t)) partner_readers_.push_back(position);
    ++position;
  }
  other_fields_ = hash_other_project_fields(toolpaths, partner_readers_, project);
  std::sort(shape_revisions_.begin(), shape_revisions_.end());
  shape_revisions_.erase(std::unique(shape_revisions_.begin(), shape_revisions_.end()), shape_revisions_.end());
  for (auto& [i, revision] : shape_revisions_) revision = i < shapes.size() ? shapes[i].geometry_revision : kNoShape;
}

bool GfxPreviewProjectReadings::still_hold(const toolpath_model::ToolpathMap& toolpaths,
                                           const ps::Project& project) const {
  const auto& shapes = project.drawing().shapes();
  for (const auto& [i, revision] : shape_revisions_) {
    if (revision != (i < shapes.size() ? shapes[i].geometry_revision : kNoShape)) return false;
  }
  return other_fields_ == hash_other_project_fields(toolpaths, partner_readers_, project);
}

std::uint64_t composite_plan_key(std::span<const std::uint64_t> indices, const ps::Project& project) {
  KeyHasher h;
  h.enumeration(project.unit);
  const auto& shapes = project.drawing().shapes();
  h.word(indices.size());
  for (const std::uint64_t i : indices) {
    h.word(i);
    if (i < shapes.size()) h.word(shapes[i].geometry_revision);
  }
  return h.finish();
}

void hash_pocket_preview_config(const core::gcode::gcode::GCodeConfig& c, KeyHasher& h) {
  h.enumeration(c.profile_type);
  h.enumeration(c.zigzag ? toolpath_model::PocketStrategy::Zigzag : toolpath_model::PocketStrategy::Offset);
  h.flag(c.pocket_finishing_pass);
  h.flag(c.pocket_zigzag_vertical);
  h.f32(c.pocket_zigzag_angle);
  h.f32(c.pocket_full_depth_overcut);
  h.flag(c.pocket_area_clear);
  h.flag(c.pocket_emit_finishing_contour);
  h.flag(c.pocket_emit_roughing_perimeter);
  h.f32(c.pocket_rest_from_tool_diameter);
  h.f32(c.pocket_finishing_allowance);
  h.f32(c.cutter_diameter);
  h.f32(c.tool_diameter);
  h.f32(c.vbit_angle);
  h.f32(c.tip_diameter);
  h.flag(c.ball_nose);
  h.f32(c.step_over);
  h.f32(c.finish_step_over);
  h.f32(c.step_down);
  h.f32(c.finish_depth);
  h.f32(c.safe_z);
  h.f32(c.feed_rate);
  h.f32(c.plunge_rate);
  h.flag(c.sharp_corners);
  h.word(c.start_point_index);
  h.flag(c.start_point_mid_edge);
  h.enumeration(c.climb ? toolpath_model::MillingDirection::Climb : toolpath_model::MillingDirection::Conventional);
  h.enumeration(c.ramp_mode);
  h.f32(c.ramp_distance);
  h.word(c.decimals);
  h.text(c.unit_text());
  // Settings the per-shape pocket reads beyond those above.
  h.f32(c.rough_bevel_tan);
  h.flag(c.rest_bevel.has_value());
  if (c.rest_bevel) {
    h.f32(c.rest_bevel->flank_tan);
    h.f32(c.rest_bevel->level_step);
    h.f32(c.rest_bevel->base_offset);
    h.f32(c.rest_bevel->depth_limit);
  }
  h.flag(c.tapered_ball_nose);
  h.flag(c.shaped_cutter);
  h.flag(c.is_pocket);
}

void hash_toggles_overlapping_shape(const std::vector<core::geometry::fill_tune::FillManualIsland>& toggles,
                                    const core::drawing::Shape& shape, KeyHasher& h) {
  using core::drawing::Region;
  using core::drawing::Text;
  if (std::holds_alternative<Text>(shape.geometry) || std::holds_alternative<Region>(shape.geometry)) {
    core::geometry::fill_tune::hash_fill_manual_islands(toggles, h);
    return;
  }
  const core_types::bounds::BoundingBox2D box = shape.bounding_box();
  std::uint32_t fed = 0;
  for (const auto& toggle : toggles) {
    if (toggle.exterior.size() < 3) continue;
    float min_x = toggle.exterior.front().first, max_x = min_x;
    float min_y = toggle.exterior.front().second, max_y = min_y;
    bool not_a_number = false;
    for (const auto& [x, y] : toggle.exterior) {
      not_a_number = not_a_number || std::isnan(x) || std::isnan(y);
      min_x = std::fmin(min_x, x);
      max_x = std::fmax(max_x, x);
      min_y = std::fmin(min_y, y);
      max_y = std::fmax(max_y, y);
    }
    // Comparisons with a not-a-number bound are false: no overlap.
    const bool overlaps = !not_a_number && max_x >= box.min_x && min_x <= box.max_x && max_y >= box.min_y && min_y <= box.max_y;
    if (!overlaps) continue;
    core::geometry::fill_tune::hash_fill_manual_islands(std::vector{toggle}, h);
    ++fed;
  }
  h.u32(fed);
}

}  // namespace app::generation_service
