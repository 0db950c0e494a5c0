#pragma once
// Repeating the selection around a centre, and the figures the Circular
// Repeat panel reads from its texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/model/drawing_ops/variable_text.hpp"
#include "core/document/drawing/drawing.hpp"
#include "core/document/undo/undo_manager.hpp"
#include "core/shapes/shape.hpp"
#include "core_types/result.hpp"

namespace app::drawing_ops {

// The panel's texts.
struct CircularRepeatTexts {
  std::string centre_x;
  std::string centre_y;
  std::string items;
  std::string total_angle;
  std::string increment_angle;
};

// The panel's choices beside its texts.
struct CircularRepeatChoices {
  bool rotate_copies = true;
  bool total_mode = true;
};

// Puts "0.0", "0.0", "12", "360.0" and "45.0" into the texts left empty.
void fill_empty_circular_texts(CircularRepeatTexts& texts);

// Items from a text: unsigned whole number with an optional "+"; empty,
// unreadable and anything below 3 give 2.
std::uint64_t read_item_count(std::string_view text);
// Centre coordinates read 0 when unreadable, the total angle 360, the
// increment 30.
float read_centre_coordinate(std::string_view text);
float read_total_angle(std::string_view text);
float read_increment_angle(std::string_view text);

// When both centre texts read exactly "0.0", both become the mean centre of
// the listed shapes (indices past the end skipped; none gives 0, 0) with
// two decimals.
void refresh_centre_texts(CircularRepeatTexts& texts, std::span<const core::drawing::Shape> shapes,
                          std::span<const std::size_t> indices);

// Keeps of an edited centre text: digits, one "-" as the first character,
// one "." and at most three digits after it.
std::string filter_centre_text(std::string_view text);

// One copy turned by `degrees` (counter-clockwise positive) about (cx, cy),
// per kind: positions always turn; the shape's own orientation turns only
// with `rotate_copies`, except polylines, regions and the lines of joined
// paths, whose points always turn. The result is a new shape with the
// source's name and layer and no vector group.
core::drawing::Shape turned_copy(const core::drawing::Shape& source, float cx, float cy, float degrees,
                                 bool rotate_copies);

// Copies the listed shapes to items 1 … item_count − 1 around (cx, cy),
// stepping clockwise by total ÷ items (total mode) or total ÷ (items − 1)
// (incremental mode, where `total_angle` is the increment × (items − 1)).
// Copies are named "{name}_rot{k}"; with a plan, item k is copy index k,
// copies stop at its list length and the sources are resolved as copy 0.
// The copies are one undo step. Gives the number of shapes added, or
// refuses a repeat that would add more than 10000.
core_types::Result<std::size_t> duplicate_shapes_in_circle(float cx, float cy, float total_angle,
                                                           core::drawing::Drawing& drawing,
                                                           std::span<const std::size_t> indices,
                                                           std::uint64_t item_count, bool rotate_copies,
                                                           bool total_mode, const std::optional<VariableTextPlan>& plan,
                                                           core::undo_manager::UndoManager& undo);

// "Apply": reads the item count and centre; the total angle is the total
// text in total mode and the increment × (items − 1) in incremental mode.
core_types::Result<std::size_t> apply_circular_repeat(core::drawing::Drawing& drawing,
                                                      std::span<const std::size_t> indices,
                                                      const CircularRepeatTexts& texts,
                                                      const CircularRepeatChoices& choices,
                                                      const std::optional<VariableTextPlan>& plan,
                                                      core::undo_manager::UndoManager& undo);

}  // namespace app::drawing_ops
