/*
 * Draws the tool library dialog anew each frame and reports whether it stays open, was closed or
 * yielded a tool. The drawing functions share one ToolDatabaseDialog record: the list sets the
 * selected tool, and the details pane, drawn after it, copies that tool into text fields and saves
 * edits back through update_selected_tool. Requests to duplicate or delete are only noted while
 * the panes are drawn and carried out once the window has ended. The forms for a new tool or
 * section and the delete question are windows of their own, shown as long as the record says so.
 * Slots in the UI memory bring in the role the dialog was opened for, and Escape is offered to the
 * innermost window first.
 */
#include "app/ui/tool_library/tool_database_window.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "app/model/shell/test_state.hpp"
#include "app/model/slots/app_slots.hpp"
#include "app/model/slots/project_screen_slots.hpp"
#include "app/model/slots/tool_library_slots.hpp"
#include "app/model/tool_library/add_tool_form.hpp"
#include "app/model/tool_library/builtin_tools.hpp"
#include "app/model/tool_library/details_text.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/platform/app_paths.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/tool_library/tool_illustration.hpp"
#include "app/ui/widgets/item_notes.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::tool_library_ui {

namespace tl = tool_library;

namespace {

// The values fill Role by position, so their order must follow the order of its fields. A slot
// that was not set reads as false.
tl::Role read_role(const ui_memory::UiMemory& memory) {
  return {memory.get_or(slots::tool_dialog_from_toolpath, false), memory.get_or(slots::tool_dialog_for_drill, false),
          memory.get_or(slots::tool_dialog_for_vcarve, false), memory.get_or(slots::tool_dialog_for_clearance, false),
          memory.get_or(slots::tool_dialog_for_roughing, false)};
}

// Empty when the text does not read as a number. The callers then save nothing and leave both the
// stored value and the typed text as they are, so a half-typed number does no harm.
std::optional<double> read_number(const std::string& text) { return tl::read_number_text(text); }

// Indexed by the numeric value of ToolType, and a chosen index is cast back to ToolType, so the
// order here must match the enumerators. A new kind needs its label at the same position.
constexpr const char* kKindLabels[] = {"End Mill", "Ball Nose", "V-Bit", "Tapered Ball Nose", "Drill"};

// The kinds that have an angle, a tip or ball diameter and a separate clearance step over. Both
// the details grid and the add form use this to decide which rows to draw.
bool vbit_kind(tl::ToolType t) { return t == tl::ToolType::v_bit || t == tl::ToolType::tapered_ball_nose; }

// Writes the stored values of `t` into the edit texts. Lengths use the decimals of the tool's own
// unit, rates and the angle one decimal, the spindle speed none. The percentages are worked out
// from the step and the diameter, as the tool holds only lengths. The half-typed manufacturer is
// cleared so that it does not carry over to another tool.
void refill(tl::ToolDatabaseDialog& s, const tl::LibraryTool& t) {
  const int d = tl::length_decimals(t.is_imperial);
  s.edit_name = t.name;
  s.edit_manufacturer_entry.clear();
  s.edit_diameter = tl::fixed_text(t.diameter, d);
  s.edit_feed_rate = tl::fixed_text(t.feed_rate, 1);
  s.edit_step_over = tl::fixed_text(t.step_over, d);
  s.edit_step_over_percent = tl::percent_text(t.step_over, t.diameter);
  s.edit_clearance_step_over = tl::fixed_text(t.clearance_step_over, d);
  s.edit_clearance_percent = tl::percent_text(t.clearance_step_over, t.diameter);
  s.edit_step_down = tl::fixed_text(t.step_down, d);
  s.edit_plunge_rate = tl::fixed_text(t.plunge_rate, 1);
  s.edit_spindle_speed = tl::fixed_text(t.spindle_speed, 0);
  s.edit_tool_number = std::to_string(t.tool_number);
  s.edit_included_angle = tl::fixed_text(t.included_angle_deg, 1);
  s.edit_tip_diameter = tl::fixed_text(t.tip_diameter, d);
}

// One text row of the details grid; the text is cleaned on every change.
// Returns whether it changed this frame.
bool text_row(const char* label, std::string& text, int decimals, const char* unit, const char* control = nullptr) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextDisabled("%s", label);
  ImGui::TableNextColumn();
  ImGui::SetNextItemWidth(170);
  // The field itself has the same "##v" id in each row, so the label has to make it unique; two
  // rows with one label inside the same table would share their input state.
  ImGui::PushID(label);
  bool changed = ImGui::InputText("##v", &text);
  if (control) widgets::note_last_item(control);
  ImGui::PopID();
  if (unit && *unit) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", unit);
  }
  // A negative `decimals` turns the cleaning off, which the tool number row uses.
  if (changed && decimals >= 0) text = tl::clean_number_text(text, decimals);
  return changed;
}

