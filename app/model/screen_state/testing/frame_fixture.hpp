#pragma once
// What a frame of the project screen works on, for tests without a window:
// interface memory, a project store, the toolpath store, the interface
// state and services that record what the frame asked of them.

#include <string>
#include <vector>

#include "app/model/base/input_snapshot.hpp"
#include "app/model/screen_state/frame_state.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/toolpath_model/toolpath_conversion.hpp"
#include "core/shapes/shape.hpp"

namespace app::project_screen::testing {

// Records every call by name (with its arguments); the shape deletion and
// the laser toolpath removal and re-insertion also do their plain work.
class RecordingServices final : public ProjectServices {
 public:
  std::vector<std::string> calls;

  void apply_pending_sheet_request(FrameState&) override { calls.push_back("sheet request"); }
  void perform_copy(FrameState&) override { calls.push_back("copy"); }
  void perform_paste(FrameState&) override { calls.push_back("paste"); }
  void delete_drawing_shape_at_index(FrameState& frame, std::size_t index) override {
    calls.push_back("delete " + std::to_string(index));
    ProjectServices::delete_drawing_shape_at_index(frame, index);
  }
  void apply_indices_to_toolpath_vector_selection(FrameState& frame, std::vector<std::size_t> indices) override {
    calls.push_back("toolpath selection of " + std::to_string(indices.size()));
    ProjectServices::apply_indices_to_toolpath_vector_selection(frame, std::move(indices));
  }
  void remove_laser_image_toolpath(FrameState& frame, const std::string& name) override {
    calls.push_back("remove laser toolpath " + name);
    ProjectServices::remove_laser_image_toolpath(frame, name);
  }
  void update_toolpaths_after_shape_restored(FrameState&, std::size_t index, const core::drawing::Shape&,
                                             const std::optional<core::project_store::Toolpath>&) override {
    calls.push_back("restored " + std::to_string(index));
  }
  void insert_laser_image_toolpath_for_appended_shape(FrameState& frame, const core::project_store::Toolpath& toolpath,
                                                      std::size_t index) override {
    calls.push_back("appended laser toolpath " + std::to_string(index));
    ProjectServices::insert_laser_image_toolpath_for_appended_shape(frame, toolpath, index);
  }
  void apply_toolpath_store_updates_before_shape_remove_redo(FrameState&) override {
    calls.push_back("before remove redo");
  }
  void switch_off_transform_tool(FrameState& frame) override {
    calls.push_back("transform off");
    ProjectServices::switch_off_transform_tool(frame);
  }
};

struct Frame {
  ui_memory::UiMemory memory;
  core::project_store::ProjectStore store;
  toolpath_sync::ToolpathStore toolpaths;
  state::UiState ui;
  bool toolpath_panel_open = false;
  core::settings::Theme theme = core::settings::Theme::Dark;
  RecordingServices services;

  FrameState state() { return FrameState{memory, store, toolpaths, ui, toolpath_panel_open, theme, services}; }
  core::project_store::Project& project() { return store.project; }
  std::vector<std::size_t> canvas_selection() const {
    return memory.get_or<std::vector<std::size_t>>(slots::canvas_selected_indices, {});
  }
};

inline core::drawing::Shape circle(std::string name, float x, float y = 0.0f) {
  return core::drawing::Shape(std::move(name), 0, core::drawing::Circle{x, y, 5.0f});
}

inline core::drawing::Shape polyline(std::string name, float x) {
  core::drawing::Polyline line;
  line.points = {{x, 0.0f}, {x + 10.0f, 0.0f}};
  return core::drawing::Shape(std::move(name), 0, line);
}

// An outside profile over `shapes` as the store holds it: read from a
// stored toolpath, so that it is stored and read back unchanged.
inline toolpath_model::Toolpath ui_toolpath(std::string name, std::vector<std::uint64_t> shapes = {}) {
  core::project_store::Toolpath bare;
  bare.name = name;
  core::project_store::CncParams params;
  params.profile_type = "Outside";
  bare.params = std::move(params);
  bare.shape_indices = std::move(shapes);
  return toolpath_model::sidebar_toolpath_from_project(name, bare, core::project_store::Project{});
}

// The same toolpath as the project stores it.
inline core::project_store::Toolpath toolpath(std::string name, std::vector<std::uint64_t> shapes = {}) {
  return toolpath_model::project_toolpath_from_ui(ui_toolpath(std::move(name), std::move(shapes)));
}

// A first press of `key`, with the modifiers held.
inline input::InputSnapshot keys(const std::vector<input::Key>& pressed, input::Modifiers held = {}) {
  input::InputSnapshot input;
  for (input::Key key : pressed) input.keys.push_back({key, true, false, held});
  input.held = held;
  return input;
}
inline input::InputSnapshot ctrl(input::Key key, bool shift = false) {
  return keys({key}, input::Modifiers{true, shift, false, false});
}

}  // namespace app::project_screen::testing
