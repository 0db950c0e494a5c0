#pragma once
// The open document and the store that holds it.
//
// Every sheet, the active one included, is owned by the sheet list; the
// project reaches the active sheet's content (drawing, material size,
// guidelines, toolpaths, the two per-toolpath maps and the undo history)
// through the accessors of the same names, so editors, generators and views
// work on it without knowing about sheets. Switching sheets changes only the
// active index. Until a sheet is added or the first one renamed, the project
// has one implicit sheet, "Sheet 1", which the file keeps at its top level
// without a sheet list.
//
// The stored fields are declared in the order of the keys of the project
// file. Sheet operations are in sheets.cpp, layer and keep-out operations in
// layers.cpp.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/document/drawing/drawing.hpp"
#include "core/document/guideline/guideline.hpp"
#include "core/document/project/layers.hpp"
#include "core/document/project/sheets.hpp"
#include "core/document/toolpath/toolpath.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/machine.hpp"
#include "core_types/result.hpp"
#include "core_types/units.hpp"

namespace core::project_store {

using sheets::Sheet;
using UndoManager = core::undo_manager::UndoManager;

// A sheet's place in the sheets view: lower-left corner and size.
struct SheetRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool operator==(const SheetRect&) const = default;
};

class Project;

// Restores the sheet that was active when it was made, however the scope is
// left. Operations that make every sheet active in turn hold one.
class ActiveSheetGuard {
 public:
  explicit ActiveSheetGuard(Project& project);
  ~ActiveSheetGuard();
  ActiveSheetGuard(const ActiveSheetGuard&) = delete;
  ActiveSheetGuard& operator=(const ActiveSheetGuard&) = delete;

 private:
  Project& project_;
  std::size_t original_;
};

// Every stored field of a project but the sheets, in the order of the file's
// keys.
struct ProjectSettings {
  std::string name = "Untitled Project";
  // (the active sheet's drawing and material size come here in the file)
  core_types::units::Unit unit = core_types::units::Unit::Millimeter;
  core_types::machine::MachineType machine_type = core_types::machine::MachineType::CNCRouter;
  core_types::units::ReferencePoint reference_point = core_types::units::ReferencePoint::Center;
  bool show_center_grid = false;
  bool show_reference_point = true;
  bool show_ruler = true;
  bool show_cursor_cross = false;
  bool show_grid = true;
  bool snap_to_grid = false;
  bool snap_to_points = true;
  bool show_toolpaths = true;
  bool show_toolpath_start_positions = false;
  bool show_guidelines = true;
  // (the active sheet's guidelines, toolpath flags and toolpaths come here)
  std::vector<std::string> layers = default_layers();
  std::vector<LayerColor> layer_colors = default_layer_colors();
  std::vector<bool> layer_visibility = default_layer_visibility();
  std::vector<bool> layer_locked = default_layer_locked();
  std::vector<bool> layer_keep_out;  // may be shorter than `layers`; missing means false
  bool keep_out_enabled = false;
  std::optional<float> keep_out_clearance;
  std::uint64_t current_layer = 0;
  // (the stored sheets and the active index come here)
  bool show_all_sheets = true;
  std::optional<std::string> laser_machine_id;
  std::uint32_t format_version = 1;
  std::optional<std::uint32_t> min_reader_major;
  std::optional<std::uint32_t> min_reader_level;
  float home_x = 0.0f;
  float home_y = 0.0f;
  float home_z = 10.0f;
  float safe_z = 5.0f;
  std::optional<float> plunge_height;

  bool operator==(const ProjectSettings&) const = default;
};

class Project : public ProjectSettings {
 public:
  // A project with one implicit sheet of 100 x 100 x 10.
  Project();

