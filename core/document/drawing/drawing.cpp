/*
 * Builds shapes, keeps them in one ordered list, and lets additions, removals and changes to that
 * list be undone and redone. The add methods round their input where they should and end in
 * add_built, which wraps rotations, hands out a revision, appends the shape and records a step; a
 * run of shapes takes its own path and records only its position. Changes that keep the count go
 * through modify_shape, which the group methods call repeatedly inside one step. Steps address
 * shapes by position, so they have to be undone and redone in strict history order. The revision
 * counter is not turned back by an undo, so a number given to one geometry is not handed out again
 * for another.
 */
#include "core/document/drawing/drawing.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "core/document/undo/one_step.hpp"
#include "core/shapes/ring_winding.hpp"

namespace core::drawing {

using core::undo_manager::Batch;
using core::undo_manager::ShapeAdded;
using core::undo_manager::ShapeModified;
using core::undo_manager::ShapeRemoved;
using core::undo_manager::MaterialTestRecordReplaced;
using core::undo_manager::QrRecordReplaced;
using core::undo_manager::ShapesRepeated;
using core::undo_manager::record_as_one_step;

// Scales up, rounds to a whole number and scales back: 1.23456 becomes 1234.56, then 1235, then
// 1.235. An infinite or NaN input comes out as it went in.
float round_thousandth(float value) {
  const float thousandths = value * 1000.0f;
  // A value this large has no thousandths, and the product would be an
  // infinity that no file can hold.
  if (std::isinf(thousandths) && std::isfinite(value)) return value;
  return std::round(thousandths) / 1000.0f;
}

namespace {

// Puts one side of a replaced group record back. An empty record means the group did not exist on
// that side of the step, so its entry is erased. The record is taken by value, which leaves the
// step its own copy for the next undo or redo.
template <class Record>
void restore_record(std::unordered_map<std::uint32_t, Record>& groups, std::uint32_t id,
                    std::optional<Record> record) {
  if (record) groups.insert_or_assign(id, std::move(*record));
  else groups.erase(id);
}

void round_in_place(float& v) { v = round_thousandth(v); }

void round_points(Ring& ring) {
  for (auto& p : ring) {
    round_in_place(p.x);
    round_in_place(p.y);
  }
}

// Only the radii are rounded; the keys that tie them to their corners stay as they are.
void round_corner_radii(CornerMap<float>& fillets) {
  for (auto& entry : fillets) round_in_place(entry.second);
}

}  // namespace

// Edits the geometry in place, picking the branch for its kind at compile time. A kind that
// matches no branch is left unchanged, so a new kind needs a branch here if its numbers are to be
// rounded.
void round_geometry_for_add(ShapeGeometry& geometry) {
  std::visit(
      [](auto& g) {
        using G = std::decay_t<decltype(g)>;
        if constexpr (std::is_same_v<G, Square>) {
          for (float* v : {&g.center_x, &g.center_y, &g.width, &g.height}) round_in_place(*v);
          for (float& r : g.corner_radius) round_in_place(r);
        } else if constexpr (std::is_same_v<G, Circle>) {
          for (float* v : {&g.center_x, &g.center_y, &g.radius}) round_in_place(*v);
        } else if constexpr (std::is_same_v<G, Ellipse>) {
          for (float* v : {&g.center_x, &g.center_y, &g.radius_x, &g.radius_y, &g.rotation}) round_in_place(*v);
        } else if constexpr (std::is_same_v<G, Polygon>) {
          for (float* v : {&g.center_x, &g.center_y, &g.radius, &g.rotation}) round_in_place(*v);
          round_corner_radii(g.corner_fillets);
        } else if constexpr (std::is_same_v<G, Polyline>) {
          round_points(g.points);
          round_corner_radii(g.corner_fillets);
          round_in_place(g.rotation);
        } else if constexpr (std::is_same_v<G, Arc>) {
          // Arc angles are radians: a thousandth of a radian moves an end by
          // a thousandth of the radius, so they are kept as they are.
          for (float* v : {&g.center_x, &g.center_y, &g.radius, &g.rotation}) round_in_place(*v);
        } else if constexpr (std::is_same_v<G, JoinedPath>) {
          for (auto& segment : g.segments) {
            if (auto* line = std::get_if<LineSegment>(&segment)) {
              for (float* v : {&line->start.x, &line->start.y, &line->end.x, &line->end.y}) round_in_place(*v);
            } else {
              // A segment that is not a line has to be an arc, since std::get throws on a
              // mismatch. As with a standalone arc, its angles are not rounded.
              auto& arc = std::get<ArcSegment>(segment);
              for (float* v : {&arc.center_x, &arc.center_y, &arc.radius, &arc.rotation}) round_in_place(*v);
            }
          }
        } else if constexpr (std::is_same_v<G, Text>) {
          for (float* v : {&g.font_size, &g.center_x, &g.center_y, &g.letter_spacing, &g.line_height, &g.rotation,
                           &g.curve_bulge}) {
            round_in_place(*v);
          }
        } else if constexpr (std::is_same_v<G, RasterImage>) {
          for (float* v : {&g.min_x, &g.min_y, &g.width, &g.height, &g.rotation}) round_in_place(*v);
          // Opacity is also forced into 0 to 1: 1.2 is stored as 1, and 0.12345 as 0.123.
          g.opacity = std::clamp(round_thousandth(g.opacity), 0.0f, 1.0f);
        } else if constexpr (std::is_same_v<G, Model3d>) {
          // The model is dereferenced with no test, so the geometry must hold one by the time it
          // gets here.
          auto& m = *g.model;
          for (float& v : m.center) round_in_place(v);
          for (float& v : m.size) round_in_place(v);
          round_in_place(m.base_height);
          round_in_place(m.rotation);
        } else if constexpr (std::is_same_v<G, Region>) {
          // Outer rings and holes are rounded alike, so points they share at equal coordinates
          // still coincide afterwards.
          for (auto& component : g.components) {
            round_points(component.exterior);
            for (auto& hole : component.holes) round_points(hole);
          }
          round_in_place(g.rotation);
        }
      },
      geometry);
}

// Common end of the methods that add a single shape. It does not round, so callers that want
// thousandths must round first. Rotations are wrapped and the revision set before the shape is
// copied, so the drawing and the undo step hold the same shape, and a redo brings it back with the
// same revision. With three shapes stored and the counter at 7, the new shape gets index 3 and
// revision 7, and the counter becomes 8.
void Drawing::add_built(Shape shape, UndoManager& undo, std::optional<Toolpath> companion) {
  stamp_.renew();
  shape.wrap_stored_rotations();
  shape.geometry_revision = next_shape_geometry_revision_;
  ++next_shape_geometry_revision_;
  // Read before the append, when the size is still the position the new shape will take.
  std::size_t index = shapes_.size();
  // The drawing takes a copy here because the original is moved into the undo step on the next
  // line.
  shapes_.push_back(shape);
  undo.add_shape_added_action(index, std::move(shape), std::move(companion));
}

// The numbers are rounded here because add_built stores what it is given.
void Drawing::add_circle(std::string name, float center_x, float center_y, float radius, bool use_diameter,
                         std::uint64_t start_point_index, std::uint64_t layer_index, UndoManager& undo) {
  Circle c;
  c.center_x = round_thousandth(center_x);
  c.center_y = round_thousandth(center_y);
  c.radius = round_thousandth(radius);
  c.use_diameter = use_diameter;
  c.start_point_index = start_point_index;
  add_built(Shape(std::move(name), layer_index, c), undo, std::nullopt);
}

void Drawing::add_square(std::string name, float center_x, float center_y, float width, float height,
                         std::array<float, 4> corner_radius, std::array<bool, 4> internal_corners, float rotation,
                         std::uint64_t layer_index, UndoManager& undo) {
  Square s;
  s.center_x = round_thousandth(center_x);
  s.center_y = round_thousandth(center_y);
  s.width = round_thousandth(width);
  s.height = round_thousandth(height);
  for (std::size_t k = 0; k < 4; ++k) s.corner_radius[k] = round_thousandth(corner_radius[k]);
  s.internal_corners = internal_corners;
  s.rotation = round_thousandth(rotation);
  // A new square starts its outline at point 0, not at the middle of an edge, and has regular
  // fillets on all corners; callers cannot choose these here.
  s.start_point_index = 0;
  s.start_point_mid_edge = false;
  s.fillet_type.fill(FilletType::Regular);
  add_built(Shape(std::move(name), layer_index, s), undo, std::nullopt);
}

void Drawing::add_ellipse(std::string name, float center_x, float center_y, float radius_x, float radius_y,
                          float rotation, bool use_diameter, std::uint64_t start_point_index,
                          std::uint64_t layer_index, UndoManager& undo) {
  Ellipse e;
  e.center_x = round_thousandth(center_x);
  e.center_y = round_thousandth(center_y);
  e.radius_x = round_thousandth(radius_x);
  e.radius_y = round_thousandth(radius_y);
  e.rotation = round_thousandth(rotation);
  e.use_diameter = use_diameter;
  e.start_point_index = start_point_index;
  add_built(Shape(std::move(name), layer_index, e), undo, std::nullopt);
}

void Drawing::add_polygon(std::string name, float center_x, float center_y, float radius, float rotation,
                          std::uint64_t sides, bool use_diameter, std::uint64_t start_point_index,
                          std::uint64_t layer_index, UndoManager& undo) {
  Polygon p;
  p.center_x = round_thousandth(center_x);
  p.center_y = round_thousandth(center_y);
  p.radius = round_thousandth(radius);
  p.rotation = round_thousandth(rotation);
  p.sides = sides;
  p.use_diameter = use_diameter;
  p.start_point_index = start_point_index;
  add_built(Shape(std::move(name), layer_index, p), undo, std::nullopt);
}

void Drawing::add_polyline(std::string name, Ring points, std::uint64_t layer_index, UndoManager& undo) {
  Polyline p;
  round_points(points);
  // The direction is worked out from the rounded points, since rounding can shift a tiny ring
  // enough to change it and the flag has to describe what is stored. It must also be read before
  // the points are moved away on the next line.
  p.clockwise = ring_runs_clockwise(points);
  p.points = std::move(points);
  add_built(Shape(std::move(name), layer_index, std::move(p)), undo, std::nullopt);
}

void Drawing::add_arc(std::string name, float center_x, float center_y, float radius, float start_angle,
                      float end_angle, bool clockwise, std::uint64_t layer_index, UndoManager& undo) {
  Arc a;
  a.center_x = round_thousandth(center_x);
  a.center_y = round_thousandth(center_y);
  a.radius = round_thousandth(radius);
  // The angles are stored unrounded, for the same reason as in round_geometry_for_add.
  a.start_angle = start_angle;
  a.end_angle = end_angle;
  a.clockwise = clockwise;
  a.rotation = 0.0f;
  add_built(Shape(std::move(name), layer_index, a), undo, std::nullopt);
}

void Drawing::add_text(std::string name, TextArgs args, std::uint64_t layer_index, UndoManager& undo) {
  Text t;
  t.text = std::move(args.text);
  t.font_type = std::move(args.font_type);
  t.alignment = args.alignment;
  t.bold = args.bold;
  t.italic = args.italic;
  t.curved = args.curved;
  t.curve_path = std::move(args.curve_path);
  t.font_size = round_thousandth(args.font_size);
  t.center_x = round_thousandth(args.center_x);
  t.center_y = round_thousandth(args.center_y);
  t.letter_spacing = round_thousandth(args.letter_spacing);
  t.line_height = round_thousandth(args.line_height);
  t.rotation = round_thousandth(args.rotation);
  t.curve_bulge = round_thousandth(args.curve_bulge);
  t.curve_path_start = round_thousandth(args.curve_path_start);
  // New text is unscaled; its size comes from font_size alone.
  t.scale_x = 1.0f;
  t.scale_y = 1.0f;
  add_built(Shape(std::move(name), layer_index, std::move(t)), undo, std::nullopt);
}

// Takes the rounding path with no companion, so the geometry is stored in thousandths. Use
// add_shape_as_built to keep the exact numbers.
void Drawing::add_shape(Shape shape, UndoManager& undo) { add_shape_with_laser_companion(std::move(shape), undo, {}); }

void Drawing::add_shape_as_built(Shape shape, UndoManager& undo) { add_built(std::move(shape), undo, std::nullopt); }

void Drawing::add_shapes_as_one_step(std::vector<Shape> shapes, UndoManager& undo) {
  if (shapes.empty()) return;
  stamp_.renew();
  // Start and count are taken before the shapes move, because both lists change below and the
  // recorded step needs the old size. Adding 4 shapes to a drawing of 3 records start 3 and count
  // 4, which is the range 3 to 6.
  const std::size_t start = shapes_.size();
  const std::size_t count = shapes.size();
  for (Shape& shape : shapes) {
    shape.wrap_stored_rotations();
    shape.geometry_revision = next_shape_geometry_revision_;
    ++next_shape_geometry_revision_;
  }
  // The shapes are moved, not copied: the step records only where the run
  // lies, and an empty drawing takes the whole list as it is.
  if (shapes_.empty()) {
    shapes_ = std::move(shapes);
  } else {
    // Grown geometrically, so that many small runs in a row (one per group
    // of a file) do not move the whole drawing each time.
    if (start + count > shapes_.capacity()) shapes_.reserve(std::max(start + count, 2 * shapes_.capacity()));
    shapes_.insert(shapes_.end(), std::make_move_iterator(shapes.begin()), std::make_move_iterator(shapes.end()));
  }
  undo.add_shapes_repeated_action(start, count);
}

void Drawing::add_shape_with_laser_companion(Shape shape, UndoManager& undo, std::optional<Toolpath> companion) {
  round_geometry_for_add(shape.geometry);
  add_built(std::move(shape), undo, std::move(companion));
}

std::optional<Shape> Drawing::remove_shape(std::size_t index, UndoManager& undo) {
  return remove_shape_with_laser_companion(index, undo, std::nullopt);
}

std::optional<Shape> Drawing::remove_shape_with_laser_companion(std::size_t index, UndoManager& undo,
                                                                std::optional<Toolpath> companion) {
  if (index >= shapes_.size()) return std::nullopt;
  stamp_.renew();
  // The step copies the shape while it is still whole; after the move on the next line the slot
  // holds only a moved-from shape. The erase then shifts later shapes down by one, so indices past
  // this one that a caller still holds are out of date.
  undo.add_shape_removed_action(index, shapes_[index], std::move(companion));
  Shape removed = std::move(shapes_[index]);
  shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

// Replaces a whole shape in place, so count and order stay the same and callers may loop over
// indices while calling it. An index past the end changes nothing and returns false.
bool Drawing::modify_shape(std::size_t index, Shape shape, UndoManager& undo) {
  if (index >= shapes_.size()) return false;
  // Wrapped before the comparison, because the stored shape was wrapped too; otherwise an
  // unchanged shape whose rotation is merely written differently would count as a change.
  shape.wrap_stored_rotations();
  if (shape == shapes_[index]) {
    // The incoming shape is stored even though it compares equal, but no stamp, revision or undo
    // step is spent on it.
    shapes_[index] = std::move(shape);
    return false;
  }
  stamp_.renew();
  shape.geometry_revision = next_shape_geometry_revision_;
  ++next_shape_geometry_revision_;
  // Must run before the assignment below, while the slot still holds the old shape. Both sides
  // carry their own revision, so undo and redo bring back each geometry together with the number
  // it had.
  undo.add_shape_modified_action(index, shapes_[index], shape);
  shapes_[index] = std::move(shape);
  return true;
}

// Sorts and removes duplicates first, so {5, 2, 5} groups shapes 2 and 5, while {3, 3} is a single
// shape and is refused. After sorting, the last index is the largest, so one range check covers
// the list. The size test comes first because back() must not be called on an empty list.
bool Drawing::assign_vector_group_to_indices(const std::vector<std::size_t>& indices, UndoManager& undo) {
  std::vector<std::size_t> sorted = indices;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() < 2) return false;
  if (sorted.back() >= shapes_.size()) return false;
  // Taken only after both checks, so a refused request does not use up an id.
  const std::uint32_t group = take_vector_group_id();
  record_as_one_step(undo, [&] {
    for (std::size_t index : sorted) {
      // A copy is changed rather than the stored shape, because modify_shape compares the two to
      // detect the change and to record the earlier state.
      Shape copy = shapes_[index];
      copy.vector_group_id = group;
      modify_shape(index, std::move(copy), undo);
    }
  });
  return true;
}

std::uint32_t Drawing::take_vector_group_id() {
  const std::uint32_t group = next_vector_group_id_ <= 1 ? 1u : next_vector_group_id_;
  // Adding one to the largest 32-bit id would wrap to 0, so the counter stops there and later
  // calls hand out that same id again. A counter of 0 gives id 1 and moves to 2.
  next_vector_group_id_ = group == std::numeric_limits<std::uint32_t>::max() ? group : group + 1;
  return group;
}

void Drawing::clear_vector_group_by_gid(std::uint32_t group_id, UndoManager& undo) {
  record_as_one_step(undo, [&] {
    for (std::size_t index = 0; index < shapes_.size(); ++index) {
      // An empty group id is unequal to any number, so ungrouped shapes are skipped here as well.
      if (shapes_[index].vector_group_id != group_id) continue;
      Shape copy = shapes_[index];
      copy.vector_group_id.reset();
      modify_shape(index, std::move(copy), undo);
    }
  });
}

// Returns the positions in ascending order, the given one included. An ungrouped shape stands
// alone, and an index past the end comes back as it was given, so callers must still check the
// range themselves.
std::vector<std::size_t> Drawing::indices_sharing_vector_group(std::size_t index) const {
  if (index >= shapes_.size() || !shapes_[index].vector_group_id) return {index};
  std::vector<std::size_t> out;
  const auto group = shapes_[index].vector_group_id;
  for (std::size_t k = 0; k < shapes_.size(); ++k) {
    if (shapes_[k].vector_group_id == group) out.push_back(k);
  }
  return out;
}

// Visits the step by kind and returns false when it does not fit the present list or is a kind the
// drawing does not handle. The stamp is renewed before that is known, so a step that fails or
// touches only group records still moves it; that costs a needless redraw at most.
bool Drawing::apply_undo(UndoAction& step) {
  stamp_.renew();
  const auto at = [&](std::size_t i) { return shapes_.begin() + static_cast<std::ptrdiff_t>(i); };
  return std::visit(
      [&](auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ShapeAdded>) {
          // Shapes are added at the end and undone newest first.
          if (shapes_.empty()) return false;
          shapes_.pop_back();
          return true;
        } else if constexpr (std::is_same_v<K, ShapeRemoved>) {
          // An index equal to the size is valid: removing shape 4 of 5 leaves four shapes, and it
          // goes back at the end.
          if (k.index > shapes_.size()) return false;
          // Copied, not moved, so the step can be undone again after a redo.
          shapes_.insert(at(k.index), k.shape);
          return true;
        } else if constexpr (std::is_same_v<K, ShapeModified>) {
          if (k.index >= shapes_.size()) return false;
          shapes_[k.index] = k.before;
          return true;
        } else if constexpr (std::is_same_v<K, ShapesRepeated>) {
          if (k.count < 1 || k.start_index >= shapes_.size() || k.start_index + k.count > shapes_.size()) return false;
          // The run leaves the drawing for the step, which holds it until
          // it is redone.
          if (k.count == shapes_.size()) {
            // When the run is the whole drawing, the list changes hands at once instead of shape
            // by shape. The clear is needed because a moved-from vector is not guaranteed to be
            // empty.
            k.shapes = std::move(shapes_);
            shapes_.clear();
            return true;
          }
          k.shapes.assign(std::make_move_iterator(at(k.start_index)),
                          std::make_move_iterator(at(k.start_index + k.count)));
          // The range now holds moved-from shapes, so it has to be erased after the move and not
          // before.
          shapes_.erase(at(k.start_index), at(k.start_index + k.count));
          return true;
        } else if constexpr (std::is_same_v<K, QrRecordReplaced>) {
          restore_record(qr_code_groups, k.group_id, k.before);
          return true;
        } else if constexpr (std::is_same_v<K, MaterialTestRecordReplaced>) {
          restore_record(material_test_groups, k.group_id, k.before);
          return true;
        } else if constexpr (std::is_same_v<K, Batch>) {
          // Inner steps are undone last to first, as each index refers to the list the earlier
          // steps left. If shape 2 was removed twice in a row, the second one removed has to go
          // back before the first. A failing inner step does not stop the others, and the result
          // is true if at least one applied.
          bool any = false;
          for (auto it = k.actions.rbegin(); it != k.actions.rend(); ++it) {
            if (apply_undo(*it)) any = true;
          }
          return any;
        } else {
          return false;  // guideline and toolpath steps are the caller's
        }
      },
      step.kind);
}

