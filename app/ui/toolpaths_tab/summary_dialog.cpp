/*
 * Draws the toolpath summary window while it is open and turns its buttons into a close or save
 * outcome. The window function collects the toolpaths, the unit, the machine type and, for
 * machines other than laser cutters, a callback that numbers tools as a save would. It loads the
 * selection and the show-all flag from the UI memory, has the content drawn with them and stores
 * them again afterwards. The content works downwards, from the pick through the listed toolpaths
 * and their numbers to text, footer and cards. Saving is left as a request in the memory, because
 * the file is not written here.
 */
#include "app/ui/toolpaths_tab/summary_dialog.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "app/model/save_toolpaths/export_actions.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "app/model/slots/toolpaths_tab_slots.hpp"
#include "app/model/tool_library/library_file.hpp"
#include "app/model/toolpaths_tab/toolpath_summary.hpp"
#include "app/platform/app_paths.hpp"
#include "app/ui/toolpaths_tab/toolpath_icons.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"
#include "core/gcode/post_processor/manager.hpp"

namespace app::toolpaths_tab_view {

namespace tt = toolpaths_tab;
using ui_memory::Id;
using widgets::Region;
using widgets::Response;
using widgets::Sense;

namespace {

constexpr Color kAmber{230, 149, 0, 255};

widgets::Frame card_frame(bool dark, widgets::Margin margin) {
  widgets::Frame f;
  f.stroke = {1.0f, dark ? Color{56, 58, 68, 255} : Color{220, 223, 230, 255}};
  f.fill = dark ? Color{40, 41, 49, 255} : Color{255, 255, 255, 255};
  f.rounding = widgets::Rounding::same(8.0f);
  f.inner_margin = margin;
  return f;
}

// Small accent text that acts as a button.
Response summary_link(Region& ui, std::string_view text) {
  // Measured at the same 11 points as the text is painted, so the clickable area matches the
  // glyphs. The id comes from the text, so two links in one region need different texts.
  const widgets::Vec2 size = widgets::text_size(text, 11.0f);
  Response r = ui.allocate(size, Sense::click, ui.make_id(text));
  // The space is allocated before this test, so a link scrolled out of view skips its painting
  // without shifting what follows.
  if (ui.is_visible(r.rect)) ui.painter().text(r.rect.min, 11.0f, widgets::dialog_accent(), text);
  ui.request_cursor(r, widgets::CursorShape::pointing_hand);
  return r;
}

void tool_number_badge(Region& ui, std::uint32_t number) {
  const std::string text = fmt::format("T{}", number);
  widgets::Frame f;
  f.inner_margin = {6, 6, 1, 1};
  f.rounding = widgets::Rounding::same(5.0f);
  const Color accent = widgets::dialog_accent();
  f.fill = fainter(accent, 0.14f);
  f.show(ui, [&](Region& inner) { widgets::label(inner, text, {.points = 11.0f, .color = accent}); });
}

// Edits `selection` in place, with toolpath names as its entries. The heading is built before the
// links and boxes are handled, so its count follows a click on the next frame.
void show_tick_list(Region& ui, const toolpath_model::ToolpathMap& store, core_types::units::Unit unit,
                    std::set<std::string>& selection, const tt::SummaryNouns& nouns) {
  ui.horizontal([&](Region& row) {
    widgets::label(row, fmt::format("Pick {} \u00b7 {} of {} selected", nouns.plural, selection.size(), store.size()));
    if (summary_link(row, "None").clicked) selection.clear();
    if (summary_link(row, "All").clicked) {
      for (const auto& [name, t] : store) selection.insert(name);
    }
  });
  card_frame(ui.dark(), widgets::Margin::same(11)).show(ui, [&](Region& card) {
    const widgets::Vec2 at = card.cursor();
    const float width = std::max(1.0f, card.available_width());
    // Grows by 24 per toolpath up to a limit of 140: two toolpaths give 52, five give 124, and six
    // would need 148, so they get 140 and the list scrolls.
    const float height = std::min(140.0f, 24.0f * static_cast<float>(store.size()) + 4.0f);
    // The child window opens at ImGui's own cursor, which has to be moved to where the card's
    // layout stands.
    ImGui::SetCursorScreenPos({at.x, at.y});
    ImGui::BeginChild("toolpath_summary_selection_scroll", {width, height}, false);
    for (const auto& [name, t] : store) {
      bool ticked = selection.contains(name);
      std::string text = name;
      const std::string diameter = tt::tick_list_diameter(t, unit);
      if (!diameter.empty()) text += "  " + diameter;
      // ImGui hides what follows "##" but still counts it in the widget id. The box is thus
      // identified by its text together with the toolpath name.
      if (ImGui::Checkbox((text + "##" + name).c_str(), &ticked)) {
        if (ticked) {
          selection.insert(name);
        } else {
          selection.erase(name);
        }
      }
    }
    ImGui::EndChild();
    // The card does not see what ImGui placed in the child, so the area is reported by hand;
    // otherwise the frame would not enclose the list.
    card.advance_past({at, {at.x + width, at.y + height}});
  });
}

// Null when the numbers carry no written row for this index; the callers hand that null on to the
// summary helpers.
const tt::WrittenRow* written_row(const tt::SummaryNumbers& numbers, std::size_t i) {
  return i < numbers.written.size() ? &numbers.written[i] : nullptr;
}

void show_cards(Region& ui, const std::vector<tt::NamedToolpath>& listed, const tt::SummaryNumbers& numbers,
                std::string_view unit, bool laser) {
  // `listed` and the tool numbers belong together by index. Taking the shorter length keeps the
  // indexing in range, and a toolpath without a number gets no row.
  const std::size_t count = std::min(listed.size(), numbers.tool_numbers.size());
  if (!laser) {
    widgets::dialog_section_label(ui, "Tools");
    card_frame(ui.dark(), widgets::Margin::same(11)).show(ui, [&](Region& card) {
      // Gives one row per tool number, filled from the first toolpath that uses it: numbers 1, 2,
      // 1 make two rows.
      std::set<std::uint32_t> seen;
      for (std::size_t i = 0; i < count; ++i) {
        const tt::WrittenRow* written = written_row(numbers, i);
        const toolpath_model::Toolpath t = tt::as_written(listed[i].second, written);
        // The laser test comes first, so a laser toolpath is skipped without marking its number as
        // seen.
        if (t.is_laser() || !seen.insert(numbers.tool_numbers[i]).second) continue;
        card.horizontal([&](Region& row) {
          tool_number_badge(row, numbers.tool_numbers[i]);
          widgets::label(row, tt::written_tool(t, written).name);
          widgets::label(row, tt::tool_details(t, written, unit), {.points = 11.0f});
        });
        card.add_space(4.0f);
      }
    });
    ui.add_space(12.0f);
  }
  widgets::dialog_section_label(ui, laser ? "Laser operations" : "Toolpaths");
  card_frame(ui.dark(), {-1, -1, 1, 1}).show(ui, [&](Region& card) {
    for (std::size_t i = 0; i < count; ++i) {
      // Plain names rather than bindings: the lambda below captures them.
      const auto& name = listed[i].first;
      const tt::WrittenRow* written = written_row(numbers, i);
      const toolpath_model::Toolpath t = tt::as_written(listed[i].second, written);
      card.add_space(6.0f);
      card.horizontal([&](Region& row) {
        row.add_space(8.0f);
        // Positions count from one in the order of `listed`, so index 0 named Frame reads "1.
        // Frame".
        widgets::label(row, fmt::format("{}. {}", i + 1, name));
        if (!t.is_laser()) {
          row.add_space(8.0f);
          tool_number_badge(row, numbers.tool_numbers[i]);
        }
      });
      card.horizontal_wrapped([&](Region& row) {
        row.add_space(22.0f);
        row.set_item_spacing_x(4.0f);
        for (const tt::SummaryChip& chip : tt::summary_chips(t, written, unit)) {
          Response r = widgets::spec_chip(row, chip.text);
          if (!chip.hover.empty()) row.show_hover_text(r, chip.hover);
        }
      });
      card.add_space(6.0f);
    }
  });
}

}  // namespace

// `inputs.store` must point to a map, as it is dereferenced without a test. The outcome's text
// stays empty unless at least one toolpath is listed, and the save button depends on that.
SummaryOutcome show_toolpath_summary_content(Region& ui, widgets::EscapeState escape, const SummaryInputs& inputs,
                                             std::set<std::string>& selection, bool& show_all) {
  const tt::SummaryNouns nouns = tt::summary_nouns(inputs.laser);
  const std::string_view unit = tt::unit_text(inputs.unit);
  SummaryOutcome outcome;
  std::string footer;
  widgets::dialog_header(ui, nouns.header_title, nouns.header_subtitle,
                         [](widgets::Painter& painter, const widgets::Rect& tile, Color accent) {
                           paint_list_glyph(painter, tile, accent);
                         });
  const toolpath_model::ToolpathMap& store = *inputs.store;
  // Has to run before the tick list, which shows the size of the selection against the size of the
  // store.
  tt::prune_summary_selection(selection, store);
  if (store.empty()) {
    card_frame(ui.dark(), widgets::Margin::same(11)).show(ui, [&](Region& card) {
      widgets::label(card, fmt::format("No {} yet", nouns.plural));
      widgets::label(card, fmt::format("Create {} in the sidebar to see them here.", nouns.plural), {.points = 11.0f});
    });
  } else {
    ui.horizontal([&](Region& row) {
      widgets::dialog_field_row(row, "Show", [&](Region& field) {
        const widgets::TabPick pick = widgets::hugging_section_tab_bar_pick(field, show_all ? 0 : 1, "All", "Selected");
        // `first` tells whether a tab was picked in this frame; without a pick the flag keeps its
        // value. Index 0 is "All".
        if (pick.first) show_all = pick.second == 0;
      });
    });
    // Comes before the listing below, so a box ticked in this frame already changes the cards and
    // the text of the same frame.
    if (!show_all) show_tick_list(ui, store, inputs.unit, selection, nouns);
    const std::vector<tt::NamedToolpath> listed = tt::listed_toolpaths(store, show_all, selection);
    if (listed.empty()) {
      widgets::label(ui, tt::nothing_selected_text(inputs.laser), {.color = kAmber});
    } else {
      // One set of numbers feeds the text, the footer and the cards, so the three agree. Without a
      // callback the numbers come from the toolpaths' own tools.
      const tt::SummaryNumbers numbers = inputs.numbers ? inputs.numbers(listed) : tt::summary_tool_numbers(listed);
      outcome.text = tt::summary_text(listed, numbers, unit, inputs.laser);
      footer = tt::summary_footer_line(listed, numbers, inputs.laser);
      const widgets::Vec2 at = ui.cursor();
      const float width = std::max(1.0f, ui.available_width());
      ImGui::SetCursorScreenPos({at.x, at.y});
      // The height is a fixed 420, so a long list scrolls inside the child and the footer stays in
      // place.
      ImGui::BeginChild("toolpath_summary_cards", {width, 420.0f}, false);
      {
        // Taken between BeginChild and EndChild, so the cards are laid out in the child window
        // instead of the dialog.
        Region inner = Region::root();
        show_cards(inner, listed, numbers, unit, inputs.laser);
      }
      ImGui::EndChild();
      ui.advance_past({at, {at.x + width, at.y + 420.0f}});
    }
  }
  const widgets::DialogFooterAction action =
      widgets::dialog_footer_with_summary(ui, escape, footer, "Close", "Save as text\u2026", !outcome.text.empty());
  outcome.close = action == widgets::DialogFooterAction::Cancel;
  // The button is already disabled without a text; testing again here keeps `save` from being set
  // with nothing to write.
  outcome.save = action == widgets::DialogFooterAction::Primary && !outcome.text.empty();
  return outcome;
}

void show_toolpath_summary_dialog_if_needed(MyApp& app) {
  ui_memory::UiMemory& memory = app.memory();
  // Called every frame, and returns before any drawing while the dialog is neither requested nor
  // open. The last line of the function stores whether it stays open.
  if (!tt::take_summary_open_request(memory)) return;
  const core::project_store::Project& project = app.state.store.project;
  SummaryInputs inputs;
  inputs.store = &app.state.toolpaths.toolpaths.map();
  inputs.unit = project.unit;
  inputs.laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  const std::uint64_t stamp = app.state.toolpaths.toolpaths.stamp();
  // Captures by reference, which holds because the callback is used only by the content call
  // further down, while these locals still exist.
  if (!inputs.laser) inputs.numbers = [&](const std::vector<tt::NamedToolpath>& listed) {
    // The calculation is passed on instead of run here, so the helper can decide from the stamp
    // and the listed toolpaths whether remembered numbers still serve.
    return tt::remembered_summary_numbers(memory, stamp, listed, [&] {
      // What the save dialog would write with its chosen definition.
      namespace st = save_toolpaths;
      std::vector<toolpath_model::Toolpath> toolpaths;
      for (const auto& [name, t] : listed) toolpaths.push_back(t);
      st::PostProcessor post;
      {
        // The inner block ends the life of `registry` once the post-processor is fetched, so the
        // lock is not held while the cutters are worked out.
        auto registry = core::gcode::post_processor::manager::POST_PROCESSOR_MANAGER().lock();
        post = st::get_selected_post_processor(*registry, memory.get_or(slots::post_processor_selector_state, {}));
      }
      st::SaveSettings settings = st::save_settings_for(&project, std::move(post), {}, "");
      settings.tool_numbers = tool_library::library_tool_numbers_by_name(app_paths::AppPaths::tool_library_file());
      return tt::written_summary_numbers(st::written_cutters_of_save(toolpaths, project, settings));
    });
  };
  // A working copy for this frame, written back after the window is drawn. The show-all flag goes
  // the same way and starts as true.
  std::set<std::string> selection =
      memory.get_or(slots::toolpath_summary_selection, {});
  bool show_all = memory.get_or(slots::toolpath_summary_show_all, true);

  // Stands in for the input when there is no frame environment. Being static, it outlives the call
  // that refers to it.
  static const input::InputSnapshot kNoInput;
  const FrameEnvironment* env = app.frame_environment();
  SummaryOutcome outcome;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Position and size apply when the window appears, so the user can move it afterwards. The pivot
  // of 0.5 centres it, and a height of 0 lets ImGui fit the content.
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(560.0f, 0.0f), ImGuiCond_Appearing);
  // ImGui takes the window id from "###" onwards, so the window keeps its identity when the title
  // changes with the machine type.
  const std::string title = std::string(tt::summary_nouns(inputs.laser).window_title) + "###toolpath_summary";
  if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    Region root = Region::root();
    outcome = show_toolpath_summary_content(root, {memory, env ? env->input : kNoInput}, inputs, selection, show_all);
  }
  // ImGui requires End even when Begin returns false. The outcome then keeps its defaults, which
  // neither save nor close.
  ImGui::End();
  memory.set(slots::toolpath_summary_selection, std::move(selection));
  memory.set(slots::toolpath_summary_show_all, show_all);
  if (outcome.save) tt::request_summary_save(memory, std::move(outcome.text));
  // Saving does not set `close`, so the window stays open after "Save as text…".
  tt::store_summary_open(memory, !outcome.close);
}

}  // namespace app::toolpaths_tab_view