// The manufacturer drop-down: a "New" entry with its "+" on top, then the
// known manufacturers. Returns whether `current` changed.
bool manufacturer_select(const char* id, std::string& current, const std::vector<std::string>& listed,
                         std::string& entry, float width) {
  // A name of nothing but white space is shown as "Generic", yet `current` itself stays blank.
  // Picking "Generic" from the list then still counts as a change, because the list compares with
  // `current` and not with the shown text.
  const bool blank = current.find_first_not_of(" \t\r\n") == std::string::npos;
  const std::string shown = blank ? std::string("Generic") : current;
  bool changed = false;
  ImGui::SetNextItemWidth(width);
  if (ImGui::BeginCombo(id, shown.c_str())) {
    ImGui::PushID("manufacturer_entry");
    const float list_width = ImGui::GetContentRegionAvail().x;
    // Leaves room for the 24 wide "+" button and the gap before it, but keeps at least 60 for
    // typing. With 154 available and a gap of 8 the field gets 122.
    ImGui::SetNextItemWidth(std::max(list_width - 24.0f - ImGui::GetStyle().ItemSpacing.x, 60.0f));
    const bool entered =
        ImGui::InputTextWithHint("##new", "New", &entry, ImGuiInputTextFlags_EnterReturnsTrue);
    widgets::note_last_item("tool_db_manufacturer_new");
    ImGui::SameLine();
    // Holds a name only when the entry gives one to add; otherwise the "+" is disabled and Enter
    // does nothing.
    const std::optional<std::string> typed = tl::manufacturer_from_entry(entry, listed);
    ImGui::BeginDisabled(!typed);
    const bool plus = ImGui::Button("+", ImVec2(24, 0));
    ImGui::EndDisabled();
    widgets::note_last_item("tool_db_manufacturer_add");
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
      widgets::frame_context().show_tooltip("Add this manufacturer");
    }
    ImGui::PopID();
    // Enter and "+" do the same. The popup is closed by hand because, unlike a Selectable, neither
    // a button nor a text field closes it. Entering the name already in use closes the list
    // without reporting a change.
    if ((plus || entered) && typed) {
      changed = *typed != current;
      current = *typed;
      entry.clear();
      ImGui::CloseCurrentPopup();
    }
    ImGui::Separator();
    for (const std::string& m : listed) {
      // `!changed` keeps a name just entered above from being replaced by a list line in the same
      // frame.
      if (ImGui::Selectable(m.c_str(), m == shown) && m != current && !changed) {
        current = m;
        changed = true;
      }
    }
    ImGui::EndCombo();
  }
  return changed;
}

