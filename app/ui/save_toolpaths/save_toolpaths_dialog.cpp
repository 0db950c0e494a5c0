/*
 * Draws the dialog that picks toolpaths and output options, and turns its Save button into a
 * deferred save. The entry function reads the dialog's values from UI memory, repairs the
 * post-processor choice, lets the content function edit the values for one frame and stores them
 * back. The content function saves nothing itself: it reports which footer button was pressed.
 * Registry locks are held for short blocks only, and the save gets its own copy of the registry.
 * The list's height depends on the frame before, through a height kept in ImGui's window storage.
 */
#include "app/ui/save_toolpaths/save_toolpaths_dialog.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/model/save_toolpaths/export_actions.hpp"
#include "app/model/save_toolpaths/save_dialog_model.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/save_toolpaths_slots.hpp"
#include "app/model/toolpath_model/inlay_plugs.hpp"
#include "app/model/toolpath_model/toolpath_pairs.hpp"
#include "app/platform/app_paths.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/dialog_widgets.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/panel_scroll.hpp"
#include "app/ui/widgets/pill.hpp"
#include "core/gcode/post_processor/manager.hpp"

namespace app::save_toolpaths_view {

namespace st = save_toolpaths;
namespace ps = core::project_store;
using theme::Color32;
using toolpath_model::Toolpath;
using widgets::Direction;
using widgets::Frame;
using widgets::LabelStyle;
using widgets::Rect;
using widgets::Region;
using widgets::Response;
using widgets::Sense;
using widgets::Vec2;

namespace {

constexpr Color32 kAmber{230, 149, 0, 255};
// Sets the window's width and also feeds the width of the value column, so the two change
// together.
constexpr float kDialogWidth = 560.0f;
// The toolpath list is never squeezed below about two rows.
constexpr float kListMinHeight = 72.0f;
// The dialog keeps this far from the window's top and bottom edges.
constexpr float kDialogMargin = 16.0f;

Color32 weak(const Region& ui) { return theme::weak_text_color(ui.dark()); }

// Formats with a fixed number of decimals and, as std::to_chars ignores the locale, with a point
// as separator: 6.0 with 3 decimals gives "6.000". The largest float has 39 digits before the
// point, so 64 bytes are enough for the few decimals used here.
std::string fixed(float value, int decimals) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Changes the first byte only, which suits nouns that begin with an ASCII letter. The cast to
// unsigned char is needed because std::toupper is undefined for negative values.
std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

Frame section_frame(bool dark) {
  Frame frame;
  frame.inner_margin = widgets::Margin::same(6);
  frame.rounding = widgets::Rounding::same(6.0f);
  frame.stroke = {1.0f, dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}};
  frame.fill = dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255};
  return frame;
}

void small_label(Region& ui, std::string_view text, Color32 color, bool wrap = false) {
  LabelStyle style;
  style.points = 11.0f;
  style.color = color;
  style.wrap = wrap;
  widgets::label(ui, text, style);
}

void warning_label(Region& ui, const std::string& text) {
  ui.add_space(6.0f);
  LabelStyle style;
  style.color = kAmber;
  style.wrap = true;
  widgets::label(ui, "⚠ " + text, style);
}

void note_box(Region& ui, const std::string& text) {
  ui.add_space(8.0f);
  Frame frame;
  frame.inner_margin = widgets::Margin::same(8);
  frame.rounding = widgets::Rounding::same(6.0f);
  const Color32 accent = widgets::dialog_accent();
  // The accent at alpha 28 of 255, about 11%, tints the box, while the text uses the accent as it
  // is.
  frame.fill = Color32{accent.r, accent.g, accent.b, 28};
  frame.show(ui, [&](Region& inside) { small_label(inside, text, accent, true); });
}

