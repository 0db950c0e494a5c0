#include "app/ui/tool_library/tool_database_window.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <utility>

#include "app/model/keyboard_shortcuts.hpp"
#include "app/model/tool_library/builtin_tools.hpp"
#include "app/model/shell_slots.hpp"
#include "app/platform/app_paths.hpp"
#include "app/ui/app_screens.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::tool_library_ui {

namespace tl = tool_library;
using ui_memory::Id;

namespace {

constexpr std::string_view kDialogOpen = "tool_database_dialog_open";

tl::Role read_role(const ui_memory::UiMemory& memory) {
  namespace k = shell_slots::keys;
  return {shell_slots::flag(memory, k::tool_dialog_from_toolpath), shell_slots::flag(memory, k::tool_dialog_for_drill),
          shell_slots::flag(memory, k::tool_dialog_for_vcarve), shell_slots::flag(memory, k::tool_dialog_for_clearance),
          shell_slots::flag(memory, k::tool_dialog_for_roughing)};
}

// Lengths and rates with 3 decimals for millimetre tools and 4 for inch
// tools; `decimals` overrides (the spindle speed has none).
std::string number_text(double v, bool imperial, int decimals = -1) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals >= 0 ? decimals : (imperial ? 4 : 3), v);
  return buf;
}

std::optional<double> read_number(const std::string& text) {
  double v = 0.0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && *begin == ' ') ++begin;
  auto [stop, ec] = std::from_chars(begin, end, v);
  if (ec != std::errc() || stop == begin) return std::nullopt;
  return v;
}

// One numeric row of the details: the value is applied when the field
// loses focus after an edit.
void number_row(tl::ToolDatabaseDialog& state, const char* label, double value, bool imperial,
                tl::ToolChange (*make)(double), int decimals = -1) {
  ImGui::TextDisabled("%s", label);
  ImGui::SameLine(130);
  ImGui::SetNextItemWidth(-1);
  std::string text = number_text(value, imperial, decimals);
  ImGui::PushID(label);
  ImGui::InputText("##v", &text);
  ImGui::PopID();
  if (ImGui::IsItemDeactivatedAfterEdit()) {
    if (auto v = read_number(text)) state.update_selected_tool(make(*v));
  }
}

void show_details(tl::ToolDatabaseDialog& state, std::optional<tl::ToolKey>& duplicate_request) {
  if (!state.selected_tool || !state.selected_section) {
    ImGui::TextDisabled("Select a tool to see its values.");
    return;
  }
  const tl::LibraryTool tool = *state.selected_tool;
  ImGui::TextUnformatted(tool.name.c_str());
  ImGui::TextDisabled("%s / %s", state.selected_section->category.c_str(), state.selected_section->section.c_str());
  ImGui::Spacing();

  ImGui::TextDisabled("Name");
  ImGui::SameLine(130);
  ImGui::SetNextItemWidth(-1);
  std::string name = tool.name;
  ImGui::InputText("##name", &name);
  if (ImGui::IsItemDeactivatedAfterEdit()) (void)state.rename_selected_tool(name);

  const bool inch = tool.is_imperial;
  number_row(state, inch ? "Diameter (in)" : "Diameter (mm)", tool.diameter, inch, &tl::change::diameter);
  if (tool.tool_type != tl::ToolType::drill) {
    number_row(state, "Feed rate", tool.feed_rate, inch, &tl::change::feed_rate);
    number_row(state, "Step over", tool.step_over, inch, &tl::change::step_over);
  }
  number_row(state, tool.tool_type == tl::ToolType::drill ? "Peck depth" : "Step down", tool.step_down, inch,
             &tl::change::step_down);
  number_row(state, "Plunge rate", tool.plunge_rate, inch, &tl::change::plunge_rate);
  number_row(state, "Spindle (rpm)", tool.spindle_speed, inch, &tl::change::spindle_speed, 0);
  if (tool.tool_type == tl::ToolType::v_bit || tool.tool_type == tl::ToolType::tapered_ball_nose) {
    number_row(state, "Angle (deg)", tool.included_angle_deg, inch, &tl::change::included_angle, 1);
    number_row(state, "Tip", tool.tip_diameter, inch, &tl::change::tip_diameter);
  }
  if (!state.problems.empty()) {
    std::string joined = "\xE2\x9A\xA0 Not saved:  ";
    for (std::size_t i = 0; i < state.problems.size(); ++i) joined += (i ? " " : "") + state.problems[i];
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 0, 255));
    ImGui::TextWrapped("%s", joined.c_str());
    ImGui::PopStyleColor();
  }
  ImGui::Spacing();
  if (ImGui::Button("Duplicate")) {
    duplicate_request = tl::ToolKey{state.selected_section->category, state.selected_section->section, tool.name};
  }
  app_screens::note_last_item("tool_db_duplicate");
  if (auto builtin = tl::default_tool(state.selected_section->category, state.selected_section->section, tool.name)) {
    ImGui::SameLine();
    if (ImGui::Button("Restore defaults")) state.update_selected_tool(tl::change::restore(*builtin));
  }
}

