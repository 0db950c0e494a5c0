/*
 * Draws the footer from the top down and acts on its clicks. One FooterModel is built before
 * anything is drawn, and the status line, outline offer, linked-sheets switch and buttons all read
 * it. A save can start from the Save button or from settling a request to leave, and both hand
 * their effects to the same after_save step. The order counts: the switch updates the model before
 * a save reads it, and the leave request is settled after the buttons.
 */
#include "app/ui/toolpath_panel/action_buttons.hpp"

#include <optional>
#include <string>

#include "app/model/shell/test_state.hpp"
#include "app/model/slots/toolpath_panel_slots.hpp"
#include "app/model/toolpath_panel/panel_frame_state.hpp"
#include "app/model/toolpath_panel/panel_saving.hpp"
#include "app/model/toolpath_panel/save_checks.hpp"
#include "app/model/toolpath_panel/warmup_jobs.hpp"
#include "app/ui/drawing_ops/outline_lines_menu.hpp"
#include "app/ui/widgets/buttons.hpp"
#include "app/ui/widgets/label.hpp"
#include "app/ui/widgets/painter.hpp"

namespace app::toolpath_panel_view {

using namespace app::widgets;
namespace tp = app::toolpath_panel;

namespace {

constexpr Color32 kWarning{230, 149, 0, 255};
constexpr Color32 kUnsavedDark{255, 255, 0, 255};
constexpr Color32 kUnsavedLight{146, 64, 14, 255};

void note(const char* name, const Rect& r) {
  test_state::note_control(name, {r.min.x, r.min.y, r.width(), r.height()});
}

// Every status colour other than warning takes the unsaved colour, which depends on the theme:
// yellow on dark, brown on light.
void show_status(Region& ui, const tp::StatusLine& status) {
  const Color32 colour =
      status.colour == tp::StatusColour::warning ? kWarning : (ui.dark() ? kUnsavedDark : kUnsavedLight);
  const Response line = label(ui, status.text, LabelStyle{.color = colour, .wrap = true});
  note("toolpath_panel_status", line.rect);
}

void show_outline_offer(Region& ui, ui_memory::UiMemory& memory, const tp::PanelFrameState& state,
                        const tp::OutlineOfferValues& offer) {
  if (state.project == nullptr) return;
  const core::project_store::Project& project = *state.project;
  const core_types::units::Unit unit = project.unit;
  drawing_ops::show_vcarve_outline_offer(
      ui, memory, project.drawing().shapes(), unit, unit == core_types::units::Unit::Inch ? "in" : "mm",
      {offer.is_vbit, static_cast<double>(offer.included_angle_deg), static_cast<double>(offer.pocket_depth)});
}

}  // namespace

void show_action_buttons(Region& ui, ui_memory::UiMemory& memory, tp::PanelFrameState& state,
                         tp::ToolpathMap& store, tp::SaveGeneration& generation, tp::JobRegistry& jobs) {
  const float top = ui.cursor().y;
  tp::FooterModel model = tp::footer_model(state, memory, store);
  // Warm-up jobs are built from the project, so without one they are skipped; lead notes go
  // through UI memory and need no project.
  const auto after_save = [&](const tp::SaveEffects& effects) {
    if (state.project != nullptr) tp::start_warmups(effects.warmups, *state.project, jobs);
    if (effects.lead_notes) tp::request_lead_notes(memory, *effects.lead_notes);
  };
  if (model.status) show_status(ui, *model.status);
  if (model.outline_offer) show_outline_offer(ui, memory, state, *model.outline_offer);

  if (!model.linked_names.empty()) {
    bool on = model.update_linked_sheets;
    if (labeled_switch_with_hover(ui, tp::linked_sheets_label(model.linked_names), tp::kLinkedSheetsHover, on)) {
      memory.set<bool>(slots::toolpath_update_linked_sheets, on);
    }
    // The model was built before the switch was drawn. Copying the new state back lets a save
    // later in this same frame use it.
    model.update_linked_sheets = on;
  }

  ui.horizontal([&](Region& row) {
    Response save = primary_button(row, "Save").with_enabled(model.save_enabled).add(row);
    if (model.save_enabled) row.request_cursor(save, CursorShape::pointing_hand);
    note("toolpath_panel_save", save.rect);
    if (save.clicked && model.save_enabled) after_save(tp::save_toolpath(state, memory, store, model, generation));
    // Only a panel that edits a stored toolpath gets a Delete button; a new one has nothing to
    // remove.
    if (state.edited_name) {
      const Response remove = add_danger_button(row, "Delete");
      note("toolpath_panel_delete", remove.rect);
      if (remove.clicked) tp::delete_toolpath(state, memory, store);
    }
  });
  ui.add_space(8.0f);
  // Runs after the buttons, so a Save or Delete clicked in this frame has already taken effect
  // when the request is looked at.
  if (auto effects = tp::settle_leave_request(state, memory, store, model, generation)) after_save(*effects);
  const Rect area{{ui.max_rect().min.x, top}, {ui.max_rect().min.x + ui.available_width(), ui.cursor().y}};
  note("toolpath_panel_footer", area);
}

}  // namespace app::toolpath_panel_view