// Shows the selected tool as a grid of editable texts and saves what changed in this frame. The
// texts live in `state` between frames, so that unfinished input survives; they are reloaded from
// the tool only when the selection key changes or was reset. Duplicating is left to the caller
// through `duplicate_request`.
void show_details(tl::ToolDatabaseDialog& state, std::optional<tl::ToolKey>& duplicate_request) {
  if (!state.selected_tool) {
    ImGui::Dummy(ImVec2(0, 16));
    ImGui::TextUnformatted("Pick a tool");
    ImGui::TextDisabled("Its feeds, speeds and size show here.");
    return;
  }
  // A copy, because the updates further down change the selected tool while the name, kind and
  // unit of the start of the frame are still needed.
  const tl::LibraryTool tool = *state.selected_tool;
  const tl::ToolKey key{state.selected_section ? state.selected_section->category : std::string(),
                        state.selected_section ? state.selected_section->section : std::string(), tool.name};
  // The key includes the name, so a tool that has been renamed is loaded afresh in the next frame
  // too. Loading in each frame instead would overwrite what the user is typing.
  if (state.editing_key != key) {
    refill(state, tool);
    state.problems.clear();
    state.editing_key = key;
  }
  const std::size_t kind_index = static_cast<std::size_t>(tool.tool_type);
  ImGui::TextUnformatted(tool.name.c_str());
  ImGui::TextDisabled("%s \xC2\xB7 %s%s", tool.manufacturer.c_str(), kKindLabels[kind_index],
                      tool.user_added ? " \xC2\xB7 custom" : "");
  ImGui::Spacing();

  const bool inch = tool.is_imperial;
  const int d = tl::length_decimals(inch);
  const char* length = inch ? "in" : "mm";
  const char* rate = inch ? "in/min" : "mm/min";
  // The rows only record what was edited. Saving waits until the table has ended, so that one
  // frame lays out its rows from the same copy of the tool.
  bool rename = false, number = false, diameter = false, feed = false, step = false, step_pct = false;
  bool clear = false, clear_pct = false, down = false, plunge = false, spindle = false, angle = false, tip = false;
  std::optional<std::string> manufacturer;
  std::optional<tl::ToolType> kind;

  if (ImGui::BeginTable("tool_db_details", 2, ImGuiTableFlags_None)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed, 130);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextDisabled("Name");
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(170);
    ImGui::InputText("##name", &state.edit_name);
    // The name is saved when the field loses focus and not at each keystroke, unlike the number
    // fields, so the steps on the way to a new name are not stored. This has to be read right
    // after the field, since it asks about the last item.
    rename = ImGui::IsItemDeactivated();
    // Checked on the text as it stands, so the message appears while typing, before any rename is
    // tried. The empty first cell puts it under the field.
    if (auto problem = state.rename_problem(state.edit_name)) {
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      ImGui::TableNextColumn();
      ImGui::TextColored(ImVec4(0.9f, 0.3f, 0.3f, 1.0f), "%s", problem->c_str());
    }
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextDisabled("Manufacturer");
    ImGui::TableNextColumn();
    // The selector works on a copy; the tool itself changes only through the update below, which
    // also saves it.
    std::string picked = tool.manufacturer;
    if (manufacturer_select("##tool_db_manufacturer", picked, tl::manufacturers(state.groups),
                            state.edit_manufacturer_entry, 170)) {
      manufacturer = picked;
    }
    widgets::note_last_item("tool_db_manufacturer");
    number = text_row("Tool number", state.edit_tool_number, -1, nullptr);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextDisabled("Type");
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(170);
    if (ImGui::BeginCombo("##tool_db_type_combo", kKindLabels[kind_index])) {
      for (std::size_t i = 0; i < std::size(kKindLabels); ++i) {
        if (ImGui::Selectable(kKindLabels[i], i == kind_index)) kind = static_cast<tl::ToolType>(i);
      }
      ImGui::EndCombo();
    }
    diameter = text_row("Diameter", state.edit_diameter, d, length);
    if (vbit_kind(tool.tool_type)) {
      angle = text_row("Included angle", state.edit_included_angle, 1, "\xC2\xB0");
      tip = text_row(tool.tool_type == tl::ToolType::tapered_ball_nose ? "Ball diameter" : "Tip diameter",
                     state.edit_tip_diameter, d, length);
    }
    // A drill has no feed or step over rows, and its peck depth is kept in the same field as the
    // step down of the other kinds. Both rows set `down`, so one save below serves them both.
    if (tool.tool_type == tl::ToolType::drill) {
      down = text_row("Peck depth", state.edit_step_down, d, length);
    } else {
      feed = text_row("Feed rate", state.edit_feed_rate, 1, rate);
      step = text_row("Step over", state.edit_step_over, d, length);
      step_pct = text_row("Step over (%)", state.edit_step_over_percent, 1, "%");
      if (vbit_kind(tool.tool_type)) {
        clear = text_row("Clearance step over", state.edit_clearance_step_over, d, length);
        clear_pct = text_row("Clearance (%)", state.edit_clearance_percent, 1, "%");
      }
      down = text_row("Step down", state.edit_step_down, d, length);
    }
    plunge = text_row("Plunge rate", state.edit_plunge_rate, 1, rate);
    spindle = text_row("Spindle speed", state.edit_spindle_speed, 0, "RPM");
    ImGui::EndTable();
  }

  // The edits, in a fixed order, each checked and saved on its own.
  namespace ch = tl::change;
  if (manufacturer) state.update_selected_tool(ch::manufacturer(*manufacturer));
  // A refused rename puts the stored name back into the field, so the text does not go on showing
  // a name the tool does not have.
  if (rename && !state.rename_selected_tool(state.edit_name) && state.selected_tool) {
    state.edit_name = state.selected_tool->name;
  }
  // The tool as it is after the updates made so far in this frame; `tool` still has the old values
  // and serves only when nothing is selected any more.
  auto now = [&] { return state.selected_tool ? *state.selected_tool : tool; };
  if (number) {
    // Zero and unreadable text are not saved: zero stands for a tool without a number, which the
    // list shows with an empty label.
    if (auto n = tl::read_tool_number_text(state.edit_tool_number); n && *n != 0) {
      state.update_selected_tool(ch::tool_number(*n));
    }
  }
  if (diameter) {
    if (auto v = read_number(state.edit_diameter)) {
      state.update_selected_tool(ch::diameter(*v));
      // A new diameter keeps the percentages shown in the fields and lets the step lengths follow,
      // so the percentages must be read before the texts below are rewritten. Without a positive
      // diameter a share of it has no meaning, and this step is skipped.
      if (*v > 0) {
        state.update_selected_tool(ch::shares(read_number(state.edit_step_over_percent), *v,
                                              read_number(state.edit_clearance_percent)));
      }
      // Read again after both updates, so that the four texts show what was really stored and
      // lengths and percentages agree.
      const tl::LibraryTool t = now();
      state.edit_step_over = tl::fixed_text(t.step_over, d);
      state.edit_clearance_step_over = tl::fixed_text(t.clearance_step_over, d);
      state.edit_step_over_percent = tl::percent_text(t.step_over, t.diameter);
      state.edit_clearance_percent = tl::percent_text(t.clearance_step_over, t.diameter);
    }
  }
  if (feed) {
    if (auto v = read_number(state.edit_feed_rate)) state.update_selected_tool(ch::feed_rate(*v));
  }
  // A step given as a length rewrites its percentage of the diameter, and
  // one given as a percentage rewrites its length.
  const auto take_step = [&](bool length_edited, bool percent_edited, std::string& length_text,
                             std::string& percent_text, tl::ToolChange (*change)(double),
                             double tl::LibraryTool::*field) {
    // The percentage comes from the stored step and not from the typed text, so it stays true to
    // the tool whatever the update made of the value. The field being edited is left alone.
    if (length_edited) {
      if (auto v = read_number(length_text)) {
        state.update_selected_tool(change(*v));
        percent_text = tl::percent_text(now().*field, now().diameter);
      }
    }
    if (percent_edited) {
      // A percentage needs a positive diameter. With a 6 mm cutter, 40 % gives 40 * 6 / 100 = 2.4
      // mm; that value goes to the update unrounded, while the length text shows it with the
      // decimals of the unit.
      if (auto p = read_number(percent_text); p && now().diameter > 0) {
        const double v = *p * now().diameter / 100.0;
        state.update_selected_tool(change(v));
        length_text = tl::fixed_text(v, d);
      }
    }
  };
  take_step(step, step_pct, state.edit_step_over, state.edit_step_over_percent, ch::step_over,
            &tl::LibraryTool::step_over);
  take_step(clear, clear_pct, state.edit_clearance_step_over, state.edit_clearance_percent, ch::clearance_step_over,
            &tl::LibraryTool::clearance_step_over);
  if (down) {
    if (auto v = read_number(state.edit_step_down)) state.update_selected_tool(ch::step_down(*v));
  }
  if (plunge) {
    if (auto v = read_number(state.edit_plunge_rate)) state.update_selected_tool(ch::plunge_rate(*v));
  }
  if (spindle) {
    if (auto v = read_number(state.edit_spindle_speed)) state.update_selected_tool(ch::spindle_speed(*v));
  }
  if (angle) {
    if (auto v = read_number(state.edit_included_angle)) {
      state.update_selected_tool(ch::included_angle(tl::stored_angle(*v)));
    }
  }
  if (tip) {
    if (auto v = read_number(state.edit_tip_diameter)) state.update_selected_tool(ch::tip_diameter(*v));
  }
  // Comes last, after the edits that were made under the old kind. The selection key does not
  // contain the kind, so no reload follows; the texts of the rows that a V-bit or tapered ball
  // nose adds are therefore refreshed here, before the next frame draws them.
  if (kind) {
    state.update_selected_tool(ch::kind(*kind));
    if (vbit_kind(*kind)) {
      const tl::LibraryTool t = now();
      state.edit_included_angle = tl::fixed_text(t.included_angle_deg, 1);
      state.edit_tip_diameter = tl::fixed_text(t.tip_diameter, d);
      state.edit_clearance_step_over = tl::fixed_text(t.clearance_step_over, d);
      state.edit_clearance_percent = tl::percent_text(t.clearance_step_over, t.diameter);
    }
  }

  if (state.selected_tool) {
    // Joins the problems kept in `state` with those of the tool's own fields. It runs after the
    // edits, so the line already reflects them.
    const std::string line = tl::problem_line(state.problems, state.selected_tool->field_problems());
    if (!line.empty()) {
      ImGui::Dummy(ImVec2(0, 8));
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 0, 255));
      ImGui::TextWrapped("%s", line.c_str());
      ImGui::PopStyleColor();
    }
  }
  ImGui::Dummy(ImVec2(0, 12));
  if (state.selected_tool) {
    show_tool_type_illustration(state.selected_tool->tool_type, state.selected_tool->included_angle_deg,
                                state.selected_tool->tip_diameter);
  }
  ImGui::Dummy(ImVec2(0, 8));
  if (ImGui::Button("Duplicate")) duplicate_request = key;
  widgets::note_last_item("tool_db_duplicate");
  if (ImGui::IsItemHovered()) widgets::frame_context().show_tooltip("Make a new tool from these settings");
  // Offered only for tools the user did not add and for which a built-in one is found under the
  // same category, section and name. A built-in tool that was renamed may therefore have no such
  // button.
  if (state.selected_tool && !state.selected_tool->user_added && state.selected_section) {
    if (auto builtin = tl::default_tool(key.category, key.section, state.selected_tool->name)) {
      ImGui::SameLine();
      if (ImGui::Button("Restore default")) {
        state.update_selected_tool(ch::restore(*builtin));
        // The key is the same after restoring, so without this reset the fields would keep showing
        // the values from before.
        state.editing_key.reset();
      }
    }
  }
}

