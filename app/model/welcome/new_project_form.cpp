/*
 * Turns the sizes typed for a new project into messages about them and finally into the project
 * itself. read_form takes the texts and choices from interface memory, switch_unit rewrites them
 * for the other unit, and check_form judges them without changing them. create_project parses the
 * texts again, so it does not depend on check_form having run. Until then the sizes stay text,
 * which lets half-typed input survive from frame to frame.
 */
#include "app/model/welcome/new_project_form.hpp"

#include <algorithm>
#include <cmath>

#include "app/model/base/number_text.hpp"
#include "app/model/screen_state/project_edit.hpp"
#include "app/model/screen_state/slot_accessors.hpp"
#include "app/model/settings/state_manager.hpp"
#include "app/model/slots/welcome_slots.hpp"
#include "app/model/toolpath_sync/toolpath_sync.hpp"
#include "core_types/units.hpp"

namespace app::new_project_screen {

using number_text::read_number;
using ui_memory::Id;

namespace {

std::string whole(float value) {
  return std::to_string(static_cast<long long>(std::lround(value)));
}

}  // namespace

FormValues read_form(const ui_memory::UiMemory& memory, Id screen) {
  FormValues form;
  form.width = memory.get_or(slots::new_project_width.below(screen), form.width);
  form.height = memory.get_or(slots::new_project_height.below(screen), form.height);
  form.thickness = memory.get_or(slots::new_project_thickness.below(screen), form.thickness);
  // Stored choices out of range move to the nearest valid one, so a reference of 9 becomes 4.
  form.unit = std::clamp(memory.get_or(slots::new_project_unit.below(screen), form.unit), 0, 1);
  form.reference = std::clamp(memory.get_or(slots::new_project_reference.below(screen), form.reference), 0, 4);
  return form;
}

const char* unit_suffix(int unit) { return unit == 1 ? "in" : "mm"; }

float size_limit(int unit) { return unit == 1 ? 200.0f : 5080.0f; }

// Clamped here as well, because the form passed in need not come from read_form and the table has
// five names.
const char* reference_name(int reference) { return kReferenceNames[std::clamp(reference, 0, 4)]; }

bool switch_unit(FormValues& form, int unit) {
  if (unit == form.unit) return false;
  // Set before the texts are read, so an unreadable text does not stop the unit from changing;
  // false then means only that nothing was converted.
  form.unit = unit;
  const std::optional<float> w = read_number(form.width);
  const std::optional<float> h = read_number(form.height);
  const std::optional<float> t = read_number(form.thickness);
  if (!w || !h || !t) return false;
  const float factor =
      unit == 1 ? core_types::units::kInchesPerMillimetre<float> : core_types::units::kMillimetresPerInch<float>;
  form.width = number_text::shortest_text(*w * factor);
  form.height = number_text::shortest_text(*h * factor);
  form.thickness = number_text::shortest_text(*t * factor);
  return true;
}

FormCheck check_form(const FormValues& form) {
  const std::optional<float> w = read_number(form.width);
  const std::optional<float> h = read_number(form.height);
  const std::optional<float> t = read_number(form.thickness);
  const float limit = size_limit(form.unit);
  const std::string suffix = unit_suffix(form.unit);
  // A text that does not read gives false here, while zero, negative numbers, NaN and infinity
  // give true.
  const auto not_positive = [](std::optional<float> v) { return v && !(std::isfinite(*v) && *v > 0.0f); };

  FormCheck check;
  // Thickness has no upper limit. An infinite width sets both this flag and not_positive, so both
  // warnings appear.
  check.over_limit = (w && *w > limit) || (h && *h > limit);
  check.not_positive = not_positive(w) || not_positive(h) || not_positive(t);
  if (check.over_limit) {
    check.limit_warning = "Maximum material size is " + whole(limit) + " \u00d7 " + whole(limit) + " " + suffix;
  }
  if (check.not_positive) check.size_warning = "Width, height and thickness must be greater than 0.";
  // The sizes are listed only when all three read and pass; otherwise the footer shows the limit.
  if (!w || !h || !t || check.over_limit || check.not_positive) {
    check.summary = "Up to " + whole(limit) + " \u00d7 " + whole(limit) + " " + suffix;
  } else {
    check.summary = number_text::trim_number(*w) + " \u00d7 " + number_text::trim_number(*h) + " \u00d7 " +
                    number_text::trim_number(*t) + " " + suffix + " \u00b7 " + reference_name(form.reference);
  }
  // An unreadable text alone does not block Create, since create_project puts the default in its
  // place.
  check.create_enabled = !check.over_limit && !check.not_positive;
  return check;
}

void create_project(const FormValues& form, state::StateManager& state, ui_memory::UiMemory& memory) {
  const bool inch = form.unit == 1;
  // Only a finite size above 0 is taken; the form does not offer Create
  // for any other, and a size that does not read falls back to the default.
  const auto size_or = [](const std::string& text, float fallback) {
    const std::optional<float> v = read_number(text);
    return v && std::isfinite(*v) && *v > 0.0f ? *v : fallback;
  };

  toolpath_sync::clear_toolpath_generation_caches();
  state.ui.reset(state.theme, state.config_dir());
  state.store.new_project();
  // Taken after new_project, so the settings below go to the new project.
  core::project_store::Project& project = state.store.project;
  project.machine_type = core_types::machine::MachineType::CNCRouter;
  project.unit = inch ? core_types::units::Unit::Inch : core_types::units::Unit::Millimeter;
  project.width() = size_or(form.width, inch ? 4.0f : 100.0f);
  project.height() = size_or(form.height, inch ? 4.0f : 100.0f);
  project.thickness() = size_or(form.thickness, inch ? 0.5f : 10.0f);
  project.home_z = inch ? 1.0f : 10.0f;
  project.safe_z = inch ? 1.0f : 10.0f;
  // Clamped before the cast, so the enum receives a value from 0 to 4.
  project.reference_point = static_cast<core_types::units::ReferencePoint>(std::clamp(form.reference, 0, 4));
  // A new project is unsaved until it is first saved.
  project_screen::finish_edit(project, memory, project_screen::Changed::project);
  // The toolpath store sits beside the project in the state, so it gets a reset of its own.
  toolpath_sync::reset_toolpaths_sync_state(memory, state.toolpaths);
  shell_slots::reset_for_opened_project(memory);
}

FormLayout form_layout(float available_width) {
  FormLayout layout;
  layout.card_width = std::min(available_width, 800.0f);
  // Compared after the cap and strictly: a width of 639 stacks, 640 does not.
  layout.narrow = layout.card_width < 640.0f;
  return layout;
}

}  // namespace app::new_project_screen
