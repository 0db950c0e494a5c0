#pragma once
// A named, straight construction line of a sheet, in the sheet's drawing
// coordinates (project units).

#include <string>

#include "core_types/json/record_decl.hpp"

namespace core::project_store {

struct Guideline {
  std::string name;
  float start_x = 0.0f;
  float start_y = 0.0f;
  float end_x = 0.0f;
  float end_y = 0.0f;
  bool locked = false;  // a locked guideline cannot be dragged

  bool operator==(const Guideline&) const = default;
};

}  // namespace core::project_store

template <>
struct core_types::json::Record<core::project_store::Guideline> {
  static constexpr std::string_view name = "Guideline";
  static auto fields() {
    using core::project_store::Guideline;
    return std::make_tuple(json::field("name", &Guideline::name), json::field("start_x", &Guideline::start_x),
                           json::field("start_y", &Guideline::start_y), json::field("end_x", &Guideline::end_x),
                           json::field("end_y", &Guideline::end_y),
                           json::field("locked", &Guideline::locked).or_default());
  }
};
