/*
 * Moves selected shapes by shifts worked out in double precision from their world boxes, all
 * measured before the first move. Aligning and distributing first turn the selection into units,
 * so that the selected members of a vector group travel together, and then make all their moves
 * inside one undo step. The two centring operations work on plain sorted indices instead and leave
 * each moved shape its own step. Each shift must pass worth_moving before move_shapes touches the
 * drawing, so a selection already in place returns false and records nothing.
 */
#include "app/model/drawing_ops/align_selection.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/document/undo/one_step.hpp"

namespace app::drawing_ops {

namespace {

// A single NaN or infinite coordinate rules the box out. Let into a union, it could spoil the
// common box and with it the shift of every other unit.
bool finite_box(const ShapeBounds& box) {
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) && std::isfinite(box.max_y);
}

// An empty optional means no box so far. Starting from a zero box instead would pull the origin
// into every union.
void unite(std::optional<ShapeBounds>& into, const ShapeBounds& box) {
  if (!into) {
    into = box;
    return;
  }
  into->min_x = std::min(into->min_x, box.min_x);
  into->min_y = std::min(into->min_y, box.min_y);
  into->max_x = std::max(into->max_x, box.max_x);
  into->max_y = std::max(into->max_y, box.max_y);
}

// A move whose component does not fit a 32-bit float, or which is below
// `tiny` on both axes, is not made.
bool worth_moving(double dx, double dy, double tiny) {
  constexpr double kLargest = std::numeric_limits<float>::max();
  // Written as a negated comparison so that NaN is refused too: NaN <= kLargest is false, which
  // makes the condition true.
  if (!(std::fabs(dx) <= kLargest) || !(std::fabs(dy) <= kLargest)) return false;
  // Both axes must be tiny for the move to be dropped, so a shift of 5 and 0 is still made.
  return !(std::fabs(dx) < tiny && std::fabs(dy) < tiny);
}

// Indices must already be in range, as nothing is checked here; the callers filter them. Each
// shape is replaced at its own index, so the remaining indices stay valid during the loop.
void move_shapes(core::drawing::Drawing& drawing, const std::vector<std::size_t>& indices, double dx, double dy,
                 core::undo_manager::UndoManager& undo) {
  for (const std::size_t index : indices) {
    core::drawing::Shape moved = drawing.shapes()[index].offset(static_cast<float>(dx), static_cast<float>(dy));
    drawing.modify_shape(index, std::move(moved), undo);
  }
}

// The set both sorts and drops repeats, which would otherwise move a shape twice. With 3 shapes,
// {1, 0, 1, 8} becomes {0, 1}.
std::vector<std::size_t> sorted_within(std::span<const std::size_t> selected, std::size_t count) {
  std::set<std::size_t> unique;
  for (const std::size_t index : selected) {
    if (index < count) unique.insert(index);
  }
  return {unique.begin(), unique.end()};
}

double centre(double min, double max) { return (min + max) / 2.0; }

}  // namespace

std::vector<AlignUnit> selection_units(std::span<const core::drawing::Shape> shapes,
                                       std::span<const std::size_t> selected) {
  // The ordered map is what puts group units in ascending id order.
  std::map<std::uint32_t, std::vector<std::size_t>> groups;
  std::vector<std::size_t> singles;
  std::set<std::size_t> seen;
  for (const std::size_t index : selected) {
    // The range test comes first, so an index past the end is never used to read a shape.
    if (index >= shapes.size() || !seen.insert(index).second) continue;
    if (const std::optional<std::uint32_t> group = shapes[index].vector_group_id) {
      groups[*group].push_back(index);
    } else {
      singles.push_back(index);
    }
  }
  std::vector<AlignUnit> units;
  auto add_unit = [&](std::vector<std::size_t> indices) {
    std::optional<ShapeBounds> box;
    for (const std::size_t index : indices) {
      const ShapeBounds b = get_shape_bounds(shapes[index]);
      if (finite_box(b)) unite(box, b);
    }
    // Members without a finite box stay in the indices, so they still move with their unit.
    if (box) units.push_back({std::move(indices), *box});
  };
  for (auto& [group, indices] : groups) add_unit(std::move(indices));
  for (const std::size_t index : singles) add_unit({index});
  return units;
}

bool align_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, int mode,
                     core::undo_manager::UndoManager& undo) {
  const std::vector<AlignUnit> units = selection_units(drawing.shapes(), selected);
  // With at least two units, the common box below is sure to hold a value when it is dereferenced.
  if (units.size() < 2 || mode < 0 || mode > 5) return false;
  std::optional<ShapeBounds> overall;
  for (const AlignUnit& unit : units) unite(overall, unit.box);
  const ShapeBounds& all = *overall;
  bool moved = false;
  // Every unit that moves is part of the one step of the alignment.
  core::undo_manager::record_as_one_step(undo, [&] {
    for (const AlignUnit& unit : units) {
      const ShapeBounds& b = unit.box;
      double dx = 0.0;
      double dy = 0.0;
      // Modes 0 to 2 set only dx and 3 to 5 only dy; the top edge is the larger y. For x ranges
      // 0..2 and 6..10 in mode 1, the common centre is 5, so the units shift by 4 and -3.
      switch (mode) {
        case 0: dx = static_cast<double>(all.min_x) - b.min_x; break;
        case 1: dx = centre(all.min_x, all.max_x) - centre(b.min_x, b.max_x); break;
        case 2: dx = static_cast<double>(all.max_x) - b.max_x; break;
        case 3: dy = static_cast<double>(all.max_y) - b.max_y; break;
        case 4: dy = centre(all.min_y, all.max_y) - centre(b.min_y, b.max_y); break;
        default: dy = static_cast<double>(all.min_y) - b.min_y; break;
      }
      if (!worth_moving(dx, dy, 1e-6)) continue;
      move_shapes(drawing, unit.indices, dx, dy, undo);
      moved = true;
    }
  });
  return moved;
}

