#pragma once
// The shapes of one sheet, in drawing order, with the counters that hand out
// geometry revisions and vector-group ids, and the metadata of QR-code and
// material-test groups. Every shape edit goes through here and records one
// step in the undo history the caller passes in.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/shapes/shape.hpp"
#include "core/shapes/shape_record.hpp"
#include "core/shapes/stored_material_test.hpp"
#include "core/shapes/stored_qr_code.hpp"
#include "core/document/undo/undo_manager.hpp"

namespace core::drawing {

using core::project_store::Toolpath;
using core::undo_manager::UndoAction;
using core::undo_manager::UndoManager;

// `value` rounded to thousandths in 32-bit arithmetic, halves away from zero.
float round_thousandth(float value);

// Tells the states of a drawing's shapes apart without looking at them:
// every change of the shapes takes a new value from one counter of the
// process, and so does every drawing made and every drawing moved from. Two
// drawings with one value are a copy and what it was copied from, neither
// changed since. Not part of what a drawing holds: all stamps compare equal.
class ShapesStamp {
 public:
  ShapesStamp() : value_(fresh()) {}
  ShapesStamp(const ShapesStamp&) = default;
  ShapesStamp& operator=(const ShapesStamp&) = default;
  ShapesStamp(ShapesStamp&& other) noexcept : value_(other.value_) { other.renew(); }
  ShapesStamp& operator=(ShapesStamp&& other) noexcept {
    value_ = other.value_;
    other.renew();
    return *this;
  }
  friend bool operator==(const ShapesStamp&, const ShapesStamp&) { return true; }

  std::uint64_t value() const { return value_; }
  void renew() { value_ = fresh(); }

 private:
  static std::uint64_t fresh() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::uint64_t value_;
};

// The shapes and both counters can be read by anyone but change only through
// the operations below, so that every changed shape gets a new geometry
// revision (the shape fill cache relies on it) and the counters only grow.
class Drawing {
 public:
  // Metadata that the QR-code and material-test features keep; the drawing
  // changes a QR record only when it undoes or redoes a step that replaced
  // one.
  std::unordered_map<std::uint32_t, core::qr_code::StoredQrCode> qr_code_groups;
  std::unordered_map<std::uint32_t, core::material_test::StoredMaterialTest> material_test_groups;

  bool operator==(const Drawing&) const = default;

  // --- reading ----------------------------------------------------------------
  // In drawing order; the position is the shape's identity for selections,
  // toolpath shape lists and undo steps.
  const std::vector<Shape>& shapes() const { return shapes_; }
  // Moves whenever the shapes may have changed (a shape added, removed or
  // changed, a step undone or redone, revisions or layers given anew), so
  // that a picture or list made from them is made again only when it
  // moved. The QR and material-test records are not covered.
  std::uint64_t shapes_stamp() const { return stamp_.value(); }
  // The revision the next added or changed shape receives.
  std::uint64_t next_shape_geometry_revision() const { return next_shape_geometry_revision_; }
  // The id the next new vector group receives.
  std::uint32_t next_vector_group_id() const { return next_vector_group_id_; }

  // --- adding ---------------------------------------------------------------
  void add_circle(std::string name, float center_x, float center_y, float radius, bool use_diameter,
                  std::uint64_t start_point_index, std::uint64_t layer_index, UndoManager& undo);
  void add_square(std::string name, float center_x, float center_y, float width, float height,
                  std::array<float, 4> corner_radius, std::array<bool, 4> internal_corners, float rotation,
                  std::uint64_t layer_index, UndoManager& undo);
  void add_ellipse(std::string name, float center_x, float center_y, float radius_x, float radius_y,
                   float rotation, bool use_diameter, std::uint64_t start_point_index, std::uint64_t layer_index,
                   UndoManager& undo);
  void add_polygon(std::string name, float center_x, float center_y, float radius, float rotation,
                   std::uint64_t sides, bool use_diameter, std::uint64_t start_point_index,
                   std::uint64_t layer_index, UndoManager& undo);
  void add_polyline(std::string name, Ring points, std::uint64_t layer_index, UndoManager& undo);
  void add_arc(std::string name, float center_x, float center_y, float radius, float start_angle, float end_angle,
               bool clockwise, std::uint64_t layer_index, UndoManager& undo);

  struct TextArgs {
    std::string text;
    fonts::FontType font_type;
    TextAlignment alignment = TextAlignment::Left;
    bool bold = false;
    bool italic = false;
    bool curved = false;
    std::optional<TextCurvePath> curve_path;
    float font_size = 0.0f;
    float center_x = 0.0f;
    float center_y = 0.0f;
    float letter_spacing = 0.0f;
    float line_height = 0.0f;
    float rotation = 0.0f;
    float curve_bulge = 0.0f;
    float curve_path_start = 0.0f;
  };
  void add_text(std::string name, TextArgs args, std::uint64_t layer_index, UndoManager& undo);

