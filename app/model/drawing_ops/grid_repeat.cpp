/*
 * Repeats selected shapes over a grid of rows and columns, with the originals standing in cell (0,
 * 0). apply_grid_repeat turns the settings' texts into counts, spacings and directions;
 * duplicate_shapes_in_grid then checks the number of copies, works out the steps, lists the cells
 * to fill and adds all copies in one step. With a variable text plan, a cell's index selects the
 * values for its text, and the originals take index 0. The order matters: the limit is checked
 * before the drawing changes, and the sources are copied before the originals are resolved.
 */
#include "app/model/drawing_ops/grid_repeat.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/model/base/number_text.hpp"
#include "app/model/shape_geometry/shape_bounds.hpp"
#include "core_types/blank_text.hpp"

namespace app::drawing_ops {

using core::drawing::Shape;

namespace {

// A 64-bit value has at most 20 digits, so 24 characters suffice; to_chars writes no terminating
// zero, so its end pointer gives the length.
std::string decimal(std::uint64_t value) {
  char buffer[24];
  const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, done.ptr);
}

}  // namespace

// Text that is not a whole unsigned number gives 2, as abc, -3 and 2.5 do; 0 is raised to 1, and a
// number beyond 64 bits becomes the largest value.
std::uint64_t read_repeat_count(std::string_view text) {
  text = core_types::blank_text::trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Leftover characters are checked before overflow: from_chars moves past all the digits even
  // when the number is too large, so an oversized number followed by letters still gives 2.
  if (text.empty() || text.front() == '-' || ec == std::errc::invalid_argument || ptr != text.data() + text.size())
    return 2;
  if (ec == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return std::max<std::uint64_t>(value, 1);
}

float read_repeat_spacing(std::string_view text, float fallback) {
  const std::optional<float> value = number_text::read_trimmed_number(text);
  // Zero and negative spacings pass; only text without a finite number takes the fallback.
  if (!value || !std::isfinite(*value)) return fallback;
  return *value;
}

std::size_t append_as_repeat_step(core::drawing::Drawing& drawing, std::vector<Shape> shapes,
                                  core::undo_manager::UndoManager& undo) {
  // Counted before the move, after which the vector's contents are unspecified.
  const std::size_t count = shapes.size();
  drawing.add_shapes_as_one_step(std::move(shapes), undo);
  return count;
}

void resolve_in_place(Shape& copy, const VariableTextPlan& plan, std::size_t copy_index) {
  if (auto* text = std::get_if<core::drawing::Text>(&copy.geometry)) text->text = resolve_text(text->text, plan, copy_index);
}

// The originals fill one place, so 12 places and 2 shapes need 11 × 2 = 22 copies. Zero places
// returns early because places - 1 would wrap around.
std::uint64_t repeat_copy_count(std::uint64_t places, std::uint64_t shapes) {
  if (places == 0) return 0;
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(places - 1, shapes, &out)) return std::numeric_limits<std::uint64_t>::max();
  return out;
}

