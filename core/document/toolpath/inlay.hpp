#pragma once
// Inlays: a pocket cut into the base piece and a mirrored plug carved to fit
// it. Each of the two toolpaths carries an InlayToolpath saying which half it
// is, with the dimensions of the inlay (project units).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core_types/json/record_decl.hpp"

namespace core::project_store {

enum class InlayRole : std::uint8_t {
  Pocket,  // the recess cut into the base
  Plug,    // the raised, mirrored half glued into the pocket
};

struct InlaySettings {
  float pocket_depth = 0.0f;     // depth of the pocket below the surface
  float glue_gap = 0.0f;         // the plug stops this far short of the pocket floor
  float proud = 0.0f;            // how far the seated plug stands above the surface
  float boundary_margin = 0.0f;  // the plug's boundary field beyond the inlay's shapes
  float wall_clearance = 0.0f;   // clearance all round the plug's walls

  bool operator==(const InlaySettings&) const = default;

  // The first reason the inlay cannot be cut, as a sentence for the user, or
  // none when the settings are usable. Not-a-number values fail their check.
  std::optional<std::string> problem() const;
};

struct InlayToolpath {
  InlayRole role = InlayRole::Pocket;
  InlaySettings settings;
  bool operator==(const InlayToolpath&) const = default;
};

}  // namespace core::project_store

template <>
struct core_types::json::EnumNames<core::project_store::InlayRole> {
  static constexpr std::array<std::string_view, 2> names{"Pocket", "Plug"};
};

template <>
struct core_types::json::Record<core::project_store::InlaySettings> {
  static constexpr std::string_view name = "InlaySettings";
  static auto fields() {
    using core::project_store::InlaySettings;
    return std::make_tuple(json::field("pocket_depth", &InlaySettings::pocket_depth),
                           json::field("glue_gap", &InlaySettings::glue_gap), json::field("proud", &InlaySettings::proud),
                           json::field("boundary_margin", &InlaySettings::boundary_margin),
                           json::field("wall_clearance", &InlaySettings::wall_clearance).or_default());
  }
};

template <>
struct core_types::json::Record<core::project_store::InlayToolpath> {
  static constexpr std::string_view name = "InlayToolpath";
  static auto fields() {
    using core::project_store::InlayToolpath;
    return std::make_tuple(json::field("role", &InlayToolpath::role), json::field("settings", &InlayToolpath::settings));
  }
};