bool distribute_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, int axis,
                          core::undo_manager::UndoManager& undo) {
  std::vector<AlignUnit> units = selection_units(drawing.shapes(), selected);
  if (units.size() <= 2 || (axis != 0 && axis != 1)) return false;
  const bool horizontal = axis == 0;
  auto low = [&](const AlignUnit& u) { return static_cast<double>(horizontal ? u.box.min_x : u.box.min_y); };
  auto high = [&](const AlignUnit& u) { return static_cast<double>(horizontal ? u.box.max_x : u.box.max_y); };
  // The sum of both edges is twice the centre and sorts the same way. Ties keep the order from
  // selection_units.
  std::stable_sort(units.begin(), units.end(),
                   [&](const AlignUnit& a, const AlignUnit& b) { return low(a) + high(a) < low(b) + high(b); });
  const std::size_t n = units.size();
  double total = 0.0;
  for (const AlignUnit& unit : units) total += high(unit) - low(unit);
  const double start = low(units.front());
  // Free space is shared among n - 1 gaps. Widths 2, 1 and 2 over 0..12 leave 7, so each gap is
  // 3.5. If the units are wider than the span, the gap is negative and they overlap evenly.
  const double gap = (high(units.back()) - start - total) / static_cast<double>(n - 1);
  double position = start;
  bool moved = false;
  core::undo_manager::record_as_one_step(undo, [&] {
    for (std::size_t k = 0; k < n; ++k) {
      const AlignUnit& unit = units[k];
      // The outermost units are never moved, but position still advances past them below.
      if (k > 0 && k + 1 < n) {
        const double shift = position - low(unit);
        const double dx = horizontal ? shift : 0.0;
        const double dy = horizontal ? 0.0 : shift;
        if (worth_moving(dx, dy, 1e-6)) {
          move_shapes(drawing, unit.indices, dx, dy, undo);
          moved = true;
        }
      }
      position += gap + (high(unit) - low(unit));
    }
  });
  return moved;
}

bool center_shapes_on_point(core::drawing::Drawing& drawing, std::span<const std::size_t> selected, float x, float y,
                            core::undo_manager::UndoManager& undo) {
  const std::vector<std::size_t> indices = sorted_within(selected, drawing.shapes().size());
  std::optional<ShapeBounds> box;
  for (const std::size_t index : indices) {
    const ShapeBounds b = get_shape_bounds(drawing.shapes()[index]);
    if (finite_box(b)) unite(box, b);
  }
  // Covers an empty selection as well as one where no shape has a finite box.
  if (!box) return false;
  const double dx = static_cast<double>(x) - centre(box->min_x, box->max_x);
  const double dy = static_cast<double>(y) - centre(box->min_y, box->max_y);
  if (!worth_moving(dx, dy, 1e-9)) return false;
  move_shapes(drawing, indices, dx, dy, undo);
  return true;
}

bool center_shape_on_parent_selection(core::drawing::Drawing& drawing, std::span<const std::size_t> selected,
                                      core::undo_manager::UndoManager& undo) {
  const std::vector<std::size_t> indices = sorted_within(selected, drawing.shapes().size());
  // Counted after repeats are dropped, so the same shape listed twice is one shape and is refused.
  if (indices.size() != 2) return false;
  const ShapeBounds first = get_shape_bounds(drawing.shapes()[indices[0]]);
  const ShapeBounds second = get_shape_bounds(drawing.shapes()[indices[1]]);
  auto area = [](const ShapeBounds& b) {
    return (static_cast<double>(b.max_x) - b.min_x) * (static_cast<double>(b.max_y) - b.min_y);
  };
  // The strict comparison makes the second shape move on a tie, which is the higher index because
  // the list is sorted.
  const bool first_moves = area(first) < area(second);
  const ShapeBounds& child = first_moves ? first : second;
  const ShapeBounds& parent = first_moves ? second : first;
  const double dx = centre(parent.min_x, parent.max_x) - centre(child.min_x, child.max_x);
  const double dy = centre(parent.min_y, parent.max_y) - centre(child.min_y, child.max_y);
  // Boxes are not tested for being finite in this function; a NaN or infinite centre gives a shift
  // that is refused here.
  if (!worth_moving(dx, dy, 1e-9)) return false;
  move_shapes(drawing, {first_moves ? indices[0] : indices[1]}, dx, dy, undo);
  return true;
}

}  // namespace app::drawing_ops