  // --- the active sheet ---------------------------------------------------------
  // A reference these give names the content of the sheet that was active
  // when it was taken, until the sheet list changes (a sheet added,
  // duplicated, deleted or moved), which may move every entry.
  core::drawing::Drawing& drawing() { return active_entry().drawing; }
  const core::drawing::Drawing& drawing() const { return active_entry().drawing; }
  // Material size, project units.
  float& width() { return active_entry().width; }
  float width() const { return active_entry().width; }
  float& height() { return active_entry().height; }
  float height() const { return active_entry().height; }
  float& thickness() { return active_entry().thickness; }
  float thickness() const { return active_entry().thickness; }
  std::vector<Guideline>& guidelines() { return active_entry().guidelines; }
  const std::vector<Guideline>& guidelines() const { return active_entry().guidelines; }
  // Missing name: shown.
  ToolpathFlags& toolpath_visibility() { return active_entry().toolpath_visibility; }
  const ToolpathFlags& toolpath_visibility() const { return active_entry().toolpath_visibility; }
  bool toolpath_shown(const std::string& name) const {
    const auto it = toolpath_visibility().find(name);
    return it == toolpath_visibility().end() || it->second;
  }
  // Missing name: millimetres.
  ToolpathFlags& toolpath_tool_is_imperial() { return active_entry().toolpath_tool_is_imperial; }
  const ToolpathFlags& toolpath_tool_is_imperial() const { return active_entry().toolpath_tool_is_imperial; }
  bool toolpath_tool_in_inches(const std::string& name) const {
    const auto it = toolpath_tool_is_imperial().find(name);
    return it != toolpath_tool_is_imperial().end() && it->second;
  }
  // In cut order.
  ToolpathMap& toolpaths() { return active_entry().toolpaths; }
  const ToolpathMap& toolpaths() const { return active_entry().toolpaths; }
  UndoManager& undo_manager() { return active_entry().undo_manager; }
  const UndoManager& undo_manager() const { return active_entry().undo_manager; }

  // --- in memory only --------------------------------------------------------
  bool has_unsaved_changes = false;

  // Every field equal, the undo history included.
  bool operator==(const Project&) const = default;

  // --- visiting every sheet ---------------------------------------------------

  // Makes each sheet active in turn, in index order, and calls `step(index)`
  // on it; the accessors above then reach that sheet's content. A project
  // without stored sheets is visited once, as sheet 0. `step` returns nothing
  // or a Status; the first failure ends the visit and is returned. However the
  // visit ends (failure, exception), the sheet that was active before is
  // active again.
  template <class Step>
  core_types::Status for_each_sheet(Step&& step);

  // Makes sheet `index` active, calls `step()` on it (the accessors above
  // then reach its content) and makes the sheet that was active before active
  // again, however `step` ends. False, without calling `step`, when there is
  // no sheet `index`.
  template <class Step>
  bool with_sheet(std::size_t index, Step&& step);

  // --- sheets (sheets.cpp) ----------------------------------------------------

  // Every sheet in tab order with its content, the active one included;
  // never empty. The list changes only through the operations below, so that
  // the active index always names an entry.
  const std::vector<Sheet>& sheets() const { return sheets_; }
  // Whether the sheets are stored as a list; false for one implicit sheet,
  // "Sheet 1", whose content the file keeps at its top level only.
  bool sheets_stored() const { return sheets_stored_; }
  // The active index (0 for the implicit sheet).
  std::uint64_t active_sheet() const { return active_sheet_; }

  // Makes sheet `index` active; false when it is out of range or active
  // already.
  bool switch_sheet(std::size_t index) noexcept;
  // The position of the active sheet.
  std::size_t active_index() const { return static_cast<std::size_t>(active_sheet_); }

  std::size_t sheet_count() const;
  std::optional<std::string> sheet_name(std::size_t index) const;
  std::vector<std::string> sheet_names() const;
  // `wanted`, or the first of "wanted 2", "wanted 3", ... that no sheet has.
  std::string unique_sheet_name(const std::string& wanted) const;
  // The first of "Sheet {count + 1}", "Sheet {count + 2}", ... that no sheet has.
  std::string next_default_sheet_name() const;

