/*
 * Supplies the default settings, the checked setters, the list of recent tools and the JSON form
 * of the settings. Setters refuse non-finite numbers with a status and leave the old value in
 * place. Reading tries a strict order of two routes, first through a parsed document and then
 * through a second parse of the same text, whose error is the one reported. The codecs at the end
 * define how recent tools and camera settings look in JSON and are used by the generic reader and
 * writer.
 */
#include "core/document/settings/app_settings.hpp"

#include <algorithm>
#include <cmath>

#include "core_types/json/record.hpp"

namespace core::settings {

namespace json = core_types::json;

LaserParamMetric LaserParamMetric::cut_defaults() {
  LaserParamMetric p;
  p.air_assist = true;
  return p;
}

LaserParamMetric LaserParamMetric::fill_defaults() { return LaserParamMetric{}; }

AppSettings AppSettings::defaults() {
  AppSettings s;
  s.left_toolbar_vertical_icons = true;
  s.smoothieware_max_s_upgraded = true;
  return s;
}

// Keeps the newest tool first and returns whether the list changed. Recording B in [A, B, C] gives
// [B, A, C]; recording B again returns false.
bool AppSettings::record_recent_tool(const RecentTool& tool) {
  if (!recent_tools.empty() && recent_tools.front() == tool) return false;
  // Matches by name and unit, not by full equality: a tool whose sizes were edited replaces its
  // older entry, while the same name in the other unit keeps its own.
  std::erase_if(recent_tools, [&](const RecentTool& t) {
    return t.tool.name == tool.tool.name && t.is_imperial == tool.is_imperial;
  });
  recent_tools.insert(recent_tools.begin(), tool);
  // The oldest entries are at the end, so they are the ones dropped.
  if (recent_tools.size() > kMaxRecentTools) recent_tools.resize(kMaxRecentTools);
  return true;
}

namespace {

core_types::Status refuse_non_finite(std::string_view what) {
  return core_types::Status::fail("The " + std::string(what) + " must be a finite number.");
}

}  // namespace

core_types::Status AppSettings::set_cnc_motion(const CncMotionSettings& motion) {
  const std::pair<float, std::string_view> values[] = {{motion.max_rate_xy_mm_min, "X / Y speed limit"},
                                                       {motion.max_rate_z_mm_min, "Z speed limit"},
                                                       {motion.accel_xy_mm_s2, "X / Y acceleration"},
                                                       {motion.accel_z_mm_s2, "Z acceleration"}};
  // All four values are checked before the assignment, so a refusal never leaves the settings half
  // changed. Only finiteness is tested; zero and negative values pass.
  for (const auto& [value, what] : values) {
    if (!std::isfinite(value)) return refuse_non_finite(what);
  }
  cnc_motion = motion;
  return core_types::Status::success();
}

core_types::Status AppSettings::set_simulate_split(float split) {
  if (!std::isfinite(split)) return refuse_non_finite("position of the divider");
  simulate_layout.split = split;
  return core_types::Status::success();
}

core_types::Result<std::string> settings_text(const AppSettings& settings) {
  return json::write_text([&](json::TextWriter& w) { json::emit(settings, w); }, 128);
}

namespace {

core_types::Result<AppSettings> read_object(const json::Value& v, json::ReadPath path) {
  if (!v.is_object()) return core_types::Error("The settings file does not hold one JSON object.");
  if (path == json::ReadPath::Value) return json::from_value<AppSettings>(v);
  try {
    // Decoding on this path reports errors by throwing; they are caught here so that callers get a
    // `Result` on both paths.
    return json::Codec<AppSettings>::read(v, json::ReadContext{json::ReadPath::Text});
  } catch (const json::DecodeError& e) {
    return core_types::Error(json::decode_message(e, json::ReadPath::Text));
  }
}

}  // namespace

namespace {

// The string alone; the settings file's field also takes a one-key object.
struct ThemeTextForm {
  static Theme read(const json::Value& v, const json::ReadContext&) {
    const auto& names = json::EnumNames<Theme>::names;
    // The loop below reads `v` as a string, so it relies on this call not returning.
    if (!v.is_string()) json::invalid_type(v, json::one_of(names));
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The position in the name table is taken as the enum value, so the table must keep the
      // order of the enumerators.
      if (v.as_string() == names[k]) return static_cast<Theme>(k);
    }
    json::unknown_variant(v.as_string(), names, v.position());
    return Theme::Dark;
  }
};

}  // namespace

core_types::Result<Theme> theme_from_json_text(std::string_view text) {
  return json::from_text<Theme, ThemeTextForm>(text);
}

core_types::Result<Theme> theme_from_json_value(const json::Value& value) {
  return json::from_value<Theme, ThemeTextForm>(value);
}

core_types::Result<AppSettings> read_settings_text(std::string_view text) {
  auto document = json::parse_document(text);
  // A failure to parse or to decode here is dropped without a report, and the text gets its second
  // try below.
  if (document) {
    auto read = read_object(document.value(), json::ReadPath::Value);
    if (read) return read;
  }
  auto parsed = json::parse(text);
  if (!parsed) return parsed.error();
  return read_object(parsed.value(), json::ReadPath::Text);
}

}  // namespace core::settings

namespace core_types::json {

core::settings::RecentTool Codec<core::settings::RecentTool>::read(const Value& v, const ReadContext& cx) {
  core::settings::RecentTool out;
  // The tool's fields and `is_imperial` share one flat object, so the same value is given to the
  // tool's reader first. Without the key, the flag keeps its default.
  out.tool = Codec<core::project_store::ToolInfo>::read(v, cx);
  if (v.is_object()) {
    // The tool's reader skipped the key; on the text path it was checked
    // for repeats there already.
    if (const Value* imperial = v.find("is_imperial")) out.is_imperial = Codec<bool>::read(*imperial, cx);
  }
  return out;
}

Value Codec<core::settings::RecentTool>::write(const core::settings::RecentTool& t) {
  Value obj = Codec<core::project_store::ToolInfo>::write(t.tool);
  obj.push_member("is_imperial", Value::boolean(t.is_imperial));
  return obj;
}

core::settings::CameraSettings Codec<core::settings::CameraSettings>::read(const Value& v, const ReadContext&) {
  // There are no fields to read, so any object is accepted whatever its keys; an array must be
  // empty.
  if (v.is_object()) return {};
  if (v.is_array()) {
    if (!v.as_array().empty()) invalid_length(v.as_array().size(), "struct CameraSettings with 0 elements", v.position());
    return {};
  }
  invalid_type(v, "struct CameraSettings");
}

Value Codec<core::settings::CameraSettings>::write(const core::settings::CameraSettings&) { return Value::object(); }

}  // namespace core_types::json