// The badge with the cutter glyph, the title and the subtitle.
void show_header() {
  const theme::Color32 accent = theme::is_dark() ? theme::Color32{59, 130, 246, 255} : theme::Color32{0, 149, 255, 255};
  // Multiplies a colour channel by the badge's alpha of 36, rounding down: the dark theme's 59,
  // 130 and 246 become 8, 18 and 34. The same 36 is passed as alpha below, so the two must be
  // changed together.
  const auto scaled = [](std::uint8_t v) { return static_cast<std::uint8_t>(v * 36 / 255); };
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // Reserves the square in the layout first; the painter draws at fixed screen positions and does
  // not move the cursor. When the square is scrolled or clipped away, nothing is painted.
  ImGui::Dummy(ImVec2(40, 40));
  if (ImGui::IsItemVisible()) {
    widgets::Painter& painter = widgets::frame_context().painter();
    const widgets::Rect badge{{at.x, at.y}, {at.x + 40, at.y + 40}};
    painter.rect_filled(badge, {scaled(accent.r), scaled(accent.g), scaled(accent.b), 36}, widgets::Rounding::same(8));
    paint_cutter_glyph(painter, badge, accent);
  }
  ImGui::SameLine(0, 12);
  ImGui::BeginGroup();
  ImGui::TextUnformatted("Your cutters");
  ImGui::TextDisabled("Default feeds and speeds for each tool. Edits save straight away and apply to every project.");
  ImGui::EndGroup();
  ImGui::Dummy(ImVec2(0, 4));
}

