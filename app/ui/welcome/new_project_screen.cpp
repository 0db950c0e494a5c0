/*
 * Shows a form over the whole work area and answers with the screen to go to: 2 after creating a
 * project, 0 after Cancel or Escape, otherwise kStayOnScreen. The form values are read from the
 * app's memory in each visible frame, edited in a local copy, and written back to their slots when
 * a control reports a change. The check of the form runs after the inputs, so the warnings, the
 * summary and the Create button follow this frame's edits. The card behind the contents is painted
 * last but placed underneath, because its height comes from the laid-out contents.
 */
#include "app/ui/welcome/new_project_screen.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>

#include "app/model/base/number_text.hpp"
#include "app/model/shell/test_state.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "app/model/welcome/new_project_form.hpp"
#include "app/model/widgets/keyboard_shortcuts.hpp"
#include "app/ui/theme/theme.hpp"
#include "app/ui/welcome/illustrations.hpp"
#include "app/ui/welcome/stock_drawings.hpp"
#include "app/ui/welcome/welcome_widgets.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/fields.hpp"
#include "app/ui/widgets/item_notes.hpp"
#include "app/ui/widgets/painter.hpp"
#include "app/ui/widgets/tabs.hpp"

namespace app::new_project_screen {

using theme::Color32;
using ui_memory::Id;
using welcome_widgets::label;
using welcome_widgets::paint_text;
using welcome_widgets::text_size;
using welcome_widgets::u32;

namespace {

// NoBringToFrontOnFocus keeps this full-size window from rising over other windows when it is
// clicked, and NoSavedSettings keeps its position out of ImGui's settings file.
constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoNavFocus;

const theme::Visuals& visuals() { return theme::current_style().visuals; }

// ImGui adds its vertical item spacing after the Dummy, so the visible distance is height plus
// that spacing.
void gap(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

Color32 group_fill(bool dark) { return dark ? Color32{40, 41, 49, 255} : Color32{255, 255, 255, 255}; }
Color32 group_outline(bool dark) { return dark ? Color32{56, 58, 68, 255} : Color32{220, 223, 230, 255}; }
Color32 accent(bool dark) { return dark ? Color32{59, 130, 246, 255} : Color32{0, 149, 255, 255}; }

// A framed group: `body` is drawn inside an 11-point margin, then the
// frame is painted behind it.
template <class Body>
void group_frame(const char* id, float width, Body&& body) {
  const bool dark = visuals().dark_mode;
  welcome_widgets::framed_box(id, width, 11.0f, group_fill(dark), group_outline(dark), body);
}

void section_label(const std::string& text) {
  label(11.0f, welcome_widgets::caption_color(visuals().dark_mode), text);
  gap(4.0f);
}

// Turns the min and max corners into position and size, the form note_control takes.
void note(const std::string& name, const widgets::Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// A text field 130 wide with the unit inside its right end; true when the
// text changed.
bool unit_text_field(const char* key, std::string& text, const char* unit) {
  // The key does two jobs: as a pushed id it keeps the three size fields apart, and it names the
  // noted control, so "width" becomes "new_project_width".
  widgets::Region region = widgets::Region::root();
  ImGui::PushID(key);
  const widgets::Response field = widgets::unit_text_field(region, text, unit, 130.0f);
  ImGui::PopID();
  note(std::string("new_project_") + key, field.rect);
  return field.changed;
}

// The Dummy reserves the full 340 high area first. The drawing and texts are then painted at
// offsets from its top left corner and do not move the layout cursor, so a change to their heights
// must be matched in that 340.
void illustration_panel(float width) {
  const ImVec2 min = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(width, 340.0f));
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float right = min.x + width;
  welcome_screen::draw_cnc_illustration(widgets::frame_context().painter(), theme::current_style(),
                                        widgets::Rect{{min.x + 12.0f, min.y + 12.0f}, {right - 12.0f, min.y + 197.2f}}, true);
  const bool dark = visuals().dark_mode;
  const float cx = min.x + width / 2.0f;
  const std::string title = "CNC Project";
  const ImVec2 title_size = text_size(18.0f, title);
  paint_text(list, 18.0f, ImVec2(cx - title_size.x / 2.0f, min.y + 214.2f), accent(dark), title);
  const Color32 weak = dark ? theme::weak_text_color(true) : Color32{92, 96, 104, 255};
  float y = min.y + 255.0f;
  for (const std::string line : {"Generate toolpaths for CNC routers", "and milling machines"}) {
    const ImVec2 extent = text_size(11.0f, line);
    paint_text(list, 11.0f, ImVec2(cx - extent.x / 2.0f, y), weak, line);
    y += extent.y;
  }
}

// The form; returns the screen result.
std::uint8_t form_inputs(MyApp& app, Id screen, FormValues& form, float width) {
  // Replaced at the end of the function when a footer button or Escape ends the screen.
  std::uint8_t result = kStayOnScreen;
  const bool dark = visuals().dark_mode;
  const char* unit = unit_suffix(form.unit);

  label(18.0f, visuals().text, "New CNC project");
  label(12.0f, welcome_widgets::caption_color(dark), "Set the stock size and where X0 Y0 sits.");
  gap(12.0f);

  section_label("Material");
  bool unit_changed = false;
  group_frame("material", width, [&](float inner) {
    ImGui::BeginGroup();
    // Pairs a form string with the memory slot it is stored in. The text pointers lead into form
    // itself, so an edit is already there when check_form runs below.
    const struct {
      const char* name;
      const char* key;
      ui_memory::TypedId<std::string> slot;
      std::string* text;
    } rows[] = {{"Width", "width", slots::new_project_width.below(screen), &form.width},
                {"Height", "height", slots::new_project_height.below(screen), &form.height},
                {"Thickness", "thickness", slots::new_project_thickness.below(screen), &form.thickness}};
    for (const auto& row : rows) {
      ImGui::AlignTextToFramePadding();
      ImGui::TextUnformatted(row.name);
      ImGui::SameLine(90.0f);
      // Stored at once because form is a copy made for this frame; an edit left out of memory
      // would be gone at the next read.
      if (unit_text_field(row.key, *row.text, unit)) app.memory().set(row.slot, *row.text);
      gap(4.0f);
    }
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Units");
    ImGui::SameLine(90.0f);
    {
      widgets::Region region = widgets::Region::root();
      // Same width as the text fields above, so the tab bar lines up with them.
      region.set_max_width(130.0f);
      const widgets::TabPick pick =
          widgets::hugging_section_tab_bar_pick(region, static_cast<std::size_t>(form.unit), "mm", "inch");
      const widgets::Rect used = region.min_rect();
      // The tab bar comes back as one rectangle, so it is split at its middle to give both units a
      // rectangle of their own.
      note("new_project_unit_mm", {used.min, {used.center().x, used.max.y}});
      note("new_project_unit_inch", {{used.center().x, used.min.y}, used.max});
      // Picking the unit already in use is ignored, so switch_unit runs just for a real change.
      if (pick.first && static_cast<int>(pick.second) != form.unit) {
        switch_unit(form, static_cast<int>(pick.second));
        unit_changed = true;
      }
    }
    ImGui::EndGroup();
    // The stock preview at the right end of the row.
    const float preview_x = ImGui::GetItemRectMin().x + inner - 96.0f;
    // The item rectangle here is that of the group just closed. The preview needs 96 at the right
    // end and more than 8 of free space beside the group: with a group 220 wide, an inner width of
    // 400 puts it at 304, past 228, and it is shown; with 320 it would start at 224 and is left
    // out.
    if (preview_x > ImGui::GetItemRectMax().x + 8.0f) {
      ImGui::SameLine();
      // SameLine submits no item, so the rectangle still belongs to the group and the preview
      // starts level with its top.
      ImGui::SetCursorScreenPos(ImVec2(preview_x, ImGui::GetItemRectMin().y));
      const std::optional<float> w = number_text::read_trimmed_number(form.width);
      const std::optional<float> h = number_text::read_trimmed_number(form.height);
      // A width that cannot be read is passed on as 0 with its flag false, while an unreadable
      // height leaves no preview to paint. The Dummy then holds the place so that the row does not
      // collapse while the user is typing.
      if (h) {
        stock_drawings::paint_stock_preview(w.has_value(), w.value_or(0.0f), *h);
      } else {
        ImGui::Dummy(ImVec2(96.0f, 100.0f));
      }
    }
  });
  // switch_unit works on the whole form, so the unit and the three texts are stored together.
  // Storing the unit alone would drop whatever it changed in the texts at the next read.
  if (unit_changed) {
    app.memory().set(slots::new_project_unit.below(screen), form.unit);
    app.memory().set(slots::new_project_width.below(screen), form.width);
    app.memory().set(slots::new_project_height.below(screen), form.height);
    app.memory().set(slots::new_project_thickness.below(screen), form.thickness);
  }

  gap(12.0f);
  section_label("Reference point");
  group_frame("reference", width, [&](float) {
    // The picker changes form.reference in place and returns true for a new choice; the label
    // beside it therefore already names the new point.
    if (stock_drawings::reference_point_picker(form.reference)) app.memory().set(slots::new_project_reference.below(screen), form.reference);
    // Works because the picker ends with its whole area as the last item; otherwise the text would
    // follow the last of its small buttons.
    ImGui::SameLine(0.0f, 16.0f);
    ImGui::BeginGroup();
    gap(36.0f);
    label(13.0f, visuals().text, reference_name(form.reference));
    label(11.0f, theme::weak_text_color(dark), "Click a point to move it.");
    label(11.0f, theme::weak_text_color(dark), "Match where you zero the machine.");
    ImGui::EndGroup();
  });

  // Must come after the inputs above, since its result also decides whether Create project can be
  // used in this frame.
  const FormCheck check = check_form(form);
  for (const std::string* warning : {&check.limit_warning, &check.size_warning}) {
    if (warning->empty()) continue;
    gap(8.0f);
    label(12.0f, visuals().error_text, *warning);
  }

  // Footer: the summary, then Cancel and Create project at the right.
  gap(16.0f);
  // The summary is painted without moving the cursor, so the buttons can share its row. It is
  // centred in the row height of 28: a text 14 high starts 7 below the top.
  const ImVec2 row = ImGui::GetCursorScreenPos();
  const ImVec2 summary_size = text_size(12.0f, check.summary);
  paint_text(ImGui::GetWindowDrawList(), 12.0f, ImVec2(row.x, row.y + (28.0f - summary_size.y) / 2.0f),
             theme::weak_text_color(dark), check.summary);
  const float create_width = text_size(13.0f, "Create project").x + 24.0f;
  const float cancel_width = text_size(13.0f, "Cancel").x + 24.0f;
  bool cancel = false;
  bool create = false;
  {
    // Places the pair against the right edge. With width 500, Create 110 and Cancel 64, Cancel
    // starts at 500 - 110 - 8 - 64 = 318 and ends at 382, and Create runs from 390 to 500. The 8
    // here must match the item spacing set in the row.
    ImGui::SetCursorScreenPos(ImVec2(row.x + width - create_width - 8.0f - cancel_width, row.y));
    widgets::Region region = widgets::Region::root();
    region.horizontal([&](widgets::Region& buttons) {
      buttons.set_item_spacing_x(8.0f);
      widgets::Response c = widgets::pill_button(buttons, "Cancel").with_min_size({cancel_width, 28.0f}).add(buttons);
      buttons.request_cursor(c, widgets::CursorShape::pointing_hand);
      note("new_project_cancel", c.rect);
      widgets::Response p = widgets::primary_button(buttons, "Create project")
                                .with_min_size({create_width, 28.0f})
                                .with_enabled(check.create_enabled)
                                .add(buttons);
      if (check.create_enabled) buttons.request_cursor(p, widgets::CursorShape::pointing_hand);
      note("new_project_create", p.rect);
      cancel = c.clicked;
      create = p.clicked;
    });
  }
  // The false turns off key repeat, so holding Escape counts as one press.
  const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
  // Create is tested first, so it wins when Escape is pressed in the same frame. The check is
  // repeated here so that project creation does not depend on the button's enabled state alone.
  if (create && check.create_enabled) {
    create_project(form, app.state, app.memory());
    app.tool_library_open = false;
    app.toolpath_panel_open = false;
    result = 2;
  } else if (cancel || escape) {
    // Marked for the key press alone; a click on Cancel leaves the Escape state as it is.
    if (escape) keyboard_shortcuts::mark_escape_consumed(app.memory());
    result = 0;
  }
  return result;
}

}  // namespace

// Begin takes up the colour and the two style values, so they are pushed before it and popped
// right after it, which keeps them off the contents and other windows. WorkPos and WorkSize leave
// out the space taken by main menu bars.
std::uint8_t NewProjectScreenPanel::show_create_new_project(MyApp& app) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImGui::ColorConvertU32ToFloat4(u32(visuals().panel_fill)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const bool visible = ImGui::Begin("new_project_screen", nullptr, kPanelFlags);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  std::uint8_t result = kStayOnScreen;
  if (visible) {
    const ImVec2 pos = viewport->WorkPos;
    theme::paint_grid_background(ImGui::GetWindowDrawList(), pos,
                                 ImVec2(pos.x + viewport->WorkSize.x, pos.y + viewport->WorkSize.y));
    FormValues form = read_form(app.memory(), slots::new_project_form);

    gap(20.0f);
    const float available = ImGui::GetContentRegionAvail().x;
    const FormLayout layout = form_layout(available);
    // Centres the card in the free width: with 1000 available and a card 800 wide it starts 100
    // further right.
    const float left = ImGui::GetCursorScreenPos().x + (available - layout.card_width) / 2.0f;
    const ImVec2 card_min(left, ImGui::GetCursorScreenPos().y);
    const bool dark = visuals().dark_mode;
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImDrawListSplitter splitter;
    // Contents go to channel 1 and the card's fill to channel 0, because the card's height is
    // known once the contents are laid out. The grid is painted before the split and so stays
    // below both.
    splitter.Split(list, 2);
    splitter.SetCurrentChannel(list, 1);
    const theme::Stroke stroke = theme::new_project_dialog_stroke(dark);
    // The outline takes its share of the 10 point margin: a stroke 1 wide leaves 9.
    const float margin = 10.0f - std::round(stroke.width);
    const float inner = layout.card_width - 2.0f * margin;
    ImGui::SetCursorScreenPos(ImVec2(card_min.x + margin, card_min.y + margin));
    ImGui::BeginGroup();
    float divider_x = 0.0f;
    if (layout.narrow) {
      // In the narrow layout the drawing stands above the form, at most 300 wide and centred in
      // the inner width.
      const float panel = std::min(inner, 300.0f);
      ImGui::SetCursorScreenPos(ImVec2(card_min.x + margin + (inner - panel) / 2.0f, ImGui::GetCursorScreenPos().y));
      illustration_panel(panel);
      ImGui::SetCursorScreenPos(ImVec2(card_min.x + margin, ImGui::GetCursorScreenPos().y));
      gap(8.0f);
      const ImVec2 rule = ImGui::GetCursorScreenPos();
      list->AddLine(rule, ImVec2(rule.x + inner, rule.y), u32(visuals().noninteractive.bg_stroke.color), 1.0f);
      gap(9.0f);
      result = form_inputs(app, slots::new_project_form, form, inner);
    } else {
      // With a card 800 wide and a margin of 9, inner is 782: the form gets 0.7 * 782 - 10 = 537.4
      // and the panel 782 - 537.4 - 11 = 233.6. The panel starts at 556.4 from the card's left,
      // just right of the divider at 10 + 780 * 0.7 = 556.
      const float form_width = 0.7f * inner - 10.0f;
      ImGui::BeginGroup();
      result = form_inputs(app, slots::new_project_form, form, form_width);
      ImGui::EndGroup();
      ImGui::SameLine(0.0f, 10.0f);
      illustration_panel(inner - form_width - 11.0f);
      divider_x = card_min.x + 10.0f + (layout.card_width - 20.0f) * 0.7f;
    }
    ImGui::EndGroup();
    // The last item is the outer group, so its bottom plus the margin closes the card around
    // whatever height the form took, warnings included.
    const ImVec2 card_max(card_min.x + layout.card_width, ImGui::GetItemRectMax().y + margin);
    splitter.SetCurrentChannel(list, 0);
    list->AddRectFilled(card_min, card_max, u32(dark ? Color32{40, 41, 49, 255} : Color32{242, 244, 247, 255}), 10.0f);
    if (stroke.width > 0.0f) list->AddRect(card_min, card_max, u32(stroke.color), 10.0f, 0, stroke.width);
    if (!layout.narrow) {
      list->AddLine(ImVec2(divider_x, card_min.y), ImVec2(divider_x, card_max.y),
                    u32(visuals().noninteractive.bg_stroke.color), 1.0f);
    }
    // Merge has to run before End so that both channels are back in the window's draw list, with
    // channel 0 underneath.
    splitter.Merge(list);
    widgets::note_last_item("new_project_card");
  }
  // ImGui requires End even when Begin returned false.
  ImGui::End();
  return result;
}

}  // namespace app::new_project_screen