// A frameless 11-point link in the accent colour, with `hover` as its hover
// text when given.
bool save_dialog_link(Region& ui, std::string_view text, std::string_view hover = {}) {
  // Measured at the same 11 points the text is drawn at, so the click area fits it. The id is made
  // from the text, so links drawn in one region need texts that differ.
  const Vec2 size = widgets::text_size(text, 11.0f);
  Response response = ui.allocate(size, Sense::click, ui.make_id(text));
  ui.painter().text(response.rect.min, 11.0f, widgets::dialog_accent(), text);
  if (response.hovered) {
    ui.request_cursor(response, widgets::CursorShape::pointing_hand);
    if (!hover.empty()) ui.show_hover_text(response, std::string(hover));
  }
  return response.clicked;
}

// A 16-point tick box; true when clicked.
bool tick_box(Region& ui, std::string_view id, bool ticked) {
  Response box = ui.allocate({16.0f, 16.0f}, Sense::click, ui.make_id(id));
  const Color32 accent = widgets::dialog_accent();
  // Drawn from the state passed in. The caller flips that state after a click, so the new look
  // appears in the next frame.
  if (ticked) {
    ui.painter().rect_filled(box.rect, accent, widgets::Rounding::same(3.0f));
    const Vec2 c = box.rect.center();
    // With y growing downwards, the stroke runs from the left of the centre down to its lowest
    // point, then up to the right.
    const std::array<Vec2, 3> tick = {Vec2{c.x - 4.0f, c.y}, Vec2{c.x - 1.0f, c.y + 3.0f}, Vec2{c.x + 4.0f, c.y - 3.0f}};
    ui.painter().polyline(tick, Color32{255, 255, 255, 255}, 1.6f, false);
  } else {
    ui.painter().rect_stroke(box.rect, weak(ui), widgets::Rounding::same(3.0f), 1.0f);
  }
  return box.clicked;
}

std::string profile_type_text(toolpath_model::ProfileType type) {
  switch (type) {
    case toolpath_model::ProfileType::Inside: return "Inside";
    case toolpath_model::ProfileType::Outside: return "Outside";
    case toolpath_model::ProfileType::OnLine: return "On-line";
    default: return "";
  }
}

// One toolpath's row; true when its tick changed.
bool save_dialog_toolpath_row(Region& ui, const std::string& name, const Toolpath& toolpath, bool& ticked,
                              std::string_view unit_text, int decimals, const st::PlannedDepthLookup& planned_depth) {
  bool changed = false;
  ui.horizontal([&](Region& row) {
    row.add_space(8.0f);
    row.set_item_spacing_x(8.0f);
    // The toolpath's name is its key in the map, so adding it gives each row's box an id of its
    // own.
    if (tick_box(row, "save_toolpath_row" + name, ticked)) {
      ticked = !ticked;
      changed = true;
    }
    // Opened by hand rather than through a lambda, so it has to be closed with end_child before
    // the row ends.
    Region column = row.child(Direction::top_down);
    std::string title = name;
    // A mill toolpath "Profile 1" cut inside its line reads "Profile 1 (Inside)"; other kinds of
    // machining skip the bracket.
    if (toolpath.machining == toolpath_model::Machining::mill) {
      const std::string type = profile_type_text(toolpath.profile_type);
      if (!type.empty()) title += " (" + type + ")";
    }
    if (toolpath.is_laser()) title += "  · " + toolpath.laser_ui_operation;
    widgets::label(column, title);
    column.horizontal_wrapped([&](Region& chips) {
      chips.set_item_spacing_x(4.0f);
      // Laser operations are described by power, speed and passes, and the others by tool and
      // depth; the vector count is shown for both.
      if (toolpath.is_laser()) {
        widgets::spec_chip(chips, "Power " + fixed(toolpath.power, 0) + "%");
        widgets::spec_chip(chips, "Speed " + fixed(toolpath.cut_speed, 0));
        widgets::spec_chip(chips, std::to_string(toolpath.passes) + (toolpath.passes == 1 ? " pass" : " passes"));
      } else {
        // A toolpath whose tool has no name gets no tool chip, and so no diameter text either.
        if (!toolpath.tool.name.empty()) {
          Response tool = widgets::spec_chip(chips, toolpath.tool.name);
          chips.show_hover_text(tool, "Diameter " + fixed(toolpath.tool.diameter, decimals) + " " +
                                          std::string(unit_text));
        }
        Response depth = widgets::spec_chip(chips, st::depth_chip_text(toolpath, unit_text, planned_depth));
        chips.show_hover_text(depth, "Start and finish depth");
      }
      const std::size_t shapes = toolpath.shape_indices.size();
      widgets::spec_chip(chips, std::to_string(shapes) + (shapes == 1 ? " vector" : " vectors"));
    });
    row.end_child(column);
  });
  return changed;
}