void show_list(tl::ToolDatabaseDialog& state, const tl::Role& role, float height,
               std::optional<tl::ToolKey>& duplicate_request, std::optional<tl::ToolKey>& delete_request) {
  ImGui::TextUnformatted("Tools");
  if (!state.groups.empty() && !tl::find_category(state.groups, state.current_category)) {
    state.current_category = state.groups.front().name;
  }
  if (ImGui::BeginTabBar("tool_db_categories")) {
    for (const auto& c : state.groups) {
      const ImGuiTabItemFlags flags =
          c.name == state.current_category ? ImGuiTabItemFlags_SetSelected : ImGuiTabItemFlags_None;
      const bool was_current = c.name == state.current_category;
      if (ImGui::BeginTabItem(c.name.c_str(), nullptr, was_current ? flags : ImGuiTabItemFlags_None)) {
        ImGui::EndTabItem();
      }
      if (ImGui::IsItemClicked()) state.current_category = c.name;
    }
    ImGui::EndTabBar();
  }
  ImGui::SetNextItemWidth(260);
  ImGui::InputTextWithHint("##tool_db_search", "Search tools", &state.search_text);
  app_screens::note_last_item("tool_db_search");

  ImGui::BeginChild("tool_db_list", ImVec2(260, height - 70), false);
  const std::string query = tl::search_query(state.search_text);
  int row = 0;
  if (tl::Category* category = tl::find_category(state.groups, state.current_category)) {
    for (const auto& section : category->sections) {
      const tl::SectionView view = tl::section_view(section, query);
      if (!view.shown) continue;
      const bool target_here = state.scroll_target && state.scroll_target->category == category->name &&
                               state.scroll_target->section == section.name;
      if (!query.empty() || target_here) ImGui::SetNextItemOpen(true);
      const std::string id = view.header + "###tool_db_sec" + category->name + "|" + section.name + "|" + view.header;
      if (!ImGui::CollapsingHeader(id.c_str())) continue;
      for (std::size_t index : view.tools) {
        const tl::LibraryTool& tool = section.tools[index];
        ImGui::PushID(static_cast<int>(index));
        ImGui::PushID(section.name.c_str());
        if (tool.tool_number != 0) {
          ImGui::TextDisabled("T%u", tool.tool_number);
        } else {
          ImGui::TextDisabled(" ");
        }
        ImGui::SameLine(36);
        const bool usable = tl::usable_for(role, tool.tool_type);
        const bool selected = usable && state.selected_tool && state.selected_tool->name == tool.name;
        ImGui::BeginDisabled(!usable);
        if (ImGui::Selectable(tool.name.c_str(), selected) && usable) {
          state.selected_tool = tool;
          state.selected_section = tl::SectionKey{category->name, section.name};
        }
        ImGui::EndDisabled();
        app_screens::note_last_item(("tool_db_row_" + std::to_string(row++)).c_str());
        if (!usable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
          widgets::frame_context().show_tooltip(tl::role_message(role));
        }
        if (usable && ImGui::BeginPopupContextItem("row_menu")) {
          const tl::ToolKey key{category->name, section.name, tool.name};
          if (ImGui::Button("Duplicate")) {
            duplicate_request = key;
            ImGui::CloseCurrentPopup();
          }
          if (ImGui::Button("Delete")) {
            delete_request = key;
            ImGui::CloseCurrentPopup();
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

void show_add_tool(tl::ToolDatabaseDialog& state) {
  ImGui::SetNextWindowSize(ImVec2(380, 0), ImGuiCond_Always);
  if (!ImGui::Begin("Add Tool", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize)) {
    ImGui::End();
    return;
  }
  ImGui::TextDisabled("Into %s", state.add_tool_section.c_str());
  ImGui::InputText("Name", &state.new_tool_name);
  auto field = [](const char* label, double& value) {
    std::string text = number_text(value, false);
    if (ImGui::InputText(label, &text)) {
      if (auto v = read_number(text)) value = *v;
    }
  };
  field("Diameter", state.new_tool_diameter);
  if (state.new_tool_type != tl::ToolType::drill) {
    field("Feed rate", state.new_tool_feed_rate);
    field("Step over", state.new_tool_step_over);
  }
  field("Step down", state.new_tool_step_down);
  field("Plunge rate", state.new_tool_plunge_rate);
  field("Spindle speed", state.new_tool_spindle_speed);
  const auto problem = tl::add_tool_problem(state);
  if (problem) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 149, 0, 255));
    ImGui::TextWrapped("\xE2\x9A\xA0 %s", problem->c_str());
    ImGui::PopStyleColor();
  }
  if (ImGui::Button("Cancel")) state.add_tool_open = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(problem.has_value());
  if (ImGui::Button("Add")) (void)tl::add_new_tool(state);
  ImGui::EndDisabled();
  ImGui::End();
}

void show_add_section(tl::ToolDatabaseDialog& state) {
  std::string& name = state.new_section_name;
  if (!ImGui::Begin("Add Section", nullptr, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize)) {
    ImGui::End();
    return;
  }
  ImGui::InputText("Name", &name);
  ImGui::TextDisabled("e.g. End Mills, Ball Nose, V-bits, Engraving, Drills");
  if (ImGui::Button("Cancel")) state.add_section_open = false;
  ImGui::SameLine();
  ImGui::BeginDisabled(name.find_first_not_of(" \t\r\n") == std::string::npos);
  if (ImGui::Button("Add") && tl::add_section(state, name)) {
    name.clear();
    state.add_section_open = false;
  }
  ImGui::EndDisabled();
  ImGui::End();
}

}  // namespace

ToolDatabaseWindow::ToolDatabaseWindow() : state_(app_paths::AppPaths::tool_library_file()) {}

ToolLibraryDialog::Result ToolDatabaseWindow::show(MyApp& app) { return show_tool_database(state_, app); }

ToolLibraryDialog::Result show_tool_database(tl::ToolDatabaseDialog& state, MyApp& app) {
  ui_memory::UiMemory& memory = app.memory();
  shell_slots::set_flag(memory, kDialogOpen, true);
  const tl::Role role = read_role(memory);
  if (auto pre = memory.take<tl::ToolPreselect>(Id(kPreselectKey))) tl::preselect(state, pre->name, pre->is_imperial);

  ToolLibraryDialog::Result outcome = ToolLibraryDialog::StillOpen{};
  std::optional<tl::ToolKey> duplicate_request;
  std::optional<tl::ToolKey> delete_request;
  enum class Action { none, close, pick } action = Action::none;

  const ImGuiIO& io = ImGui::GetIO();
  const tl::WindowSize size = tl::dialog_size(io.DisplaySize.x, io.DisplaySize.y);
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(1.0f);
  // Above the screen's panels, unless one of its own windows is in front.
  if (!state.add_tool_open && !state.add_section_open && !state.pending_delete) ImGui::SetNextWindowFocus();
  if (ImGui::Begin("Tool database", nullptr,
                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::TextUnformatted("Your cutters");
    ImGui::TextDisabled("Default feeds and speeds for each tool. Edits save straight away and apply to every project.");
    ImGui::Spacing();
    const float body = std::max(ImGui::GetContentRegionAvail().y, 320.0f) - 64.0f;
    ImGui::BeginGroup();
    show_list(state, role, body, duplicate_request, delete_request);
    ImGui::EndGroup();
    ImGui::SameLine();
    ImGui::BeginChild("tool_db_details", ImVec2(0, body), false);
    show_details(state, duplicate_request);
    ImGui::EndChild();
    ImGui::Separator();

    if (ImGui::Button("Add tool")) tl::open_add_tool_form(state);
    ImGui::SameLine();
    if (ImGui::Button("Add group")) state.add_section_open = true;
    ImGui::SameLine();
    const float right = ImGui::GetWindowContentRegionMax().x;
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
    app_screens::note_last_item(role.from_toolpath ? "tool_db_select" : "tool_db_done");
  }
  ImGui::End();

  const input::InputSnapshot* input = app.frame_environment() ? &app.frame_environment()->input : nullptr;
  if (action == Action::none && input && keyboard_shortcuts::escape_dismisses_dialog(memory, *input)) {
    keyboard_shortcuts::mark_escape_consumed(memory);
    action = Action::close;
  }
  if (action == Action::close) {
    outcome = ToolLibraryDialog::Closed{};
  } else if (action == Action::pick && state.selected_tool) {
    const bool project_inch = shell_slots::flag(memory, shell_slots::keys::project_unit_is_inch);
    outcome = tl::stored_tool_from_library(*state.selected_tool, project_inch);
  }

  if (duplicate_request) (void)tl::duplicate_tool(state, *duplicate_request);
  if (delete_request) state.pending_delete = delete_request;
  if (state.pending_delete) {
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
  if (!std::holds_alternative<ToolLibraryDialog::StillOpen>(outcome)) memory.remove(Id(kDialogOpen));
  return outcome;
}

}  // namespace app::tool_library_ui