// Draws the category tabs, the search field and the rows of the current category. It sets the
// selection directly, but only notes duplicate and delete requests, because the loops hold
// references into `state.groups` that a change to the groups could leave dangling.
void show_list(tl::ToolDatabaseDialog& state, const tl::Role& role, float height,
               std::optional<tl::ToolKey>& duplicate_request, std::optional<tl::ToolKey>& delete_request,
               ui_memory::UiMemory& memory, const input::InputSnapshot* input) {
  ImGui::TextUnformatted("Tools");
  // The current category is kept by name, so it may no longer exist. The first one then takes
  // over; with no groups at all the name is left as it is and the list stays empty.
  if (!state.groups.empty() && !tl::find_category(state.groups, state.current_category)) {
    state.current_category = state.groups.front().name;
  }
  if (ImGui::BeginTabBar("tool_db_categories")) {
    for (const auto& c : state.groups) {
      // The record decides which tab is in front, not the tab bar: the current category is marked
      // as selected in each frame, and a click only changes the name. This lets other code, such
      // as the section form, switch the tab as well. The tab bodies are empty because the list is
      // drawn below the bar.
      const ImGuiTabItemFlags flags =
          c.name == state.current_category ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
      const bool was_current = c.name == state.current_category;
      if (ImGui::BeginTabItem(c.name.c_str(), nullptr, was_current ? flags : ImGuiTabItemFlags_None)) {
        ImGui::EndTabItem();
      }
      widgets::note_last_item(("tool_db_category_" + c.name).c_str());
      if (ImGui::IsItemClicked()) state.current_category = c.name;
    }
    ImGui::EndTabBar();
  }
  ImGui::SetNextItemWidth(260);
  ImGui::InputTextWithHint("##tool_db_search", "Search tools", &state.search_text);
  widgets::note_last_item("tool_db_search");

  // The 70 taken off makes room for the title, the tabs and the search field above, which share
  // the given height with the list.
  ImGui::BeginChild("tool_db_list", ImVec2(260, height - 70), false);
  const std::string query = tl::search_query(state.search_text);
  // Counts the rows actually drawn, on through the sections, and gives them their noted names.
  // Collapsed sections and tools filtered out do not count, so a tool's row name changes with the
  // search.
  int row = 0;
  if (tl::Category* category = tl::find_category(state.groups, state.current_category)) {
    for (const auto& section : category->sections) {
      const tl::SectionView view = tl::section_view(section, query);
      if (!view.shown) continue;
      const bool target_here = state.scroll_target && state.scroll_target->category == category->name &&
                               state.scroll_target->section == section.name;
      // Set in each frame while there is a search text, so matches are not hidden in a collapsed
      // section and the user cannot fold one until the search is cleared.
      if (!query.empty() || target_here) ImGui::SetNextItemOpen(true);
      // Keyed on the section alone, so the open state survives a change of
      // the count in its header.
      const std::string id = view.header + "###tool_db_sec" + category->name + "|" + section.name;
      if (!ImGui::CollapsingHeader(id.c_str())) continue;
      for (std::size_t index : view.tools) {
        const tl::LibraryTool& tool = section.tools[index];
        // The index alone would repeat from section to section, as a collapsing header adds no id
        // of its own. Index and section name together keep rows and their menus apart, even for
        // tools of the same name.
        ImGui::PushID(static_cast<int>(index));
        ImGui::PushID(section.name.c_str());
        // Drawn even without a number, since the empty label takes up the same width and keeps the
        // names in line.
        tool_number_label(tool.tool_number != 0 ? "T" + std::to_string(tool.tool_number) : std::string());
        ImGui::SameLine();
        const bool usable = tl::usable_for(role, tool.tool_type);
        const bool selected = usable && state.selected_tool && state.selected_tool->name == tool.name;
        ImGui::BeginDisabled(!usable);
        if (ImGui::Selectable(tool.name.c_str(), selected) && usable) {
          state.selected_tool = tool;
          state.selected_section = tl::SectionKey{category->name, section.name};
        }
        ImGui::EndDisabled();
        widgets::note_last_item(("tool_db_row_" + std::to_string(row++)).c_str());
        // Disabled items do not count as hovered by default; the flag is what lets the row explain
        // why it cannot be chosen.
        if (!usable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
          widgets::frame_context().show_tooltip(tl::role_message(role));
        }
        if (usable && ImGui::BeginPopupContextItem("row_menu")) {
          const tl::ToolKey key{category->name, section.name, tool.name};
          // Escape closes the menu only, not the dialog behind it.
          if (memory.get_or(slots::escape_close_context_menus, false) ||
              (input && input->escape_pressed())) {
            // Must happen while the list is drawn: show_tool_database looks at Escape for the
            // dialog later in the same frame, using the same memory.
            keyboard_shortcuts::mark_escape_consumed(memory);
            ImGui::CloseCurrentPopup();
          } else {
            if (ImGui::Button("Duplicate")) {
              duplicate_request = key;
              ImGui::CloseCurrentPopup();
            }
            if (ImGui::Button("Delete")) {
              delete_request = key;
              ImGui::CloseCurrentPopup();
            }
          }
          ImGui::EndPopup();
        }
        if (target_here && state.scroll_target->name == tool.name) {
          ImGui::SetScrollHereY(0.5f);
          state.scroll_target.reset();
        }
        ImGui::PopID();
        ImGui::PopID();
      }
    }
  }
  ImGui::EndChild();
}

// One row of the add forms' grid: the label, then a text field; returns
// whether the text changed this frame.
bool form_text_row(const std::string& label, std::string& text, const char* control) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(label.c_str());
  ImGui::TableNextColumn();
  ImGui::SetNextItemWidth(160);
  const bool changed = ImGui::InputText(("##" + std::string(control)).c_str(), &text);
  widgets::note_last_item(control);
  return changed;
}