bool is_inlay(const Toolpath& toolpath) { return toolpath.inlay.has_value(); }

// One row of the output grid: the label in a 108-point column (12 points
// short of the 120 the value column leaves), then the field.
template <class F>
void output_row(Region& grid, std::string_view label, F&& field) {
  grid.horizontal([&](Region& row) {
    row.set_item_spacing_x(12.0f);
    // The 96-point cell and the 12 points of spacing set above make up the 108-point label column.
    row.cell({96.0f, 24.0f}, Direction::left_to_right, [&](Region& cell) {
      LabelStyle style;
      style.color = weak(cell);
      widgets::label(cell, label, style);
    });
    field(row);
  });
  grid.add_space(8.0f);
}

}  // namespace

// Draws a page with a folded corner around the centre of `rect`. The offsets are fixed, so the
// glyph is 18 by 22 points whatever the size of `rect`, which sets its position only.
void paint_document_glyph(widgets::Painter& painter, const Rect& rect, Color32 color) {
  const Vec2 c = rect.center();
  const float outline_width = color.a == 0 ? 0.0f : 1.4f;
  // The top right corner is cut by 5 points each way, and the fold drawn next fills that cut.
  const std::array<Vec2, 5> page = {Vec2{c.x - 9, c.y - 11}, Vec2{c.x + 4, c.y - 11}, Vec2{c.x + 9, c.y - 6},
                                    Vec2{c.x + 9, c.y + 11}, Vec2{c.x - 9, c.y + 11}};
  painter.polyline(page, color, outline_width, true);
  const std::array<Vec2, 3> fold = {Vec2{c.x + 4, c.y - 11}, Vec2{c.x + 4, c.y - 6}, Vec2{c.x + 9, c.y - 6}};
  painter.polyline(fold, color, outline_width, false);
  const Color32 lines{color.r, color.g, color.b, 170};
  painter.line({c.x - 5, c.y - 1}, {c.x + 5, c.y - 1}, lines, 1.4f);
  painter.line({c.x - 5, c.y + 3}, {c.x + 2, c.y + 3}, lines, 1.4f);
  painter.line({c.x - 5, c.y + 7}, {c.x - 1, c.y + 7}, lines, 1.4f);
}

