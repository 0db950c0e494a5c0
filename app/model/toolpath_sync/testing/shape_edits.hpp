/*
 * Builds the starting state for tests of shape deletion, restoring and copying: a drawing with
 * predictable shape positions and toolpaths that refer to shapes by those positions. The builders
 * make single toolpaths and shapes. Edited puts them into a project and a store, and its readers
 * return the indices and cut order of either side, so that a test can compare both after an edit.
 */
#pragma once
// Test help for shape edits over the toolpath store: profiles and laser
// images on given shapes, circles and pictures to edit, and a project and
// store that agree.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::toolpath_sync::testing {

namespace ps = core::project_store;
namespace d = core::drawing;
using core_types::units::Unit;
using toolpath_model::Toolpath;

inline std::vector<std::string> names_of(const ps::ToolpathMap& toolpaths) {
  std::vector<std::string> out;
  for (const auto& [name, toolpath] : toolpaths) out.push_back(name);
  return out;
}

inline Toolpath profile_on(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_for_unit(std::move(name), Unit::Millimeter);
  t.shape_indices = std::move(shapes);
  t.gcode = core_types::SharedText(std::string("G1 X1 Y1\n"));
  return t;
}

// The bounds are the minimum corner followed by the maximum corner, the order in which
// add_shape_maybe_duplicating_raster_toolpath compares them with an image's edges.
inline Toolpath laser_image(std::string name, std::vector<std::uint64_t> shapes) {
  Toolpath t = Toolpath::new_laser(std::move(name), "Image");
  t.shape_indices = std::move(shapes);
  t.laser_raster_image = ps::PersistedLaserLuma{2, 1, {0, 255}};
  t.laser_raster_world_bounds = std::array{0.0f, 0.0f, 10.0f, 5.0f};
  return t;
}

inline d::Shape circle_at(float x) {
  return d::Shape("c" + std::to_string(static_cast<int>(x)), 0, d::Circle{x, 0.0f, 2.0f});
}

inline d::Shape image_shape(std::string name, float x) {
  return d::Shape(std::move(name), 0, d::RasterImage{x, 0.0f, 10.0f, 5.0f});
}

// `count` circles and the toolpaths, in project and store alike.
struct Edited {
  ps::ProjectStore project;
  ToolpathStore store;

  // Circles take indices 0 to count - 1 and the shapes in `more` follow: with count 3 the circles
  // are c0, c10 and c20, and the first extra shape has index 3.
  Edited(std::size_t count, const std::vector<Toolpath>& toolpaths, std::vector<d::Shape> more = {}) {
    for (std::size_t i = 0; i < count; ++i) project.project.drawing().add_shape(circle_at(10.0f * i), project.project.undo_manager());
    for (d::Shape& shape : more) project.project.drawing().add_shape(std::move(shape), project.project.undo_manager());
    // Drops the steps recorded by the setup, so the undo stack holds just what the tested edit
    // adds.
    project.project.undo_manager().undo_stack.clear();
    for (const Toolpath& t : toolpaths) store.toolpaths.edit().insert({t.name, t});
    // The project is filled from the store and the store then rebuilt from it, so its toolpaths
    // have been through the conversion both ways.
    project.project.toolpaths() = project_form(store);
    sync_project_toolpaths(project, store);
  }
  std::vector<std::uint64_t> store_shapes(const std::string& name) const { return store.toolpaths.at(name).shape_indices; }
  std::vector<std::uint64_t> project_shapes(const std::string& name) const {
    return project.project.toolpaths().at(name).shape_indices;
  }
  std::vector<std::string> store_order() const {
    std::vector<std::string> out;
    for (const auto& [name, t] : store.toolpaths) out.push_back(name);
    return out;
  }
};

}  // namespace app::toolpath_sync::testing