// The label cell of a grid row whose field the caller draws next.
void form_label(const char* label) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::TextUnformatted(label);
  ImGui::TableNextColumn();
}

// A drop-down of `lines` showing `shown`; returns the index chosen this
// frame. Each line is noted as "{control}_item_{line}" for the tests.
std::optional<std::size_t> form_combo(const char* control, float width, const std::string& shown,
                                      const std::vector<std::string>& lines, std::optional<std::size_t> current) {
  std::optional<std::size_t> chosen;
  ImGui::SetNextItemWidth(width);
  if (ImGui::BeginCombo(("##" + std::string(control)).c_str(), shown.c_str())) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Lines with equal text would otherwise share an id. An empty `current` matches no index, so
      // no line is highlighted then.
      ImGui::PushID(static_cast<int>(i));
      if (ImGui::Selectable(lines[i].c_str(), current == i)) chosen = i;
      widgets::note_last_item((std::string(control) + "_item_" + lines[i]).c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  widgets::note_last_item(control);
  return chosen;
}

// Draws the fields of a new tool and, below them, the reason it cannot be added yet. The texts
// live in `state`, so they are kept from frame to frame.
void show_add_tool_form(tl::ToolDatabaseDialog& state) {
  using tl::NewToolText;
  const bool inch = state.new_tool_is_imperial;
  const std::string length = inch ? "in" : "mm";
  const std::string rate = inch ? "in/min" : "mm/min";
  // Tells the model which field the user has edited. Name and manufacturer go without this call
  // and are simply written to their strings.
  const auto row = [&](const std::string& label, std::string& text, const char* control, NewToolText field) {
    if (form_text_row(label, text, control)) tl::new_tool_text_changed(state, field);
  };
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 3));
  if (ImGui::BeginTable("add_tool_form", 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed);

    form_label("Units:");
    const std::vector<std::string> units{"Metric", "Imperial"};
    if (const auto u = form_combo("add_tool_units_combo", 140, units[inch ? 1 : 0], units, inch ? 1u : 0u)) {
      tl::choose_new_tool_units(state, *u == 1);
    }

    (void)form_text_row("Name:", state.new_tool_name, "add_tool_name");
    row("Tool Number:", state.new_tool_number_text, "add_tool_number", NewToolText::tool_number);

    form_label("Manufacturer:");
    (void)manufacturer_select("##add_tool_manufacturer", state.new_tool_manufacturer, tl::manufacturers(state.groups),
                              state.new_tool_manufacturer_entry, 160);

    form_label("Type:");
    const std::vector<std::string> kinds(std::begin(kKindLabels), std::end(kKindLabels));
    const auto kind_index = static_cast<std::size_t>(state.new_tool_type);
    if (const auto k = form_combo("add_tool_type_combo", 160, kinds[kind_index], kinds, kind_index)) {
      tl::choose_new_tool_kind(state, static_cast<tl::ToolType>(*k));
    }

    // Read after the type drop-down, so a new type brings its own rows in the same frame. The unit
    // labels were set before the units drop-down and follow one frame later.
    const tl::ToolType kind = state.new_tool_type;
    row("Diameter (" + length + "):", state.new_tool_diameter_text, "add_tool_diameter", NewToolText::diameter);
    if (vbit_kind(kind)) {
      row("Included Angle (\xC2\xB0):", state.new_tool_angle_text, "add_tool_angle", NewToolText::included_angle);
      row(std::string(tl::new_tool_tip_label(kind)) + " (" + length + "):", state.new_tool_tip_text, "add_tool_tip",
          NewToolText::tip_diameter);
    }
    // Peck depth and step down edit the same text, so a value typed for one is there for the other
    // when the type changes.
    if (kind == tl::ToolType::drill) {
      row("Peck Depth (" + length + "):", state.new_tool_step_down_text, "add_tool_step_down", NewToolText::step_down);
    } else {
      row("Feed Rate (" + rate + "):", state.new_tool_feed_rate_text, "add_tool_feed_rate", NewToolText::feed_rate);
      row("Step Over (" + length + "):", state.new_tool_step_over_text, "add_tool_step_over", NewToolText::step_over);
      if (vbit_kind(kind)) {
        row("Clearance Step Over (" + length + "):", state.new_tool_clearance_text, "add_tool_clearance",
            NewToolText::clearance_step_over);
      }
      row("Step Down (" + length + "):", state.new_tool_step_down_text, "add_tool_step_down", NewToolText::step_down);
    }
    row("Plunge Rate (" + rate + "):", state.new_tool_plunge_rate_text, "add_tool_plunge_rate",
        NewToolText::plunge_rate);
    row("Spindle Speed (RPM):", state.new_tool_spindle_speed_text, "add_tool_spindle_speed",
        NewToolText::spindle_speed);

    form_label("Category / Section:");
    const std::vector<tl::SectionChoice> choices = tl::new_tool_section_choices(state.groups);
    std::vector<std::string> labels;
    std::optional<std::size_t> current;
    for (const tl::SectionChoice& c : choices) {
      // The size before the push is the index this choice is about to get: for the third choice
      // two labels are already in, so `current` becomes 2. Labels and choices must stay parallel,
      // because the chosen index is used on `choices` below.
      if (c.key == state.add_tool_section) current = labels.size();
      labels.push_back(c.label);
    }
    if (const auto s = form_combo("add_tool_category_combo", 220, tl::section_choice_label(state.add_tool_section),
                                  labels, current)) {
      tl::choose_new_tool_section(state, choices[*s].key);
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();

  ImGui::Dummy(ImVec2(0, 8));
  // Asked after the fields are drawn, so the message and the disabled "Add" button fit the texts
  // of this very frame.
  const auto problem = tl::add_tool_problem(state);
  if (problem) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 0, 255));
    ImGui::TextWrapped("\xE2\x9A\xA0 %s", problem->c_str());
    ImGui::PopStyleColor();
    ImGui::Dummy(ImVec2(0, 4));
  }
  if (ImGui::Button("Cancel")) state.add_tool_open = false;
  widgets::note_last_item("add_tool_cancel");
  ImGui::SameLine();
  ImGui::BeginDisabled(problem.has_value());
  if (ImGui::Button("Add")) (void)tl::add_new_tool(state);
  ImGui::EndDisabled();
  // Noted by hand so that the record can also say whether the button was enabled; the position and
  // size come from the last item, which must still be the button here.
  if (test_state::recording()) {
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    test_state::note_control("add_tool_add", {min.x, min.y, max.x - min.x, max.y - min.y, !problem});
  }
}

