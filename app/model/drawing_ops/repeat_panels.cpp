/*
 * Keeps the repeat panels' lists, settings and messages in UiMemory slots and carries out their
 * actions without drawing. Apply settles the list of shapes, drops the old message and runs the
 * repeat as one undo step; a refusal stores its message, and success closes the panel. A list file
 * takes two calls: one leaves a request in memory, and a later one opens the chooser, turns the
 * bytes into valid text and stores the settings.
 */
#include "app/model/drawing_ops/repeat_panels.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "app/model/drawing_ops/geometry_panels.hpp"
#include "app/model/slots/canvas_slots.hpp"
#include "app/model/slots/drawing_ops_slots.hpp"
#include "core/document/undo/one_step.hpp"
#include "core_types/ascii_case.hpp"
#include "core_types/outside_file.hpp"
#include "core_types/utf8.hpp"

namespace app::drawing_ops {

std::vector<std::size_t> sync_repeat_list(ui_memory::UiMemory& memory, const IndexListSlot& list,
                                          std::optional<state::ShapeIndexSet>& picks) {
  // The picks seed the list just while the slot is absent. Once it exists the list wins, and a
  // change made to the picks alone is overwritten below.
  if (!memory.contains(list)) {
    std::vector<std::size_t> from_set;
    if (picks) from_set.assign(picks->begin(), picks->end());
    memory.set(list, std::move(from_set));
  }
  std::vector<std::size_t> sorted = sorted_list_in_memory(memory, list);
  // The picks hold a set from here on, even if it is an empty one because nothing was listed.
  picks.emplace(sorted.begin(), sorted.end());
  return sorted;
}

void close_repeat_panel(ui_memory::UiMemory& memory, const IndexListSlot& list,
                        const ui_memory::TypedId<std::string>& message, std::optional<state::ShapeIndexSet>& picks) {
  // The slot is removed rather than emptied, since an empty list would still count as present and
  // keep sync_repeat_list from reading new picks.
  memory.remove(list);
  memory.remove(message);
  picks.reset();
}

GridRepeatSettings grid_settings(const ui_memory::UiMemory& memory) {
  return memory.get_or<GridRepeatSettings>(slots::repeat_grid_settings, GridRepeatSettings{});
}

void store_grid_settings(ui_memory::UiMemory& memory, const GridRepeatSettings& settings) {
  memory.set<GridRepeatSettings>(slots::repeat_grid_settings, settings);
}

bool apply_grid_repeat_panel(ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                             const std::optional<VariableTextPlan>& plan, core::drawing::Drawing& drawing,
                             core::undo_manager::UndoManager& undo) {
  const std::vector<std::size_t> listed = sync_repeat_list(memory, slots::repeat_selected_indices, picks);
  // The last refusal goes before the new attempt, so its text cannot outlive a repeat that
  // succeeds.
  memory.remove(slots::repeat_grid_message);
  // The numbers written into the sources and the copies are one step.
  std::optional<core_types::Result<std::size_t>> added;
  // The lambda fills `added`, which is dereferenced straight afterwards, so record_as_one_step has
  // to run it before returning.
  core::undo_manager::record_as_one_step(
      undo, [&] { added = apply_grid_repeat(drawing, listed, grid_settings(memory), plan, undo); });
  // This tests the result inside the optional, not the optional itself. Returning here leaves the
  // list and the picks in place for another try.
  if (!*added) {
    memory.set<std::string>(slots::repeat_grid_message, added->message());
    return false;
  }
  close_repeat_panel(memory, slots::repeat_selected_indices, slots::repeat_grid_message, picks);
  return true;
}

CircularRepeatPanel circular_panel(const ui_memory::UiMemory& memory, std::span<const core::drawing::Shape> shapes,
                                   std::span<const std::size_t> listed) {
  CircularRepeatPanel panel =
      memory.get_or<CircularRepeatPanel>(slots::circular_repeat_settings, CircularRepeatPanel{});
  // The texts are filled first, so the centre refresh works on filled texts. Both calls change a
  // local copy, which is kept in memory just when store_circular_panel is called with it.
  fill_empty_circular_texts(panel.texts);
  refresh_centre_texts(panel.texts, shapes, listed);
  return panel;
}

void store_circular_panel(ui_memory::UiMemory& memory, const CircularRepeatPanel& panel) {
  memory.set<CircularRepeatPanel>(slots::circular_repeat_settings, panel);
}

bool apply_circular_repeat_panel(ui_memory::UiMemory& memory, std::optional<state::ShapeIndexSet>& picks,
                                 const std::optional<VariableTextPlan>& plan, core::drawing::Drawing& drawing,
                                 core::undo_manager::UndoManager& undo) {
  const std::vector<std::size_t> listed = sync_repeat_list(memory, slots::circular_repeat_selected_indices, picks);
  memory.remove(slots::circular_repeat_message);
  // Going through circular_panel takes the centre from the shapes as they are now, and it has to
  // happen before the repeat changes the drawing.
  const CircularRepeatPanel panel = circular_panel(memory, drawing.shapes(), listed);
  std::optional<core_types::Result<std::size_t>> added;
  core::undo_manager::record_as_one_step(
      undo, [&] { added = apply_circular_repeat(drawing, listed, panel.texts, panel.choices, plan, undo); });
  if (!*added) {
    memory.set<std::string>(slots::circular_repeat_message, added->message());
    return false;
  }
  close_repeat_panel(memory, slots::circular_repeat_selected_indices, slots::circular_repeat_message, picks);
  return true;
}

VariableTextUi variable_text_ui(const ui_memory::UiMemory& memory) {
  return memory.get_or<VariableTextUi>(slots::repeat_variable_text_ui, VariableTextUi{});
}

void store_variable_text_ui(ui_memory::UiMemory& memory, const VariableTextUi& ui) {
  memory.set<VariableTextUi>(slots::repeat_variable_text_ui, ui);
}

VariableTextOffer variable_text_offer(std::span<const std::size_t> listed,
                                      std::span<const core::drawing::Shape> shapes) {
  VariableTextOffer offer;
  offer.section = shapes_have_placeholders(listed, shapes);
  // The hint depends on the section being off, so the two never show together. A listed index past
  // the last shape is skipped instead of read.
  offer.hint = !offer.section && std::any_of(listed.begin(), listed.end(), [&](std::size_t index) {
    return index < shapes.size() && std::holds_alternative<core::drawing::Text>(shapes[index].geometry);
  });
  return offer;
}

std::vector<native_dialogs::FileFilter> list_file_filters() { return {{"CSV or text", {"csv", "txt"}}}; }

std::string list_text_from_bytes(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  while (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  std::string out;
  // This fits text that needs no repair; each replaced byte takes three in the output, so the
  // string may still grow.
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // The high bits of the first byte give the character's length: 0xC3 >> 5 is 0x6, so two bytes.
    // A byte that cannot start a character, such as 0x80, gives 0.
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    // The bounds test comes before the substr, which would otherwise quietly shorten a character
    // cut off at the end of the file.
    if (length != 0 && at + length <= bytes.size() && core_types::is_valid_utf8(bytes.substr(at, length))) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      // Just one byte is skipped, so that good text after a broken character survives: E2 82 41
      // becomes two replacement characters and then "A".
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

namespace {

bool is_csv(const std::filesystem::path& path) {
  // extension() includes the dot, and letter case is ignored, so "List.CSV" counts as well.
  return core_types::ascii_case::equal(path.extension().string(), ".csv");
}

}  // namespace

void load_list_file(VariableTextUi& ui, const std::filesystem::path& path, std::uint64_t max_bytes) {
  core_types::outside_file::ReadOptions options;
  options.max_bytes = max_bytes;
  options.kind = "a list";
  options.utf8 = false;
  options.failure_prefix = "";
  const core_types::Result<std::string> bytes = core_types::outside_file::read(path, options);
  if (!bytes) {
    ui.message = "Could not read the file (" + bytes.message() + ").";
    return;
  }
  ui.list_text = list_text_from_bytes(*bytes);
  ui.first_row_has_names = is_csv(path);
  ui.message.reset();
}

void request_list_file(ui_memory::UiMemory& memory) { memory.set<bool>(slots::repeat_list_file_request, true); }

bool run_list_file_request(ui_memory::UiMemory& memory, native_dialogs::NativeDialogs& dialogs,
                           std::uint64_t max_bytes) {
  // The request is taken out of memory as it is read, so a cancelled chooser does not open again
  // by itself.
  if (!memory.take<bool>(slots::repeat_list_file_request).value_or(false)) return false;
  const std::optional<std::filesystem::path> chosen = dialogs.open_file("Load CSV", list_file_filters());
  // Cancelling still counts as a handled request, and the stored settings stay untouched.
  if (!chosen) return true;
  VariableTextUi ui = variable_text_ui(memory);
  load_list_file(ui, *chosen, max_bytes);
  // The settings are stored after a failed read too, because the message about the failure is part
  // of them.
  store_variable_text_ui(memory, ui);
  return true;
}

}  // namespace app::drawing_ops
