/*
 * Replaces a text shape with one Region shape per letter outline and keeps the toolpaths pointing
 * at all of them. The first letter overwrites the text in place and the rest are appended, so no
 * existing index shifts. Toolpaths that list the text then gain the appended indices. Each change
 * goes through a local recorder, whose actions are handed to the project's history at the end as
 * one batch.
 */
#include "app/model/drawing_ops/split_text_letters.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <variant>

#include "core/shape_geometry/fonts/font_face.hpp"
#include "core/shape_geometry/text_letters.hpp"

namespace app::drawing_ops {

using core::drawing::Shape;
using core::drawing::Text;
using core::project_store::Project;

namespace {

// A fixed list of code points, independent of the locale. The zero-width space U+200B is not in it
// and counts as a visible character.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The lead byte holds the sequence length and the top bits, and each further byte holds six bits.
// For example U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

// Stricter than the split itself, which also accepts a text with a single letter. Counting decoded
// characters makes a multi-byte letter count once.
bool can_split_into_letters(const Project& project, std::size_t index) {
  const std::vector<Shape>& shapes = project.drawing().shapes();
  if (index >= shapes.size()) return false;
  const Text* text = std::get_if<Text>(&shapes[index].geometry);
  if (text == nullptr) return false;
  const std::u32string chars = core::fonts::utf8_chars(text->text);
  return std::count_if(chars.begin(), chars.end(), [](char32_t c) { return !is_white_space(c); }) > 1;
}

std::optional<std::vector<std::size_t>> split_text_into_letters(Project& project, std::size_t index) {
  core::drawing::Drawing& drawing = project.drawing();
  if (index >= drawing.shapes().size()) return std::nullopt;
  // A copy, because the first pass of the loop overwrites this shape while later letters still
  // need its name and layer.
  const Shape text = drawing.shapes()[index];
  if (!std::holds_alternative<Text>(text.geometry)) return std::nullopt;
  const bool inch = project.unit == core_types::units::Unit::Inch;
  const auto letters = core::gcode::profile::text_profile::text_letter_regions(text, inch);
  if (letters.empty()) return std::nullopt;

  core::undo_manager::UndoManager recorder = core::undo_manager::UndoManager::collecting();
  std::vector<std::size_t> result;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    Shape letter(text.name + " " + utf8_of(letters[i].character), text.layer_index,
                 core::drawing::Region{letters[i].components, 0.0f});
    if (i == 0) {
      drawing.modify_shape(index, std::move(letter), recorder);
      result.push_back(index);
    } else {
      drawing.add_shape(std::move(letter), recorder);
      result.push_back(drawing.shapes().size() - 1);
    }
  }

  // A lone letter keeps the text's index, so the toolpaths are already right.
  if (result.size() > 1) {
    core::project_store::ToolpathMap& toolpaths = project.toolpaths();
    // Counts skipped toolpaths too, since the undo action needs the place in the whole map.
    std::size_t position = 0;
    for (auto it = toolpaths.begin(); it != toolpaths.end(); ++it, ++position) {
      const auto& old_indices = it->second.shape_indices;
      if (std::find(old_indices.begin(), old_indices.end(), index) == old_indices.end()) continue;
      core::project_store::Toolpath updated = it->second;
      // Starts at 1 because the text's own index is already listed: {4, 2} becomes {4, 2, 5, 6}.
      for (std::size_t k = 1; k < result.size(); ++k) updated.shape_indices.push_back(result[k]);
      const std::string& name = it->first;
      const bool is_visible = project.toolpath_shown(name);
      const bool is_imperial = project.toolpath_tool_in_inches(name);
      recorder.add_toolpath_updated_action(name, name, it->second, updated, is_visible, is_visible, is_imperial,
                                           is_imperial, position);
      // Comes after the recording, which reads the old toolpath from this entry.
      it.value() = std::move(updated);
    }
  }

  project.undo_manager().add_batch_action(std::move(recorder.undo_stack));
  return result;
}

}  // namespace app::drawing_ops