void show_add_tool(tl::ToolDatabaseDialog& state) {
  // ImGui wants End called whatever Begin returns, which is why it stands outside the condition.
  if (ImGui::Begin("Add Tool", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    show_add_tool_form(state);
  }
  ImGui::End();
}

void show_add_section(tl::ToolDatabaseDialog& state) {
  std::string& name = state.new_section_name;
  if (!ImGui::Begin("Add Section", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::End();
    return;
  }
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 3));
  if (ImGui::BeginTable("add_group_form", 2)) {
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthFixed);
    form_label("Category:");
    std::vector<std::string> categories;
    std::optional<std::size_t> current;
    for (const tl::Category& c : state.groups) {
      // The drop-down edits the same current category as the tabs of the dialog, so choosing one
      // here switches the list behind this window too.
      if (c.name == state.current_category) current = categories.size();
      categories.push_back(c.name);
    }
    if (const auto c = form_combo("add_group_category_combo", 140, state.current_category, categories, current)) {
      state.current_category = categories[*c];
    }
    (void)form_text_row("Section Name:", name, "add_group_name");
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  ImGui::TextDisabled("e.g. End Mills, Ball Nose, V-bits, Engraving, Drills");
  ImGui::Dummy(ImVec2(0, 8));
  if (ImGui::Button("Cancel")) state.add_section_open = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(name.find_first_not_of(" \t\r\n") == std::string::npos);
  // The text is cleared and the window closed only if the section was added; after a refusal both
  // stay, so that the name can be corrected. Cancel closes without clearing, and the text is there
  // again when the form is next opened.
  if (ImGui::Button("Add") && tl::add_section(state, name)) {
    name.clear();
    state.add_section_open = false;
  }
  ImGui::EndDisabled();
  widgets::note_last_item("add_group_add");
  ImGui::End();
}

}  // namespace

// Reserves 26 by 18 points whether or not there is text, so whatever follows on the line starts at
// the same place. The text is centred in height: (18 - 11) / 2 puts it 3.5 below the top.
void tool_number_label(std::string_view text) {
  constexpr float kWidth = 26.0f, kHeight = 18.0f, kSize = 11.0f;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(kWidth, kHeight));
  if (!text.empty() && ImGui::IsItemVisible()) {
    widgets::frame_context().painter().text({at.x, at.y + (kHeight - kSize) / 2.0f}, kSize,
                                            theme::weak_text_color(theme::is_dark()), text);
  }
}

// The record lives as long as the window object, so selection, search and open forms last from one
// frame to the next.
ToolDatabaseWindow::ToolDatabaseWindow() : state_(app_paths::AppPaths::tool_library_file()) {}

ToolLibraryDialog::Result ToolDatabaseWindow::show(MyApp& app) { return show_tool_database(state_, app); }

// Takes the input from the frame environment. Without one it passes null, and the overload below
// then draws everything but does not react to Escape.
ToolLibraryDialog::Result show_tool_database(tl::ToolDatabaseDialog& state, MyApp& app) {
  return show_tool_database(state, app, app.frame_environment() ? &app.frame_environment()->input : nullptr);
}