// Draws header, list, output options, notes and footer in that order, and changes `values` in
// place as the widgets are used. Later parts therefore see the choices made higher up in the same
// frame: turning on all sheets changes the footer at once. Both `inputs.store` and
// `inputs.project` may be null.
SaveDialogAction show_save_toolpaths_dialog_content(Region& ui, widgets::EscapeState escape,
                                                    const SaveDialogInputs& inputs, st::SaveDialogValues& values) {
  const st::Nouns nouns = st::nouns_for(inputs.laser);
  const std::string unit_text = inputs.inch ? "in" : "mm";
  // Inches get one decimal more than millimetres, as an inch is the larger unit: 6.35 mm shows as
  // 6.350 and 0.25 in as 0.2500.
  const int decimals = inputs.inch ? 4 : 3;
  // No project counts as one sheet, which hides the Sheets row further down.
  const std::size_t sheet_count = inputs.project != nullptr ? inputs.project->sheet_count() : 1;
  // Static, so that the reference below has something lasting to refer to when no store is given;
  // the dialog then shows its empty state.
  static const toolpath_model::ToolpathMap kNoToolpaths;
  const toolpath_model::ToolpathMap& store = inputs.store != nullptr ? *inputs.store : kNoToolpaths;

  widgets::dialog_header(ui, "Choose " + nouns.many + " to save",
                         "Each is written as G-code by the post-processor below.",
                         [](widgets::Painter& painter, const Rect& tile, Color32 accent) {
                           paint_document_glyph(painter, tile, accent);
                         });

  // The list gets what the content may take less what the rest of the
  // dialog took in the last frame, so the footer stays in view.
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID rest_height_key = ImGui::GetID("##save_dialog_rest_height");
  // With a maximum of 700 and a rest of 450 the list may take 250; with a rest of 660 the 40 left
  // over is raised to 72. The first frame has no stored rest, so the list may take the full 700
  // until the height is measured. A maximum that is not finite means no cap.
  const float list_cap = std::isfinite(inputs.max_height)
                             ? std::max(kListMinHeight, inputs.max_height - storage->GetFloat(rest_height_key, 0.0f))
                             : inputs.max_height;
  Rect list_area;

  // Gathered before the list is drawn, so the depth warning and the check for inlays follow a tick
  // one frame later, while the footer counts the selection after it. Selected names that are not
  // in the store are passed over.
  std::vector<Toolpath> selected_toolpaths;
  for (const auto& [name, toolpath] : store) {
    if (values.selected.contains(name)) selected_toolpaths.push_back(toolpath);
  }

  if (!store.empty()) {
    ui.horizontal([&](Region& row) {
      widgets::label(row, capitalised(nouns.many));
      small_label(row, "· " + std::to_string(values.selected.size()) + " of " + std::to_string(store.size()) +
                           " selected",
                  weak(row));
      // Pushes the two links to the right edge by keeping 60 points for them. The floor of zero
      // stops a narrow row from giving a negative space.
      row.add_space(std::max(0.0f, row.available_width() - 60.0f));
      // Both links act before the rows are drawn, so the boxes below show the new selection in the
      // same frame.
      if (save_dialog_link(row, "None")) values.selected.clear();
      if (save_dialog_link(row, "All")) {
        for (const auto& [name, toolpath] : store) values.selected.insert(name);
      }
    });
    ui.add_space(4.0f);
    // Built once and passed to each row, which needs it for the depth chip. Without a project
    // there is no drawing to work from, and the lookup stays empty.
    const st::PlannedDepthLookup planned_depth =
        inputs.project != nullptr
            ? st::vcarve_planned_depth_lookup(escape.memory, inputs.project->drawing(), inputs.project->unit)
            : st::PlannedDepthLookup();
    widgets::ScrollAreaOptions list_options;
    list_options.salt = "save_dialog_toolpath_list";
    list_options.max_height = list_cap;
    list_options.min_size = kListMinHeight;
    // Kept as one lambda because the rows are drawn either inside a scroll area or straight into
    // the frame.
    const auto rows = [&](Region& list) {
      bool first = true;
      for (const auto& [name, toolpath] : store) {
        // Drawn at the top of each row but the first, so lines appear between rows and not at the
        // ends of the list.
        if (!first) list.painter().line({list.cursor().x, list.cursor().y}, {list.cursor().x + list.available_width(), list.cursor().y}, weak(list), 0.5f);
        first = false;
        bool ticked = values.selected.contains(name);
        // The loop walks the store and not the selection, so the selection can be changed here
        // without upsetting the iteration.
        if (save_dialog_toolpath_row(list, name, toolpath, ticked, unit_text, decimals, planned_depth)) {
          if (ticked) values.selected.insert(name);
          else values.selected.erase(name);
        }
      }
    };
    section_frame(ui.dark()).show(ui, [&](Region& framed) {
      if (std::isfinite(list_cap)) {
        // The area's rectangle is kept so that its height can be taken off the total at the end.
        // Without a cap it stays empty, and the stored rest is not used for a cap either.
        list_area = widgets::scroll_area(framed, escape.memory, list_options, rows);
      } else {
        rows(framed);
      }
    });
    std::vector<std::string> names;
    // Takes the whole store in its own order, ticked or not, because the warning is about how the
    // toolpaths are ordered.
    for (const auto& [name, toolpath] : store) names.push_back(name);
    if (auto order = toolpath_model::tied_pocket_pair_order_warning(names)) warning_label(ui, *order);
    // Compares the ticked toolpaths with the material's thickness, so it needs a project; laser
    // jobs skip it.
    if (!inputs.laser && inputs.project != nullptr) {
      if (auto deep = st::material_breakthrough_warning_with(selected_toolpaths, unit_text, decimals,
                                                             st::vcarve_planned_depth_lookup(
                                                                 escape.memory, inputs.project->drawing(),
                                                                 inputs.project->unit),
                                                             inputs.project->thickness())) {
        warning_label(ui, *deep);
      }
    }
  } else {
    section_frame(ui.dark()).show(ui, [&](Region& empty) {
      widgets::label(empty, "No " + nouns.many + " yet");
      small_label(empty, "Create " + nouns.many + " in the sidebar, then save them here.", weak(empty));
    });
  }

  ui.add_space(12.0f);
  small_label(ui, "Output", theme::text_color(ui.dark()));
  ui.add_space(4.0f);
  // 560 - 120 gives 440, which the upper limit brings down to 360. The combo box then takes 352 of
  // that.
  const float value_width = std::clamp(kDialogWidth - 120.0f, 160.0f, 360.0f);
  section_frame(ui.dark()).show(ui, [&](Region& grid) {
    output_row(grid, "Post-processor", [&](Region& cell) {
      widgets::show_pill_combobox(cell, "post_processor_selector", values.selector.selected_name, value_width - 8.0f,
                                  [&]() {
                                    for (const st::SelectorEntry& entry : inputs.post_entries) {
                                      if (ImGui::Selectable(entry.label.c_str(),
                                                            entry.name == values.selector.selected_name)) {
                                        values.selector.selected_name = entry.name;
                                      }
                                      // Passed through "%s" so that a percent sign in the hover
                                      // text is not read as a format.
                                      if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", entry.hover.c_str());
                                    }
                                    ImGui::Separator();
                                    if (ImGui::Button("Import Custom...")) {
                                      // Only raises a flag here. The caller starts the import once
                                      // this frame's values have been stored.
                                      values.selector.import_requested = true;
                                      // A button inside a popup does not close it, unlike a
                                      // Selectable, so the popup is closed by hand.
                                      ImGui::CloseCurrentPopup();
                                    }
                                  });
    });
    if (!inputs.post_facts.empty()) {
      output_row(grid, "", [&](Region& cell) {
        cell.horizontal_wrapped([&](Region& chips) {
          chips.set_item_spacing_x(4.0f);
          for (const std::string& fact : inputs.post_facts) widgets::spec_chip(chips, fact);
        });
      });
    }
    output_row(grid, "Program name", [&](Region& cell) {
      Response field = widgets::shape_menu_text_edit_sized_with_hint(cell, {value_width, 24.0f}, values.program_name);
      cell.show_hover_text(field, "Used in the post-processor {name} field (e.g. Program: … in the file header).");
    });
    // A count of 2 or more can only come from a project, so inputs.project is used inside without
    // a null check.
    if (sheet_count >= 2) {
      output_row(grid, "Sheets", [&](Region& cell) {
        cell.scope([&](Region& radios) {
          const std::string this_sheet =
              "This sheet (" + inputs.project->sheet_name(inputs.project->active_index()).value_or("") + ")";
          // The filled or open dot is part of the link's text, and the two links work as a pair of
          // radio buttons on all_sheets.
          if (save_dialog_link(radios, (values.all_sheets ? "○ " : "● ") + this_sheet,
                               "Save the toolpaths of the sheet you're on.")) {
            values.all_sheets = false;
          }
          if (save_dialog_link(radios,
                               (values.all_sheets ? "● All " : "○ All ") + std::to_string(sheet_count) + " sheets",
                               "Save every sheet's toolpaths, one file per sheet, into a folder you choose. Each "
                               "file is named after its sheet.")) {
            values.all_sheets = true;
          }
        });
      });
    }
    // The switch is of use only with several toolpaths from one sheet. Hiding it leaves
    // values.combine as it was, which is why one_file further down checks the number of selected
    // names again.
    if (values.selected.size() > 1 && !values.all_sheets) {
      output_row(grid, "Single file", [&](Region& cell) {
        const Response toggle = widgets::visibility_switch(cell, values.combine, true);
        // Records where the switch was drawn, so that a test can find it by name and click it.
        test_state::note_control("save_toolpaths_dialog_single_file",
                                 {toggle.rect.min.x, toggle.rect.min.y, toggle.rect.width(), toggle.rect.height()});
      });
    }
  });

  // Declared outside the block because the footer reads it too; it stays empty unless all sheets
  // are being saved.
  std::vector<std::pair<std::string, std::size_t>> counts;
  if (values.all_sheets && inputs.project != nullptr) {
    counts = st::sheet_toolpath_counts(*inputs.project, store, values.selected);
    ui.add_space(8.0f);
    section_frame(ui.dark()).show(ui, [&](Region& list) {
      for (const auto& count_entry : counts) {
        // Plain names rather than bindings: the lambda below captures them.
        const std::string& name = count_entry.first;
        const std::size_t count = count_entry.second;
        list.horizontal([&](Region& row) {
          widgets::label(row, name);
          small_label(row, "· " + st::sheet_count_text(nouns, count), weak(row));
        });
      }
      small_label(list,
                  "The list shows this sheet's " + nouns.many + ". A name you untick is left out on every sheet; " +
                      nouns.many + " only other sheets have are saved too.",
                  weak(list), true);
    });
  }

  // With `combine` still on from earlier and one name ticked, this is false: a single toolpath has
  // nothing to be combined with.
  const bool one_file = values.combine && values.selected.size() > 1;
  if (std::any_of(selected_toolpaths.begin(), selected_toolpaths.end(), is_inlay)) {
    note_box(ui, st::inlay_note(one_file));
    if (inputs.project != nullptr) {
      const auto checks = st::inlay_plug_checks(store, values.selected);
      const st::MaterialRect material = st::material_rect_for(inputs.project->width(), inputs.project->height(),
                                                              inputs.project->reference_point);
      // Found again only when something the checks read has changed.
      const auto& shapes = inputs.project->drawing().shapes();
      const std::uint64_t key = st::inlay_plug_problems_key(shapes, checks, material);
      // The slot holds the last key together with the problems found for it. An equal key skips
      // the search, which would otherwise run in each frame while an inlay is ticked.
      auto cached = escape.memory.get(slots::save_dialog_inlay_plug_problems);
      if (!cached || cached->first != key) {
        // The local copy serves this frame and the stored one serves the next, so both are updated
        // together.
        cached.emplace(key, st::inlay_plug_problems(shapes, inputs.project->unit, checks, material));
        escape.memory.set(slots::save_dialog_inlay_plug_problems, *cached);
      }
      // Refers into the local `cached`, which has a value on both paths: either it was found with
      // the right key or it has just been filled.
      const st::InlayPlugProblems& problems = cached->second;
      for (const std::string& warning : problems.warnings()) warning_label(ui, warning);
    }
  }
  // Asked for inlays and for a combined file. Plain toolpaths that are saved separately skip the
  // tool count and get no note.
  if (std::any_of(selected_toolpaths.begin(), selected_toolpaths.end(), is_inlay) || one_file) {
    // Counted from the bodies the save writes; the cached fetch is cheap
    // enough for every frame.
    if (st::save_uses_multiple_tools(selected_toolpaths, inputs.project)) {
      // The wording follows the chosen post-processor: one with a tool change writes it into the
      // file, the other kind stops the job so that the cutter can be changed by hand.
      note_box(ui, inputs.post_has_tool_change
                       ? "More than one cutter: a tool change is inserted at each change, using each tool's "
                         "database number."
                       : "More than one cutter: the job stops (spindle off, M0) at each change so you can load the "
                         "next tool and re-zero Z; cycle start resumes it. The T number is the tool's database "
                         "number.");
    }
  }

  // The two modes count different things: toolpaths per sheet over the project, or ticked names
  // against this sheet's store. The result also decides whether Save is enabled.
  const st::FooterSummary footer = values.all_sheets
                                       ? st::all_sheets_footer(nouns, counts)
                                       : st::this_sheet_footer(nouns, values.selected.size(), store.size(),
                                                               values.combine);
  const widgets::DialogFooterAction footer_action =
      widgets::dialog_footer_with_summary(ui, escape, footer.text, "Cancel", "Save…", footer.save_enabled);
  // Measured after the footer, so the footer is part of the rest. With 690 points of content and a
  // list of 250, the next frame reads 440. Measured any earlier, the list would grow into the
  // footer's space.
  storage->SetFloat(rest_height_key, ui.min_rect().height() - list_area.height());
  switch (footer_action) {
    case widgets::DialogFooterAction::Cancel: return SaveDialogAction::cancel;
    case widgets::DialogFooterAction::Primary: return SaveDialogAction::save;
    default: return SaveDialogAction::none;
  }
}

}  // namespace app::save_toolpaths_view

