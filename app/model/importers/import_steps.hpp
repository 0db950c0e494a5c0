#pragma once
// What every vector importer does once it has geometry: builds the shapes of
// one import (one vector group, one name, the current layer), thins very
// long polylines, moves and scales the shapes an import has just appended,
// and centres them on the material at real size.
//
// An import batch is named by `first`, the number of shapes the drawing held
// when the import began: importers only append, so the batch is every shape
// from `first` to the end.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/model/base/ui_memory.hpp"
#include "core/document/project/project.hpp"
#include "core/shapes/shape.hpp"

namespace app::importers {

using core::drawing::Point;

// Imported polylines longer than this are thinned before they are stored.
inline constexpr std::size_t kMaxImportPolylinePoints = 32000;

// How many sentences of what an import left out are given one by one.
inline constexpr std::size_t kMaxLeftOutSentences = 20;

// True when the signed area of the ring (index after the last is 0) is
// negative; false for fewer than 3 points.
bool ring_is_clockwise(const std::vector<Point>& points);

// ring_is_clockwise of the points sample_joined_path_points gives the
// segments, found without listing them; none when there are fewer than 2.
std::optional<bool> joined_path_is_clockwise(const std::vector<core::drawing::JoinedPathSegment>& segments);

// The shape an importer adds: the import name, the project's current layer,
// the import's vector group and revision 0.
core::drawing::Shape make_import_shape(const core::project_store::Project& project,
                                       core::drawing::ShapeGeometry geometry, const std::string& import_name,
                                       std::uint32_t vector_group_id);

// Whether every coordinate, length and angle of the geometry is finite.
bool geometry_is_finite(const core::drawing::ShapeGeometry& geometry);

// Appends the imported shape to the active sheet with one undo step (the
// import's command finishes the edit). Geometry with a coordinate that is not finite
// (an overflowing scale, a degenerate transform) is left out: false.
bool add_import_shape_geometry(core::project_store::Project& project, core::drawing::ShapeGeometry geometry,
                               const std::string& import_name, std::uint32_t vector_group_id);

// Thins the points to 32,000 and adds them as a polyline; false (nothing
// added) when fewer than 2 points remain or a point is not finite.
bool add_import_polyline_shape(core::project_store::Project& project, std::vector<Point> points,
                               const std::string& import_name, std::uint32_t vector_group_id);

// The polyline an importer stores for the points: thinned to 32,000, its
// direction from the points; none when fewer than 2 points remain.
std::optional<core::drawing::Polyline> import_polyline(std::vector<Point> points);

// `target` points picked at even index spacing, first and last included;
// the points unchanged when there are no more than `target`.
std::vector<Point> decimate_polyline_uniform(const std::vector<Point>& points, std::size_t target);

// A copy of the shape with every position p moved to t + (p − s)·k and
// every length times k; angles stay.
core::drawing::Shape scale_translate_import_shape(const core::drawing::Shape& shape, float sx, float sy, float k,
                                                  float tx, float ty);

// The same change made to the geometry in place.
void scale_translate_import_geometry(core::drawing::ShapeGeometry& geometry, float sx, float sy, float k, float tx,
                                     float ty);

// The shapes of one import gathered before they are stored, so that they can
// be moved into place first and each is stored once, where it ends up, with
// one revision. Appended, they are what adding them one by one and then
// moving them would have left, and they are recorded in the same way.
class ImportBatch {
 public:
  ImportBatch(const core::project_store::Project& project, std::string import_name, std::uint32_t vector_group_id);

  // As add_import_shape_geometry and add_import_polyline_shape, but kept
  // in the batch. A polyline's `clockwise` is set once the batch is moved,
  // oriented or appended, from where its points are then.
  bool add_geometry(core::drawing::ShapeGeometry geometry);
  bool add_polyline(std::vector<Point> points);
  // A joined path gathered without its direction: like a polyline's, it is
  // set once the batch is moved, oriented or appended.
  bool add_unoriented_path(core::drawing::JoinedPath path);

  // Room for about `expected` shapes, so that gathering them does not move
  // them again and again; at most 65,536, since the guess comes from the
  // file and a hostile one can promise far more than it holds.
  void reserve(std::size_t expected);
  // Room for `counted` shapes, counted in a file of `file_bytes` that each
  // may make, but for no more than the shapes that weigh ten times the
  // file: a file of many tiny entities that draw nothing gets no more room
  // than its size is worth, and one of ordinary entities is gathered
  // without moving its shapes as the room grows.
  void reserve_counted(std::size_t counted, std::size_t file_bytes);

  const std::vector<core::drawing::Shape>& shapes() const { return shapes_; }
  std::size_t size() const { return shapes_.size(); }