// Draws one frame of the dialog and its own windows. It returns StillOpen until a button or Escape
// closes it or a tool is picked. `input` may be null.
ToolLibraryDialog::Result show_tool_database(tl::ToolDatabaseDialog& state, MyApp& app,
                                             const input::InputSnapshot* input) {
  ui_memory::UiMemory& memory = app.memory();
  // With one of the dialog's own windows in front, Escape answers that
  // window (as its Cancel) and leaves the dialog open.
  if (input && (state.pending_delete || state.add_tool_open || state.add_section_open) &&
      keyboard_shortcuts::dismiss_on_escape(memory, *input)) {
    // One Escape closes one window, the delete question first, then the section form, then the
    // tool form.
    if (state.pending_delete) {
      state.pending_delete.reset();
    } else if (state.add_section_open) {
      state.add_section_open = false;
    } else {
      state.add_tool_open = false;
    }
  }
  memory.set(slots::tool_database_dialog_open, true);
  const tl::Role role = read_role(memory);
  // Done before anything is drawn, so that the list and the details already work with the
  // preselection in this frame.
  if (auto pre = memory.take(slots::tool_dialog_preselect)) tl::preselect(state, pre->name, pre->is_imperial);

  ToolLibraryDialog::Result outcome = ToolLibraryDialog::StillOpen{};
  std::optional<tl::ToolKey> duplicate_request;
  std::optional<tl::ToolKey> delete_request;
  // The buttons only set this; the result is worked out after the window has ended, so End is
  // reached on each path.
  enum class Action { none, close, pick } action = Action::none;

  const ImGuiIO& io = ImGui::GetIO();
  // Size and position are set again in each frame, so the dialog follows a resized display. The
  // pivot of 0.5 puts its middle on the centre of the screen: at 1280 by 720 that is 640, 360.
  const tl::WindowSize size = tl::dialog_size(io.DisplaySize.x, io.DisplaySize.y);
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(1.0f);
  // Above the screen's panels, unless one of its own windows or a row's
  // menu is in front (focusing the dialog would close the menu at once).
  const bool menu_open = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
  if (!state.add_tool_open && !state.add_section_open && !state.pending_delete && !menu_open) {
    ImGui::SetNextWindowFocus();
  }
  if (ImGui::Begin("Tool database", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings)) {
    show_header();
    ImGui::Spacing();
    // Keeps 64 for the separator and the buttons below and treats the window as at least 320 high:
    // 600 available gives 536, while 200 gives 256 and not 136.
    const float body = std::max(ImGui::GetContentRegionAvail().y, 320.0f) - 64.0f;
    ImGui::BeginGroup();
    // Comes before the details, so a row clicked now has its values loaded and shown in the same
    // frame.
    show_list(state, role, body, duplicate_request, delete_request, memory, input);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginChild("tool_db_details", ImVec2(0, body), false);
    show_details(state, duplicate_request);
    ImGui::EndChild();
    ImGui::Separator();

    if (ImGui::Button("Add tool")) tl::open_add_tool_form(state);
    widgets::note_last_item("tool_db_add_tool");
    ImGui::SameLine();
    if (ImGui::Button("Add group")) state.add_section_open = true;
    widgets::note_last_item("tool_db_add_group");
    ImGui::SameLine();
    const float right = ImGui::GetWindowContentRegionMax().x;
    // Opened from a toolpath, the dialog is there to choose a tool, so it offers Cancel and
    // Select; otherwise it is for editing the library and has only Done. Edits are saved as they
    // are made, so Cancel does not undo them.
    if (role.from_toolpath) {
      const tl::SelectButton select = tl::select_button(role, state.selected_tool);
      ImGui::SetCursorPosX(right - 150);
      if (ImGui::Button("Cancel")) action = Action::close;
      ImGui::SameLine();
      ImGui::BeginDisabled(!select.enabled);
      if (ImGui::Button("Select") && action == Action::none) action = Action::pick;
      ImGui::EndDisabled();
      if (!select.enabled && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        widgets::frame_context().show_tooltip(select.disabled_hint);
      }
    } else {
      ImGui::SetCursorPosX(right - 60);
      if (ImGui::Button("Done")) action = Action::close;
    }
    widgets::note_last_item(role.from_toolpath ? "tool_db_select" : "tool_db_done");
  }
  ImGui::End();

  // Looked at only when no button has decided already, and after the row menu had its chance to
  // use up the Escape.
  if (action == Action::none && input && keyboard_shortcuts::escape_dismisses_dialog(memory, *input)) {
    keyboard_shortcuts::mark_escape_consumed(memory);
    action = Action::close;
  }
  if (action == Action::close) {
    outcome = ToolLibraryDialog::Closed{};
  } else if (action == Action::pick && state.selected_tool) {
    // The library keeps each tool in its own unit, so the project's unit goes along when the tool
    // is handed over; without the slot the project counts as metric.
    const bool project_inch = memory.get_or(slots::project_unit_is_inch, false);
    outcome = tl::stored_tool_from_library(*state.selected_tool, project_inch);
  }

  // Both panes are finished here, so no loop still holds references into the groups.
  if (duplicate_request) (void)tl::duplicate_tool(state, *duplicate_request);
  if (delete_request) state.pending_delete = delete_request;
  if (state.pending_delete) {
    // A copy, because Cancel resets the pending key while this window is still being drawn and the
    // delete button further down needs it.
    const tl::ToolKey key = *state.pending_delete;
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("Delete Tool", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
      ImGui::Text("Delete \"%s\" from %s / %s?", key.name.c_str(), key.category.c_str(), key.section.c_str());
      ImGui::TextUnformatted("This removes it from the tool library. Toolpaths that already use it keep their copy.");
      if (ImGui::Button("Cancel")) state.pending_delete.reset();
      ImGui::SameLine();
      if (ImGui::Button("Delete")) (void)tl::delete_tool(state, key);
    }
    ImGui::End();
  }
  if (state.add_tool_open) show_add_tool(state);
  if (state.add_section_open) show_add_section(state);
  // The slot is set at the start of each frame the dialog is shown, so it has to be removed in the
  // frame that ends it; otherwise the dialog would go on counting as open.
  if (!std::holds_alternative<ToolLibraryDialog::StillOpen>(outcome)) memory.remove(slots::tool_database_dialog_open);
  return outcome;
}

}  // namespace app::tool_library_ui