// Mirror of apply_undo: additions are inserted at their recorded index, removals are erased again
// and changes take their later state. It relies on the list being as it was just before the step
// was first made.
bool Drawing::apply_redo(UndoAction& step) {
  stamp_.renew();
  const auto at = [&](std::size_t i) { return shapes_.begin() + static_cast<std::ptrdiff_t>(i); };
  return std::visit(
      [&](auto& k) -> bool {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, ShapeAdded>) {
          if (k.index > shapes_.size()) return false;
          shapes_.insert(at(k.index), k.shape);
          return true;
        } else if constexpr (std::is_same_v<K, ShapeRemoved>) {
          if (k.index >= shapes_.size()) return false;
          shapes_.erase(at(k.index));
          return true;
        } else if constexpr (std::is_same_v<K, ShapeModified>) {
          if (k.index >= shapes_.size()) return false;
          shapes_[k.index] = k.after;
          return true;
        } else if constexpr (std::is_same_v<K, ShapesRepeated>) {
          if (k.start_index > shapes_.size()) return false;
          // The run goes back into the drawing and the step holds none of it.
          if (shapes_.empty()) {
            shapes_ = std::move(k.shapes);
          } else {
            // The gap opens at the recorded start, so shapes from there on move up by the length
            // of the run.
            shapes_.insert(at(k.start_index), std::make_move_iterator(k.shapes.begin()),
                           std::make_move_iterator(k.shapes.end()));
          }
          // Moving elements out leaves the step's vector with as many moved-from shapes; assigning
          // a new vector drops them.
          k.shapes = std::vector<Shape>();
          return true;
        } else if constexpr (std::is_same_v<K, QrRecordReplaced>) {
          restore_record(qr_code_groups, k.group_id, k.after);
          return true;
        } else if constexpr (std::is_same_v<K, MaterialTestRecordReplaced>) {
          restore_record(material_test_groups, k.group_id, k.after);
          return true;
        } else if constexpr (std::is_same_v<K, Batch>) {
          // Inner steps run first to last here, in the order they were made, because their indices
          // build on one another.
          bool any = false;
          for (auto& inner : k.actions) {
            if (apply_redo(inner)) any = true;
          }
          return any;
        } else {
          return false;
        }
      },
      step.kind);
}