namespace app::save_toolpaths_view {

namespace {

// Returns a reference, so the fallback for a frame without an environment is static and not a
// local that would be gone on return.
const input::InputSnapshot& frame_input(MyApp& app) {
  static const input::InputSnapshot kNone;
  const FrameEnvironment* env = app.frame_environment();
  return env ? env->input : kNone;
}

// The content area dimmed with black at alpha 64 behind the dialog.
void dim_screen() {
  // The work area leaves out main menu and status bars, so those are not dimmed. The background
  // draw list lies behind the ImGui windows, which keeps the dialog itself bright.
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::GetBackgroundDrawList()->AddRectFilled(
      viewport->WorkPos, ImVec2(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y),
      IM_COL32(0, 0, 0, 64));
}

}  // namespace

// Runs one frame of the dialog, or does nothing when it is not open. The values live in UI memory
// between frames: they are read near the top and written back at the end, so a return added in
// between would lose what the user changed in that frame.
void show_save_toolpaths_dialog_if_needed(MyApp& app) {
  ui_memory::UiMemory& memory = app.memory();
  core::project_store::ProjectStore& project_store = app.state.store;
  ps::Project& project = project_store.project;
  const bool laser = project.machine_type == core_types::machine::MachineType::LaserCutter;
  const toolpath_model::ToolpathMap& store = app.state.toolpaths.toolpaths;

  std::optional<std::string> laser_default;
  if (laser) {
    // The guard ends with this block, so the registry is free again before the calls below and
    // before it is locked a second time.
    auto registry = core::gcode::post_processor::manager::POST_PROCESSOR_MANAGER().lock();
    laser_default = st::laser_default_post_name(*registry);
  }
  if (!st::open_save_dialog_if_requested(memory, project_store.path, laser_default)) return;

  const std::size_t sheet_count = project.sheet_count();
  st::SaveDialogValues values = st::read_save_dialog_values(memory, store, sheet_count);
  SaveDialogInputs inputs;
  inputs.store = &store;
  inputs.project = &project;
  inputs.laser = laser;
  inputs.inch = project.unit == core_types::units::Unit::Inch;
  {
    auto registry = core::gcode::post_processor::manager::POST_PROCESSOR_MANAGER().lock();
    // Comes first under this lock, because the facts and the tool change flag read below depend on
    // the selected post-processor, which this call may replace.
    st::repair_selection(values.selector, *registry, project.machine_type, laser_default);
    inputs.post_entries = st::selector_entries(*registry, project.machine_type);
    inputs.post_facts = st::selected_post_processor_facts(*registry, values.selector);
    inputs.post_has_tool_change = st::get_selected_post_processor(*registry, values.selector).capabilities.tool_change;
  }

  bool open = true;
  SaveDialogAction action = SaveDialogAction::none;
  dim_screen();
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  // Centred in each frame through the 0.5 pivot, so the dialog stays in the middle as its content
  // grows or shrinks.
  ImGui::SetNextWindowPos(viewport->GetWorkCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // A height of 0 makes ImGui fit the window to its content, within the limits set next.
  ImGui::SetNextWindowSize(ImVec2(kDialogWidth, 0.0f), ImGuiCond_Always);
  // A work area 800 points high leaves 800 - 2 * 16 = 768. The floor of zero covers a window
  // smaller than its margins.
  const float tallest = std::max(viewport->WorkSize.y - 2.0f * kDialogMargin, 0.0f);
  ImGui::SetNextWindowSizeConstraints(ImVec2(460.0f, 0.0f), ImVec2(FLT_MAX, tallest));
  const ImGuiStyle& style = ImGui::GetStyle();
  // What is left for the content after the title bar and the padding above and below it. With a
  // 768-point limit, a 20-point bar and 8 points of padding that is 768 - 20 - 16 = 732. The
  // list's cap is worked out from this.
  inputs.max_height = tallest - ImGui::GetFrameHeight() - 2.0f * style.WindowPadding.y;
  const std::string title = laser ? "Save laser operations" : "Save toolpaths";
  if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    Region root = Region::root();
    action = show_save_toolpaths_dialog_content(root, {memory, frame_input(app)}, inputs, values);
  }
  // ImGui wants an End for each Begin, whatever Begin returned, so this stays outside the `if`.
  ImGui::End();

  // Only Cancel closes the dialog here; after Save, `open` stays true.
  if (action == SaveDialogAction::cancel) open = false;
  if (action == SaveDialogAction::save) {
    st::SaveRequest request;
    // The request keeps the addresses of the app state's map and project, which outlive this
    // function, while the selection and the names are copied out of the local values.
    request.store = &store;
    request.selected = values.selected;
    request.project = &project;
    request.selector = values.selector;
    request.program_name = values.program_name;
    request.combined_file_name = values.combined_filename;
    request.combine = values.combine;
    request.all_sheets = values.all_sheets;
    request.tool_library = app_paths::AppPaths::tool_library_file();
    // The save runs on a copy of the registry, so that no lock is held
    // while the native dialogs are open.
    std::optional<st::PostProcessorManager> registry_copy;
    {
      auto registry = core::gcode::post_processor::manager::POST_PROCESSOR_MANAGER().lock();
      // The optional lets the copy be made inside the lock's block and still be there after the
      // lock is gone.
      registry_copy.emplace(*registry);
    }
    st::defer_save_action(memory, std::move(*registry_copy), std::move(request));
  }
  // Taken out and cleared before the values are stored, so that the stored values carry no request
  // that a later frame would act on again.
  const bool import_requested = values.selector.import_requested;
  values.selector.import_requested = false;

  st::write_save_dialog_values(memory, values, sheet_count);
  st::set_save_dialog_open(memory, open);
  // After the values are stored: the import selects its post-processor in
  // them.
  if (import_requested) st::defer_post_processor_import(memory);
}

}  // namespace app::save_toolpaths_view