  // Appends an empty sheet of the active sheet's size; returns its index.
  std::size_t add_sheet();
  // Inserts a copy of sheet `index` after it; nothing for an index out of range.
  std::optional<std::size_t> duplicate_sheet(std::size_t index);
  // Removes a stored sheet; the last one cannot go.
  bool delete_sheet(std::size_t index);
  // Trims white space from both ends; false for an empty or unchanged name.
  bool rename_sheet(std::size_t index, std::string new_name);
  // Moves entry `from` to `to`, keeping the same sheet active.
  bool move_sheet(std::size_t from, std::size_t to);

  // Every sheet's rectangle in the sheets view, in index order.
  std::vector<SheetRect> sheet_layout() const;
  // Where sheet `index`'s origin lies relative to the active sheet's origin.
  std::optional<std::pair<float, float>> sheet_display_offset(std::size_t index) const;
  bool sheets_moved_from_row() const;
  // Sets or clears the hand-made position of stored sheet `index`; false when
  // there is no such entry. A position that is not finite clears it.
  bool set_sheet_layout_position(std::size_t index, std::optional<std::pair<float, float>> position);
  void reset_sheet_layout();
  void set_size_for_all_sheets(float new_width, float new_height, float new_thickness);

  // Resizes the 3D models that fit their sheet to the sheet's size; returns
  // how many changed. No undo step is recorded.
  std::size_t refit_models_to_sheets();
  bool has_models() const;

  // Stored sheets other than the active one that hold a toolpath under `name`
  // with the same settings as `toolpath`, in ascending order.
  std::vector<std::size_t> linked_toolpath_sheets(std::string_view name, const Toolpath& toolpath) const;
  // Carries the edited toolpath (formerly `old_name`) over to the given
  // sheets, each keeping its own sheet fields and getting an empty body;
  // returns the number of sheets changed.
  std::size_t update_linked_toolpaths(const std::vector<std::size_t>& sheet_indices, const std::string& old_name,
                                      const Toolpath& edited, bool tool_is_imperial);

  // Sheet `index` as a project of its own with every project-wide setting.
  std::optional<Project> sheet_as_project(std::size_t index) const;

  // --- layers and keep-out (layers.cpp) ---------------------------------------

  bool move_layer(std::size_t from, std::size_t to);
  // Refuses layer 0, the last remaining layer and positions out of range.
  // Shapes on the layer go to layer 0; every layer reference above it, and
  // every list of the layer, follows.
  bool delete_layer(std::size_t index);
  // On every sheet: shapes on `index` go to layer 0, those above it down one.
  // Undo and redo steps follow the same rule (see
  // `UndoManager::renumber_layers`), as they do for the two above.
  void move_shapes_to_default_layer_on_layer_deletion(std::size_t index);
  // Puts the given shapes of the active drawing on `layer` as one undo step;
  // returns how many changed.
  std::size_t set_shapes_layer(const std::vector<std::size_t>& shape_indices, std::size_t layer);
  // Switches keep-out checking; on makes a keep-out layer when there is none.
  // Returns the keep-out layer's position.
  std::optional<std::size_t> set_keep_out_enabled(bool on);

  std::optional<std::size_t> keep_out_layer() const;
  bool keep_out_active() const;
  // Ascending indices of the active drawing's shapes on any flagged layer.
  std::vector<std::size_t> keep_out_shape_indices() const;
  // Takes the active sheet's keep-out shapes out of its toolpaths' shape
  // lists, recording each changed toolpath into `history` when given.
  // Returns the number of references removed.
  std::size_t strip_keep_out_recording(UndoManager* history);
  std::size_t strip_keep_out_from_toolpaths();
  // After shape `index` of the active drawing was removed: the active sheet's
  // toolpaths drop it and renumber the shapes after it.
  void update_toolpath_indices_after_shape_deletion(std::size_t index);

 private:
  // Renumbers the layers of shapes, toolpath layer choices and undo steps on
  // every sheet (layers.cpp).
  void renumber_layers_everywhere(const core::undo_manager::LayerRenumbering& renumbering);

  // The file's form of a project converts to and from the sheet list
  // (project_file.cpp).
  friend struct ProjectFileForm;