// With first at 10 and three shapes, they get 10, 11 and 12 and the counter goes on at 13. The
// counter may move down here, so the caller has to choose a range that does not clash with
// revisions still in use.
void Drawing::give_revisions_from(std::uint64_t first) {
  stamp_.renew();
  std::uint64_t next = first;
  for (Shape& shape : shapes_) shape.geometry_revision = next++;
  next_shape_geometry_revision_ = next;
}

std::size_t Drawing::fit_models_to_sheet(float width, float height) {
  // NaN is unequal even to itself, so without this test a model with a NaN size would get a new
  // revision on every call.
  const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  std::size_t changed = 0;
  for (Shape& shape : shapes_) {
    auto* model = std::get_if<Model3d>(&shape.geometry);
    if (!model || model->model->sizing != core::mesh::model::ModelSizing::FitToSheet) continue;
    // A copy, because fitting changes the size in place and a reference would show the new values
    // on both sides of the comparison.
    const auto before = model->model->size;
    model->model->fit_to_sheet(width, height);
    const auto& after = model->model->size;
    if (same(before[0], after[0]) && same(before[1], after[1])) continue;
    shape.geometry_revision = next_shape_geometry_revision_++;
    ++changed;
  }
  // Renewed once after the loop and only if a model changed, so a sheet change that resizes
  // nothing leaves pictures made from the shapes valid. No undo step is recorded.
  if (changed > 0) stamp_.renew();
  return changed;
}

// A null step means there is nothing to undo. The step is applied through the pointer and not on a
// copy, because undoing a run of shapes moves them into that very step for a later redo.
bool Drawing::undo_last_action(UndoManager& undo) {
  UndoAction* step = undo.undo_last_action();
  return step != nullptr && apply_undo(*step);
}

bool Drawing::redo_last_action(UndoManager& undo) {
  UndoAction* step = undo.redo_last_action();
  return step != nullptr && apply_redo(*step);
}

}  // namespace core::drawing