  // What of the file was left out and why (a path thinned to the point
  // cap among it), one sentence each, for the caller to show with the
  // import: the first kMaxLeftOutSentences, then
  // one sentence that counts the rest, so that a file of thousands of bad
  // entities gives a message a user can read.
  void leave_out(std::string sentence);
  const std::vector<std::string>& left_out() const { return left_out_; }

  // Puts every shape of the batch in the vector group `id`, for a batch
  // gathered apart from the project that it is stored in.
  void set_vector_group(std::uint32_t id);

  // Moves and scales every shape of the batch as transform_new_shapes does.
  void scale_translate(float sx, float sy, float k, float tx, float ty);

  // The same move for one that another move follows: the polylines and
  // joined paths are oriented by whatever next moves, orients or appends
  // the batch, as they would be there, and not here as well.
  void scale_translate_unoriented(float sx, float sy, float k, float tx, float ty);

  // Sets the orientation of every joined path from where it is now, as
  // moving it does, for joined paths gathered without one; polylines not
  // oriented yet are too.
  void orient_joined_paths();

  // Adds the shapes to the active sheet in order as one undo step, and
  // empties the batch.
  void append_to(core::project_store::Project& project);

 private:
  std::string import_name_;
  std::uint64_t layer_index_;
  std::uint32_t vector_group_id_;
  std::vector<core::drawing::Shape> shapes_;
  std::vector<std::string> left_out_;
  std::size_t left_out_beyond_ = 0;  // sentences counted, not kept
  // Polylines whose direction is not set yet (added, or moved unoriented),
  // and joined paths moved unoriented.
  bool polylines_unoriented_ = false;
  bool paths_unoriented_ = false;

  void orient_polylines();
  // A new shape at the end holding `geometry`, named, layered and grouped
  // as the batch's, as Shape(name, layer, geometry) makes it.
  void emplace_shape(core::drawing::ShapeGeometry&& geometry);
  // The same for a geometry of kind `G`, made empty in place for the caller
  // to fill; it holds no rotation that the constructor would have wrapped
  // unless the caller puts one there.
  template <class G>
  G& emplace_shape_of();
};

// The extremes of the shapes' boxes (Shape::bounding_box), leaving out a
// box with neither width nor height, as std::min and std::max taken over the
// boxes in order leave them: min above max (infinite) when no box counts.
struct ImportExtent {
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();
};
ImportExtent import_shapes_extent(const std::vector<core::drawing::Shape>& shapes);

// Moves and scales every shape from `first` on. A shape that changes gets a
// new revision; no undo step is recorded, but the steps that added the batch
// take the moved copies, so undo and redo bring back the placed shapes.
void transform_new_shapes(core::project_store::Project& project, std::size_t first, float sx, float sy, float k,
                          float tx, float ty);

// The centre of the material in world coordinates for the project's
// reference point, with the material sides raised to at least 1e-9.
Point material_centre(const core::project_store::Project& project);

struct Placement {
  bool scaled_down = false;
  float factor = 1.0f;  // meaningful only when scaled down
};

// Centres the batch on the material and shrinks it uniformly, so that its
// limiting side fills 96% of the material, when it does not fit. A batch
// that fits keeps its size.
Placement place_imported_vectors_at_real_size(core::project_store::Project& project, std::size_t first);

// The same for a batch not stored yet: measured and moved in place, so
// that, appended, it is what placing the stored shapes would have left.
Placement place_import_batch_at_real_size(const core::project_store::Project& project, ImportBatch& batch);

// One import as one undo step of the project's history (of the active
// sheet): when it ends, the run of shapes appended while it lived is
// recorded as one step, which undoing takes from the drawing as the shapes
// are then (placed), none lost to the history's length limit. Other steps recorded meanwhile are not kept, so
// nothing but appending shapes and moving them may happen inside it. An
// import that appended nothing leaves the history as it was, its redo list
// included.
class ImportHistory {
 public:
  explicit ImportHistory(core::project_store::Project& project);
  ~ImportHistory();
  ImportHistory(const ImportHistory&) = delete;
  ImportHistory& operator=(const ImportHistory&) = delete;

 private:
  core::project_store::Project& project_;
  std::size_t first_;
  core::undo_manager::UndoManager saved_;
};

// After an import into `project`, whose drawing held `first` shapes before:
// when shapes came in, the edit is finished (the project marked changed,
// the toolpath views reloaded), also when the import then failed; after a
// successful import the canvas refits its view.
void finish_import(core::project_store::Project& project, ui_memory::UiMemory& memory, std::size_t first,
                   bool succeeded = true);

// The stem of the file's name when it is UTF-8, else `fallback`.
std::string import_name_for(const std::string& path_text, const std::string& fallback);

}  // namespace app::importers