core_types::Result<std::size_t> duplicate_shapes_in_grid(core::drawing::Drawing& drawing,
                                                         std::span<const std::size_t> indices, std::uint64_t rows,
                                                         std::uint64_t columns, bool between_centers,
                                                         const std::optional<VariableTextPlan>& plan,
                                                         core::undo_manager::UndoManager& undo, float x_spacing,
                                                         float y_spacing, float x_sign, float y_sign) {
  std::vector<std::size_t> sorted(indices.begin(), indices.end());
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::size_t> selected;
  // Indices beyond the drawing's shapes are skipped; with none left the call succeeds with 0
  // copies.
  for (std::size_t index : sorted)
    if (index < drawing.shapes().size()) selected.push_back(index);
  if (selected.empty()) return std::size_t{0};

  std::uint64_t places = 0;
  // Saturates instead of wrapping, so a huge grid cannot pass for a small one.
  if (__builtin_mul_overflow(rows, columns, &places)) places = std::numeric_limits<std::uint64_t>::max();
  // A plan's list numbers the copies: cells from its length on stay empty,
  // so only the cells that get copies count against the limit.
  std::uint64_t limit = places;
  // With 3 × 4 cells and a list of 10 rows, 9 cells get copies. An empty list sets no limit.
  if (plan && plan->list && !plan->list->rows.empty())
    limit = std::min<std::uint64_t>(limit, plan->list->rows.size());
  if (repeat_copy_count(limit, selected.size()) > kMaxRepeatCopies)
    return core_types::Result<std::size_t>::fail(std::string(kTooManyCopiesMessage));

  float x_step = x_spacing;
  float y_step = y_spacing;
  // Here a spacing is the gap between boxes, so the largest width and height are added: a gap of 5
  // and a widest shape of 30 give a step of 35. Sharing one step keeps the selection's arrangement
  // in every cell.
  if (!between_centers) {
    float widest = 0.0f;
    float tallest = 0.0f;
    for (std::size_t index : selected) {
      const ShapeBounds box = get_shape_bounds(drawing.shapes()[index]);
      widest = std::max(widest, box.max_x - box.min_x);
      tallest = std::max(tallest, box.max_y - box.min_y);
    }
    x_step += widest;
    y_step += tallest;
  }

  // The cells that get copies, row by row, each with its copy index. Every
  // cell has its own index below rows × columns and cell (0, 0) has 0, so
  // the indices 1 to limit − 1 name exactly the filled cells; going by them
  // keeps a tall grid with a short list from visiting empty cells.
  struct Cell {
    std::uint64_t row, column, copy_index;
  };
  std::vector<Cell> cells;
  // The copy limit has already bounded this size, and zero cells must not wrap to a huge one.
  cells.reserve(static_cast<std::size_t>(limit > 0 ? limit - 1 : 0));
  const bool down_columns = plan && !plan->across_rows;
  for (std::uint64_t k = 1; k < limit; ++k) {
    // In 2 rows and 3 columns, k = 4 lands in row 0, column 2 when filling down, and in row 1,
    // column 1 when filling across.
    if (down_columns) cells.push_back({k % rows, k / rows, k});
    else cells.push_back({k / columns, k % columns, k});
  }
  if (down_columns) {
    // Copies are added row by row whichever way the indices run; in that 2 × 3 grid filled
    // downwards, the indices come out as 2, 4, 1, 3, 5.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
      return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
  }

  // The sources with their placeholders as written: every copy resolves its own.
  std::vector<Shape> sources;
  sources.reserve(selected.size());
  for (std::size_t index : selected) sources.push_back(drawing.shapes()[index]);

  // Must follow the copying of the sources: once an original's placeholders are replaced, copies
  // made from it would all repeat the values of index 0.
  if (plan) {
    for (std::size_t index : selected)
      if (auto changed = resolve_shape(drawing.shapes()[index], *plan, 0))
        drawing.modify_shape(index, std::move(*changed), undo);
  }

  std::vector<Shape> copies;
  for (const Cell& cell : cells) {
    const float dx = x_sign * x_step * static_cast<float>(cell.column);
    const float dy = y_sign * y_step * static_cast<float>(cell.row);
    for (const Shape& source : sources) {
      // The reference holds only until the next emplace_back, which may move the elements.
      Shape& copy = copies.emplace_back(source.offset(dx, dy));
      if (plan) resolve_in_place(copy, *plan, static_cast<std::size_t>(cell.copy_index));
      // Rows and columns count from 0, so Star in row 1, column 2 becomes Star_r1_c2.
      copy.set_name(source.name + "_r" + decimal(cell.row) + "_c" + decimal(cell.column));
    }
  }
  return append_as_repeat_step(drawing, std::move(copies), undo);
}

core_types::Result<std::size_t> apply_grid_repeat(core::drawing::Drawing& drawing,
                                                  std::span<const std::size_t> indices,
                                                  const GridRepeatSettings& settings,
                                                  const std::optional<VariableTextPlan>& plan,
                                                  core::undo_manager::UndoManager& undo) {
  // This one setting selects which pair of spacing texts is read, which default replaces
  // unreadable ones, and whether shape sizes are added to the steps.
  const bool centres = settings.between_centers;
  const float fallback = centres ? kCentreSpacingDefault : kVectorSpacingDefault;
  const float x = read_repeat_spacing(centres ? settings.centre_x_spacing : settings.vector_x_spacing, fallback);
  const float y = read_repeat_spacing(centres ? settings.centre_y_spacing : settings.vector_y_spacing, fallback);
  return duplicate_shapes_in_grid(drawing, indices, read_repeat_count(settings.rows),
                                  read_repeat_count(settings.columns), centres, plan, undo, x, y,
                                  settings.right ? 1.0f : -1.0f, settings.up ? 1.0f : -1.0f);
}

}  // namespace app::drawing_ops