  Sheet& active_entry() { return sheets_[active_sheet_]; }
  const Sheet& active_entry() const { return sheets_[active_sheet_]; }

  std::vector<Sheet> sheets_;
  std::uint64_t active_sheet_ = 0;
  bool sheets_stored_ = false;

  // One above the highest revision space in use by any sheet.
  std::uint64_t fresh_revision_space() const;
  // With no stored sheets, stores the implicit one as "Sheet 1".
  void store_implicit_sheet();
};

// What the last open left out or put right.
struct ProjectLoadReport {
  bool needs_newer_reader = false;
  std::uint32_t required_major = 0;  // meaningful only with needs_newer_reader
  std::uint64_t skipped_shapes = 0;
  std::uint64_t skipped_toolpaths = 0;
  std::uint64_t skipped_models = 0;
  // Layers put in because the file had none (the default layer of a new
  // project).
  std::uint64_t added_default_layers = 0;
  // Toolpath shape indices that named no shape of their sheet, dropped.
  std::uint64_t skipped_shape_indices = 0;
  // One sentence for each value that was out of range and was put right, or
  // for each shape or toolpath left out because a number of it is not
  // finite: what it was, its name, and what became of it.
  std::vector<std::string> repairs{};
  bool operator==(const ProjectLoadReport&) const = default;
};

// Owns the open project, the file it belongs to, the report of the last open
// and a counter that grows whenever the project, or the active sheet, is
// replaced as a whole (views key their caches on it).
class ProjectStore {
 public:
  Project project;
  std::optional<std::filesystem::path> path;
  ProjectLoadReport load_report;
  std::uint64_t change_count = 0;

  // A new untitled project without a path.
  ProjectStore() = default;

  // Replaces the project by a new one and forgets the path; the load report
  // stays.
  void new_project();

  bool switch_sheet(std::size_t index);
  bool delete_sheet(std::size_t index);

  // Opening, saving and unit conversion (project_file.cpp, unit_conversion.cpp).
  core_types::Status save(std::optional<std::filesystem::path> to = std::nullopt);
  core_types::Status load_for_machine_type(const std::filesystem::path& from,
                                           core_types::machine::MachineType expected);
  void convert_material_dimensions(core_types::units::Unit unit);

  bool move_layer(std::size_t from, std::size_t to) { return project.move_layer(from, to); }
  bool delete_layer(std::size_t index) { return project.delete_layer(index); }
  void move_shapes_to_default_layer_on_layer_deletion(std::size_t index) {
    project.move_shapes_to_default_layer_on_layer_deletion(index);
  }
  std::size_t set_shapes_layer(const std::vector<std::size_t>& shape_indices, std::size_t layer) {
    return project.set_shapes_layer(shape_indices, layer);
  }
  std::optional<std::size_t> set_keep_out_enabled(bool on) { return project.set_keep_out_enabled(on); }
  void update_toolpath_indices_after_shape_deletion(std::size_t index) {
    project.update_toolpath_indices_after_shape_deletion(index);
  }
};

// --- template bodies ---------------------------------------------------------

template <class Step>
core_types::Status Project::for_each_sheet(Step&& step) {
  auto run = [&](std::size_t index) -> core_types::Status {
    if constexpr (std::is_void_v<std::invoke_result_t<Step&, std::size_t>>) {
      step(index);
      return core_types::Status::success();
    } else {
      return step(index);
    }
  };
  if (sheets_.size() == 1) return run(0);
  ActiveSheetGuard guard(*this);
  // The list is not meant to change while it is visited; the bound is read
  // each time so that a step that shortens it cannot send the visit past
  // its end.
  for (std::size_t index = 0; index < sheets_.size(); ++index) {
    switch_sheet(index);
    core_types::Status status = run(index);
    if (!status) return status;
  }
  return core_types::Status::success();
}

template <class Step>
bool Project::with_sheet(std::size_t index, Step&& step) {
  if (index >= sheet_count()) return false;
  ActiveSheetGuard guard(*this);
  switch_sheet(index);
  step();
  return true;
}

}  // namespace core::project_store