  // Adds a shape built elsewhere, as it is (no rounding).
  void add_shape(Shape shape, UndoManager& undo);
  // Appends the shape exactly as given (its rotations normalised) with the
  // next revision, and records it as added.
  void add_shape_as_built(Shape shape, UndoManager& undo);
  // Appends the shapes in order as add_shape_as_built would one by one (no
  // rounding, rotations normalised, revisions in order), but records them
  // as one step that adds the whole run. The shapes are moved in and the
  // step holds none of them (see ShapesRepeated). Nothing is recorded for
  // none.
  void add_shapes_as_one_step(std::vector<Shape> shapes, UndoManager& undo);
  // Rounds the shape's geometry to thousandths and adds it; the companion
  // toolpath of a raster image is kept in the recorded step only.
  void add_shape_with_laser_companion(Shape shape, UndoManager& undo, std::optional<Toolpath> companion);

  // --- removing and changing -------------------------------------------------
  std::optional<Shape> remove_shape(std::size_t index, UndoManager& undo);
  std::optional<Shape> remove_shape_with_laser_companion(std::size_t index, UndoManager& undo,
                                                         std::optional<Toolpath> companion);
  // True when the shape changed and a step was recorded.
  bool modify_shape(std::size_t index, Shape shape, UndoManager& undo);

  // --- vector groups -------------------------------------------------------------
  // Hands out a new group id: the counter, or 1 when it is 0; the counter
  // then moves on, staying at the largest id once it gets there.
  std::uint32_t take_vector_group_id();
  // Grouping and ungrouping change each member's group, all in one step.
  bool assign_vector_group_to_indices(const std::vector<std::size_t>& indices, UndoManager& undo);
  void clear_vector_group_by_gid(std::uint32_t group_id, UndoManager& undo);
  std::vector<std::size_t> indices_sharing_vector_group(std::size_t index) const;

  // --- undo and redo of the shape side of a step ---------------------------
  // Applies the step as it stands in the list it was moved to, leaving it
  // ready to be applied the other way (a run of shapes moves between the
  // drawing and the step; everything else is copied from it).
  bool apply_undo(UndoAction& step);
  bool apply_redo(UndoAction& step);
  bool undo_last_action(UndoManager& undo);
  bool redo_last_action(UndoManager& undo);

  // --- changes of the whole drawing that record no step ----------------------

  // Gives the shapes, in drawing order, the revisions first, first + 1, ...
  // and continues the counter after the last (at `first` when there are no
  // shapes): moves the drawing into a revision space of its own.
  void give_revisions_from(std::uint64_t first);

  // Calls `change(geometry)` on every shape's geometry in drawing order, then
  // gives every shape a new revision from the counter. For a change of the
  // whole document that the history cannot follow (a new unit).
  template <class Change>
  void change_every_geometry(Change&& change) {
    stamp_.renew();
    for (Shape& shape : shapes_) change(shape.geometry);
    for (Shape& shape : shapes_) shape.geometry_revision = next_shape_geometry_revision_++;
  }

  // Resizes the 3D models that fit their sheet to a sheet of `width` ×
  // `height`; each model whose size changed gets a new revision. Returns how
  // many changed.
  std::size_t fit_models_to_sheet(float width, float height);

  // Sets every shape's layer to `relabel(layer)`, after layers were moved or
  // deleted. The layer is not geometry and the caches that depend on it key
  // on it apart, so the shapes keep their revisions.
  template <class Relabel>
  void relabel_layers(Relabel&& relabel) {
    stamp_.renew();
    for (Shape& shape : shapes_) shape.layer_index = relabel(shape.layer_index);
  }

 private:
  friend struct core_types::json::Record<Drawing>;

  void add_built(Shape shape, UndoManager& undo, std::optional<Toolpath> companion);

  std::vector<Shape> shapes_;
  std::uint64_t next_shape_geometry_revision_ = 1;
  std::uint32_t next_vector_group_id_ = 1;
  ShapesStamp stamp_;
};

// The geometry with its sizes and positions rounded to thousandths, kind by
// kind, as shapes pasted, duplicated or imported are stored.
void round_geometry_for_add(ShapeGeometry& geometry);

}  // namespace core::drawing

template <>
struct core_types::json::Record<core::drawing::Drawing> {
  static constexpr std::string_view name = "Drawing";
  static auto fields() {
    using core::drawing::Drawing;
    return std::make_tuple(json::field("shapes", &Drawing::shapes_),
                           json::field("next_vector_group_id", &Drawing::next_vector_group_id_).or_default(),
                           json::field("next_shape_geometry_revision", &Drawing::next_shape_geometry_revision_)
                               .or_default(),
                           json::field("qr_code_groups", &Drawing::qr_code_groups).or_default(),
                           json::field("material_test_groups", &Drawing::material_test_groups).or_default());
  }
};
