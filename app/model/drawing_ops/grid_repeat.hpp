#pragma once
// Repeating the selection in rows and columns, and the figures the Repeat
// Vectors panel reads from its texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/drawing_ops/variable_text.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core_types/result.hpp"

namespace app::drawing_ops {

// The most shapes one repeat may add; more is refused with
// `kTooManyCopiesMessage` and nothing is added.
inline constexpr std::uint64_t kMaxRepeatCopies = 10000;
inline constexpr std::string_view kTooManyCopiesMessage = "Too many copies (at most 10000).";

// Rows or columns from a text: an unsigned whole number with an optional
// "+"; unreadable counts as 2, 0 as 1.
std::uint64_t read_repeat_count(std::string_view text);
// A spacing from a text; unreadable gives `fallback` (10 between centres,
// 5 between shapes).
float read_repeat_spacing(std::string_view text, float fallback);
inline constexpr float kCentreSpacingDefault = 10.0f;
inline constexpr float kVectorSpacingDefault = 5.0f;

// Copies the selected shapes (ascending index order, indices past the end
// skipped) into every cell of a rows × columns grid except cell (0, 0).
// Between centres the steps are the spacings; between shapes each step is
// the spacing plus the widest (tallest) single selected shape. A copy in
// row r, column c is moved by (x_sign·x_step·c, y_sign·y_step·r) and named
// "{name}_r{r}_c{c}". With a plan, copy indices follow its numbering order,
// cells at or past its list length get nothing, and the sources are
// resolved as copy 0 (one modified step each). The copies are one undo
// step. Gives the number of shapes added, or refuses a repeat that would
// add more than `kMaxRepeatCopies`.
core_types::Result<std::size_t> duplicate_shapes_in_grid(core::drawing::Drawing& drawing,
                                                         std::span<const std::size_t> indices, std::uint64_t rows,
                                                         std::uint64_t columns, bool between_centers,
                                                         const std::optional<VariableTextPlan>& plan,
                                                         core::undo_manager::UndoManager& undo, float x_spacing,
                                                         float y_spacing, float x_sign, float y_sign);

// The Repeat Vectors panel's texts and choices.
struct GridRepeatSettings {
  std::string rows = "2";
  std::string columns = "2";
  bool between_centers = true;
  std::string centre_x_spacing = "10.0";
  std::string centre_y_spacing = "10.0";
  std::string vector_x_spacing = "5.0";
  std::string vector_y_spacing = "5.0";
  bool right = true;  // X direction: right (+) when set, left (-) when clear
  bool up = true;     // Y direction: up (+) when set, down (-) when clear
};

// "Apply Repeat": reads the counts, the spacing pair of the current mode
// and the directions, and repeats the selection.
core_types::Result<std::size_t> apply_grid_repeat(core::drawing::Drawing& drawing,
                                                  std::span<const std::size_t> indices,
                                                  const GridRepeatSettings& settings,
                                                  const std::optional<VariableTextPlan>& plan,
                                                  core::undo_manager::UndoManager& undo);

// Appends the shapes at the end of the drawing as one repeat step (none
// when there are no shapes); gives how many were added.
std::size_t append_as_repeat_step(core::drawing::Drawing& drawing, std::vector<core::drawing::Shape> shapes,
                                  core::undo_manager::UndoManager& undo);

// Gives the copy its own number and list values when it is a text.
void resolve_in_place(core::drawing::Shape& copy, const VariableTextPlan& plan, std::size_t copy_index);

// Shapes a repeat of `places` positions (the source's own included) adds
// for `shapes` selected shapes, saturating.
std::uint64_t repeat_copy_count(std::uint64_t places, std::uint64_t shapes);

}  // namespace app::drawing_ops
